/*
 * Turns raw query values into decoded texts and checked numbers for the page functions. Both
 * number readers go through Param, so escapes are decoded before digits are checked, and bad input
 * gives nothing instead of a clamped value.
 */
#include "sim/page_context.h"

#include <charconv>

namespace tarn::sim {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after the percent sign, otherwise the sign stays as text:
    // "%41" gives "A", while "%4" is kept unchanged.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string PageContext::Param(const std::string& key) const { return PercentDecode(request.QueryValue(key)); }

std::optional<int> PageContext::IntParam(const std::string& key, int max) const {
  const std::string text = Param(key);
  // Nine digits reach at most 999999999, so the sum below cannot overflow a 32-bit int.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

std::optional<int> PageContext::SignedParam(const std::string& key) const {
  const std::string text = Param(key);
  if (text.empty() || text.size() > 6) return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars accepts a minus but no plus, and stops at the first non-digit: "12a" leaves ptr
  // before end and is refused.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace tarn::sim
