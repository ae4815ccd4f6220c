// Calendar, monotonic and local time, and sleeping.
#ifndef TARN_PLATFORM_CLOCK_H_
#define TARN_PLATFORM_CLOCK_H_

#include <cstdint>

namespace tarn {

// Whole seconds since 1970-01-01 00:00:00 UTC.
int64_t CalendarSeconds();
// Milliseconds of a clock that never goes back; its origin is arbitrary.
int64_t MonotonicMs();

struct LocalTime {
  int year;    // four digits
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 60
};
// The computer's current local time.
LocalTime LocalNow();

void SleepMs(int ms);

}  // namespace tarn

#endif  // TARN_PLATFORM_CLOCK_H_
