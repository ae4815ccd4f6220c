// The time-zone and summer-time pages: a camera's or encoder's settings page
// (STIME, TIMEZONE), a recorder's extended-information page (S_TIME, TMZ
// and ten summer-time periods) and the device clock of a recorder's status
// page. Pure functions; every search stays within the text, which ends at
// its first NUL byte.
#ifndef TARN_CAMERA_TIME_ZONE_ANSWER_H_
#define TARN_CAMERA_TIME_ZONE_ANSWER_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "kivara/kivara.h"

namespace tarn {

inline constexpr int kSummerTimePeriods = 10;
// The longest TIMEZONE value text a camera writes.
inline constexpr std::size_t kCameraZoneValueMax = 3;

// 0 or 709 (leading 1, stage 2): a key missing, a digit missing where one is
// required, or a time-zone index beyond the end of its table.
inline constexpr uint32_t kMalformed = 709;

// Minutes east of UTC for a time-zone index, nothing beyond the table's end.
// The recorders of models 12 and 13 have a table of their own.
std::optional<int32_t> RecorderZoneMinutes(int32_t index, bool models_12_13);
std::optional<int32_t> CameraZoneMinutes(int32_t index);

// A camera's or encoder's settings page: lSummerTime from the digit seven
// characters after "STIME", lTimeZone from the TIMEZONE value (ten characters
// after the key, up to the next '"'). The periods stay empty. A TIMEZONE
// value longer than kCameraZoneValueMax characters is malformed.
uint32_t ParseCameraTimeZone(std::string_view page, KivaraTimezoneInfo* info);

// The recorder's summer-time mode: the two characters after "S_TIME=", the
// first a digit. Nothing when malformed.
std::optional<int32_t> ParseRecorderSummerMode(std::string_view page);

// The recorder's time zone and periods. Each moment as YYMMDDhhmm, 0 when
// the period's start or end is empty.
struct RecorderPeriods {
  int64_t on[kSummerTimePeriods] = {};
  int64_t off[kSummerTimePeriods] = {};
};
// Fills lTimeZone and the ten period texts ("20YY/MM/DD hh:mm:00", or empty
// when all five values of the moment are 0; "--" counts as 0).
uint32_t ParseRecorderTimeZone(std::string_view page, bool models_12_13, KivaraTimezoneInfo* info,
                               RecorderPeriods* periods);

// The device's current moment YYMMDDhhmm from a recorder's status page: the
// two characters after "YY=", "MM=", "DD=" and "HH=", and after the next
// "MM=" that follows "HH=". Nothing when a key is missing.
std::optional<int64_t> ParseDeviceClock(std::string_view page);

// Whether the moment lies in one of the periods with a start or an end:
// start <= now <= end.
bool InSummerTime(const RecorderPeriods& periods, int64_t now);

}  // namespace tarn

#endif  // TARN_CAMERA_TIME_ZONE_ANSWER_H_
