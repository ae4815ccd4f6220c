// The four checks of a date-time text "YYYY/MM/DD hh:mm:ss" that the
// application hands to the library (search spans, the camera clock). Each
// check only passes or fails; the caller picks the error it reports. The
// callers test presence and the length of 19 characters first.
#ifndef TARN_SEARCH_DATE_TIME_CHECK_H_
#define TARN_SEARCH_DATE_TIME_CHECK_H_

#include <string_view>

namespace tarn {

// Which upper limit applies: the searches accept dates before 2035/01/01,
// the camera clock dates before 2036/01/01.
enum class DateLimit {
  kSearch = 1,
  kCameraTime = 2,
};

// Every character matches its position: "/" at 4 and 7, a blank at 10, ":"
// at 13 and 16, a decimal digit everywhere else. The text is walked up to
// its end (or a NUL); a text longer than 19 characters fails at position 19.
// An empty text passes. Field values have no range test (month 13 passes).
bool CheckDateTimeFormat(std::string_view text);

// The end is strictly later than the start: dates (YYYYMMDD) compared first,
// times (hhmmss) when the dates are equal. Equal texts fail, and so does a
// text whose date or time does not begin with a digit.
bool CheckTimeOrder(std::string_view start, std::string_view end);

// The date is before the limit's first day, whatever the time.
bool CheckUpperDateLimit(std::string_view text, DateLimit limit);

// The moment is after 2005/12/31 23:59:59.
bool CheckLowerDateLimit(std::string_view text);

}  // namespace tarn

#endif  // TARN_SEARCH_DATE_TIME_CHECK_H_
