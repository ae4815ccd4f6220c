/*
 * Checks an Authorization header by encoding the expected user, colon and password and comparing
 * that text with the received token, so nothing received is ever decoded.
 */
#include "sim/basic_auth.h"

#include <strings.h>

namespace tarn::sim {

std::string Base64Encode(std::string_view data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::size_t n = data.size() - i < 3 ? data.size() - i : 3;
    // Without the unsigned cast, a byte from 0x80 up could turn negative and spill ones into its
    // neighbours' bits.
    unsigned bits = static_cast<unsigned char>(data[i]) << 16;
    if (n > 1) bits |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (n > 2) bits |= static_cast<unsigned char>(data[i + 2]);
    out.push_back(kAlphabet[(bits >> 18) & 63]);
    out.push_back(kAlphabet[(bits >> 12) & 63]);
    // Absent bytes become padding: "M" alone (0x4D) gives "TQ==".
    out.push_back(n > 1 ? kAlphabet[(bits >> 6) & 63] : '=');
    out.push_back(n > 2 ? kAlphabet[bits & 63] : '=');
  }
  return out;
}

bool BasicAuthorizationMatches(std::string_view header, std::string_view user, std::string_view password) {
  constexpr std::string_view kScheme = "Basic ";
  // The length is tested first because a string_view need not end in a null that would stop
  // strncasecmp.
  if (header.size() < kScheme.size() || strncasecmp(header.data(), kScheme.data(), kScheme.size()) != 0) {
    return false;
  }
  std::string_view token = header.substr(kScheme.size());
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  std::string expected(user);
  expected += ':';
  expected += password;
  return token == Base64Encode(expected);
}

}  // namespace tarn::sim
