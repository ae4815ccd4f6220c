/*
 * Formats a point in time as local time with milliseconds and UTC offset, reading the system clock
 * when none is given.
 */
#include "tools/timestamp.h"

#include <cstdio>
#include <ctime>

namespace tarn::tool {

std::string IsoTimestamp(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  long long millis = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  if (millis < 0) millis += 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_gmtoff is in seconds: -12600 gives -210 minutes, magnitude 210, and prints as "-03:30".
  const long offset_minutes = local.tm_gmtoff / 60;
  const long magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  char text[64];
  // tm counts years from 1900 and months from 0.
  std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03lld%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis,
                offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

std::string LocalTimestamp() { return IsoTimestamp(std::chrono::system_clock::now()); }

}  // namespace tarn::tool
