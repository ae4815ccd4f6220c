/*
 * Copies device text out of fixed-size fields and escapes it for display.
 */
#include "tools/device_text.h"

#include <cstdio>
#include <cstring>

namespace tarn::tool {

std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a literal \x0a in the text stays distinct from an escaped
    // newline byte.
    if (byte < 0x20 || byte > 0x7e || c == '\\') {
      char escaped[5];
      std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tarn::tool
