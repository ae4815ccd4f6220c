// Values of a recorder's status pages: lookup of one entry, the device time
// text of an as_status page, the computer's time text and the normalisation
// of the alarm values.
#ifndef TARN_STATUS_STATUS_VALUE_H_
#define TARN_STATUS_STATUS_VALUE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

enum class StatusSeparator {
  kColon,   // sdk_status: KEY:value
  kEquals,  // as_status: KEY=value
};

struct StatusValue {
  int detail = 0;  // 0, or 709 (leading 2, stage 2) when not found
  std::string_view value;
};

// From the first occurrence of `key`, the first separator after it, and the
// first CR LF after that: the value is what lies strictly between separator
// and CR LF. Key, separator or CR LF missing gives 709.
StatusValue FindStatusValue(std::string_view text, std::string_view key, StatusSeparator separator);

// The value read as a signed decimal (white space, one sign, digits up to the
// first non-digit, none gives 0; saturates at the 32-bit limits).
int32_t ReadStatusInteger(std::string_view value);

// "20YY/MM/DD hh:mm:ss" from the "YY=", "MM=", "DD=", "HH=", "MM=", "SS="
// entries of an as_status text, found one after another.
std::string DeviceTimeText(std::string_view as_status);

struct CalendarTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// "YYYY/MM/DD  hh:mm:ss" (two blanks) of a local time.
std::string PcTimeText(const CalendarTime& t);

struct AlarmValues {
  int32_t indication = 0;
  int32_t source = 0;
  int32_t message = 0;
  friend bool operator==(const AlarmValues&, const AlarmValues&) = default;
};

// Message 39 becomes 1, any other message above 4 becomes 4; indication 2
// becomes 1.
AlarmValues NormaliseAlarm(AlarmValues alarm);

}  // namespace tarn

#endif  // TARN_STATUS_STATUS_VALUE_H_
