// A small strict JSON reader for checking what kivara prints: objects,
// arrays, strings (with every escape; \u00XX gives that byte), integers,
// booleans and null, in plain ASCII. Anything else, or trailing text, is
// refused.
#ifndef TARN_TESTS_TOOLS_JSON_READER_H_
#define TARN_TESTS_TOOLS_JSON_READER_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::testing {

struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  long long number = 0;
  std::string string;
  std::vector<JsonValue> array;
  std::map<std::string, JsonValue> object;

  // The member of an object; a null value when absent.
  const JsonValue& operator[](const std::string& key) const;
};

std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace tarn::testing

#endif  // TARN_TESTS_TOOLS_JSON_READER_H_
