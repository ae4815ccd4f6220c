// JSON for the programs over the library (the kivara tool, kivara-bridge):
// device texts as JSON strings, and values written as plain ASCII.
#ifndef TARN_COMMON_DEVICE_JSON_H_
#define TARN_COMMON_DEVICE_JSON_H_

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tarn::common {

// Members keep the order in which they were added.
using Json = nlohmann::ordered_json;

// A string value from a device text. Device texts are single-byte and not
// necessarily UTF-8: each byte from 0x80 up is taken as the Latin-1
// character of that number, so every text makes a valid JSON string.
Json JsonText(std::string_view text);

// Compact, with every character outside printable ASCII escaped as \uXXXX:
// the output is plain ASCII and valid JSON whatever the device sent.
std::string DumpJson(const Json& value);

}  // namespace tarn::common

#endif  // TARN_COMMON_DEVICE_JSON_H_
