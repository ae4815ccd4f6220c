// Texts that come from a device, made safe to show.
#ifndef TARN_TOOLS_DEVICE_TEXT_H_
#define TARN_TOOLS_DEVICE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn::tool {

// The text of a fixed-size record field, which the library may have filled to
// its last byte without a terminating zero.
std::string FieldText(const char* field, std::size_t size);

template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// For the terminal: control characters and bytes above 0x7e become \xNN, so a
// device cannot move the cursor, clear the screen or forge a line.
std::string Printable(std::string_view text);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_DEVICE_TEXT_H_
