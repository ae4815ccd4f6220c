/*
 * Turns a text into a fixed run of hex digits by chaining its bytes and mixing in the whole key.
 */
#include "identity/credential_encoding.h"

#include <cstddef>
#include <cstdint>

namespace tarn {
namespace {

constexpr std::size_t kEncodedBytes = 32;

std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

}  // namespace

std::string EncodeCredential(std::string_view text, std::string_view key) {
  text = UpToNul(text);
  key = UpToNul(key);
  if (text.empty() || key.empty()) return {};

  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * kEncodedBytes);
  uint8_t previous = 0;
  for (std::size_t i = 0; i < kEncodedBytes; ++i) {
    // Past the end of the text zero bytes go in, still chained to the previous result.
    uint8_t c = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
    if (i != 0) c ^= previous;
    for (char key_char : key) {
      const auto k = static_cast<uint8_t>(key_char);
      // The subtraction wraps modulo 256: text byte 0x61 with key byte 0x62 gives 0x03, then 0xa1.
      c = static_cast<uint8_t>((c ^ k) - k);
    }
    previous = c;
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0x0f]);
  }
  return out;
}

}  // namespace tarn
