#include "search/date_time_check.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarn {
namespace {

constexpr std::string_view kPattern = "9999/99/99 99:99:99";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct DateTimeNumbers {
  int64_t date = 0;  // YYYYMMDD
  int64_t time = 0;  // hhmmss
};

// Reads the digits at the given positions as one decimal number. Only the
// first position of each group must hold a digit; later non-digits end the
// number there (the format check, run first by every caller, has already
// refused them).
std::optional<int64_t> ReadGroup(std::string_view text, std::initializer_list<size_t> positions) {
  int64_t value = 0;
  bool first = true;
  for (size_t pos : positions) {
    const char c = pos < text.size() ? text[pos] : '\0';
    if (!IsDigit(c)) {
      if (first) return std::nullopt;
      return value;
    }
    first = false;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<DateTimeNumbers> ReadNumbers(std::string_view text) {
  const auto date = ReadGroup(text, {0, 1, 2, 3, 5, 6, 8, 9});
  const auto time = ReadGroup(text, {11, 12, 14, 15, 17, 18});
  if (!date || !time) return std::nullopt;
  return DateTimeNumbers{*date, *time};
}

}  // namespace

bool CheckDateTimeFormat(std::string_view text) {
  for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    if (i >= kPattern.size()) return false;
    const char want = kPattern[i];
    if (want == '9' ? !IsDigit(text[i]) : text[i] != want) return false;
  }
  return true;
}

bool CheckTimeOrder(std::string_view start, std::string_view end) {
  const auto s = ReadNumbers(start);
  const auto e = ReadNumbers(end);
  if (!s || !e) return false;
  if (e->date != s->date) return e->date > s->date;
  return e->time > s->time;
}

bool CheckUpperDateLimit(std::string_view text, DateLimit limit) {
  const auto n = ReadNumbers(text);
  if (!n) return false;
  const int64_t limit_date = limit == DateLimit::kCameraTime ? 20360101 : 20350101;
  return n->date < limit_date;
}

bool CheckLowerDateLimit(std::string_view text) {
  const auto n = ReadNumbers(text);
  if (!n) return false;
  if (n->date != 20051231) return n->date > 20051231;
  return n->time > 235959;
}

}  // namespace tarn
