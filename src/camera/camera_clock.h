// The camera clock's fields: read from a checked date-time text, carried
// over into range, and the hour on a 12-hour clock. Pure functions.
#ifndef TARN_CAMERA_CAMERA_CLOCK_H_
#define TARN_CAMERA_CAMERA_CLOCK_H_

#include <string_view>

namespace tarn {

struct ClockFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The six numbers of "YYYY/MM/DD hh:mm:ss"; the text has passed the format
// check (19 characters, digits where the numbers stand).
ClockFields ReadClockFields(std::string_view text);

// Out-of-range fields carry over into the next larger one, as a calendar
// does: month 13 is January of the next year, day 32 a day of the next
// month, second 60 the next minute; month 0 and day 0 count back. Every
// day has 24 hours: the fields are a calendar date and a time of day, not a
// moment of some time zone.
ClockFields NormalizeClockFields(const ClockFields& fields);

struct ClockHour12 {
  int hour;  // 0 to 11
  bool pm;
};
// Noon is hour 0 pm, midnight hour 0 am.
ClockHour12 ToTwelveHourClock(int hour);

}  // namespace tarn

#endif  // TARN_CAMERA_CAMERA_CLOCK_H_
