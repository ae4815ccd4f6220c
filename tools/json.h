// A tiny JSON writer: objects, arrays, strings, integers and booleans, written
// compactly into one string.
#ifndef TARN_TOOLS_JSON_H_
#define TARN_TOOLS_JSON_H_

#include <string>
#include <string_view>
#include <vector>

namespace tarn::tool {

// A string value with JSON escaping. Device texts are single-byte and not
// necessarily UTF-8: bytes from 0x80 up are taken as Latin-1 and written as
// \u00XX, so the output is plain ASCII and always valid JSON.
std::string JsonString(std::string_view text);

// Commas are placed by the writer; Key must precede every value inside an
// object. Misuse (a value without a key in an object, unbalanced End) is a
// programming error of the caller and is not checked beyond debug builds.
class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view value);
  JsonWriter& Number(long long value);
  JsonWriter& Bool(bool value);

  const std::string& text() const { return out_; }

 private:
  void BeforeValue();
  std::string out_;
  std::vector<bool> first_;  // per open container: no member written yet
  bool after_key_ = false;
};

}  // namespace tarn::tool

#endif  // TARN_TOOLS_JSON_H_
