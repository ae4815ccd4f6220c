/*
 * Does calendar arithmetic on date and time fields without a time zone. Fields read from fixed
 * text positions are turned into seconds counted from 1970-01-01, where a carry or a borrow is
 * plain addition, and split back into fields. Both directions count years from March, which puts
 * the leap day at the end of a year.
 */
#include "camera/camera_clock.h"

#include <cstdint>

namespace tarn {
namespace {

int Number(std::string_view text, std::size_t at, std::size_t digits) {
  int value = 0;
  // The size test keeps a short text from being read past its end; missing digits are left out,
  // not counted as zeros.
  for (std::size_t i = at; i < at + digits && i < text.size(); ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// Rounds down where / rounds toward zero: -1 / 12 is 0, but FloorDiv(-1, 12) is -1, as borrowing
// from years and days needs.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Days since 1970-01-01 of a proleptic Gregorian date, month 1 to 12.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, ClockFields* out) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  out->year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  out->month = static_cast<int>(m);
  out->day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
}

}  // namespace

ClockFields ReadClockFields(std::string_view text) {
  return ClockFields{Number(text, 0, 4),  Number(text, 5, 2),  Number(text, 8, 2),
                     Number(text, 11, 2), Number(text, 14, 2), Number(text, 17, 2)};
}

ClockFields NormalizeClockFields(const ClockFields& f) {
  const int64_t months = static_cast<int64_t>(f.year) * 12 + (f.month - 1);
  // Month 0 of 2024 makes 24287 months: FloorDiv gives 2023 with 11 left over, thus December 2023.
  const int64_t first = DaysFromCivil(FloorDiv(months, 12), months - FloorDiv(months, 12) * 12 + 1, 1);
  const int64_t seconds = (first + f.day - 1) * 86400 + static_cast<int64_t>(f.hour) * 3600 +
                          static_cast<int64_t>(f.minute) * 60 + f.second;
  const int64_t days = FloorDiv(seconds, 86400);
  // With the day count rounded down this is 0 to 86399 even before 1970: second -1 is day -1,
  // second 86399.
  const int64_t of_day = seconds - days * 86400;
  ClockFields out;
  CivilFromDays(days, &out);
  out.hour = static_cast<int>(of_day / 3600);
  out.minute = static_cast<int>(of_day / 60 % 60);
  out.second = static_cast<int>(of_day % 60);
  return out;
}

ClockHour12 ToTwelveHourClock(int hour) { return hour >= 12 ? ClockHour12{hour - 12, true} : ClockHour12{hour, false}; }

}  // namespace tarn
