// The tool's JSON: nlohmann::ordered_json values (members keep the order in
// which they were added), written compactly in plain ASCII.
#ifndef TARN_TOOLS_JSON_H_
#define TARN_TOOLS_JSON_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/device_json.h"

namespace tarn::tool {

using common::DumpJson;
using common::Json;
using common::JsonText;

// DumpJson(JsonText(text)).
std::string JsonString(std::string_view text);

// Builds a value step by step, for code that writes as it walks. Key must
// precede every value inside an object. Misuse (a value without a key in an
// object, unbalanced End) is a programming error of the caller and is not
// checked beyond debug builds.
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

  // The value built so far, and its text.
  const Json& value() const { return root_; }
  std::string text() const { return DumpJson(root_); }

 private:
  Json& Place(Json value);
  Json root_;
  std::vector<Json*> open_;  // the containers not yet ended, innermost last
  std::string key_;
  bool after_key_ = false;
};

}  // namespace tarn::tool

#endif  // TARN_TOOLS_JSON_H_
