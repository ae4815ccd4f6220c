/*
 * Checks a date and time text in two passes and returns the first problem found as a message, or
 * an empty string. The first pass compares the text with the library's format character by
 * character, which makes it possible for the second to read numbers at fixed positions and test
 * them against the calendar and the clock.
 */
#include "tools/date_time_text.h"

#include <cctype>

#include "kivara/kivara_values.h"
#include "tools/device_text.h"

namespace tarn::tool {
namespace {

constexpr std::string_view kForm = kivara::date_time::kFormat;
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

// Does no checking: the range must lie inside text and hold digits only.
int Number(std::string_view text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// Needs a month from 1 to 12. February has 29 days in 2000 and 2024, but 28 in 1900.
int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::string CheckDateTime(std::string_view text) {
  const std::string quoted = "'" + Printable(text) + "'";
  bool form = text.size() == kForm.size();
  for (std::size_t i = 0; form && i < text.size(); ++i) {
    const char expected = kForm[i];
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    // A letter in the form stands for a digit; other characters must match exactly.
    form = std::isalpha(static_cast<unsigned char>(expected)) != 0 ? digit : text[i] == expected;
  }
  if (!form) return quoted + " is not in the form " + std::string(kForm);
  const int year = Number(text, 0, 4);
  const int month = Number(text, 5, 2);
  const int day = Number(text, 8, 2);
  if (month < 1 || month > 12) return quoted + ": there is no month " + std::to_string(month);
  // The month is tested first because DaysIn indexes with it. "2023/02/30 00:00:00" stops here
  // with "February 2023 has 28 days".
  if (day < 1 || day > DaysIn(year, month)) {
    return quoted + ": " + kMonthNames[month - 1] + " " + std::to_string(year) + " has " +
           std::to_string(DaysIn(year, month)) + " days";
  }
  if (Number(text, 11, 2) > 23 || Number(text, 14, 2) > 59 || Number(text, 17, 2) > 59) {
    return quoted + ": the time of day runs from 00:00:00 to 23:59:59";
  }
  return {};
}

}  // namespace tarn::tool
