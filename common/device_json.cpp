#include "common/device_json.h"

#include <utility>

namespace tarn::common {

Json JsonText(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xc0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3f));
    }
  }
  return Json(std::move(utf8));
}

std::string DumpJson(const Json& value) {
  // Every string in a value made through JsonText is valid UTF-8; replace
  // keeps a stray invalid byte from throwing all the same.
  return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

}  // namespace tarn::common
