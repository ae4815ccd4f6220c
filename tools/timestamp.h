// The time stamps the tool prints of its own (watch lines, notifications).
#ifndef TARN_TOOLS_TIMESTAMP_H_
#define TARN_TOOLS_TIMESTAMP_H_

#include <chrono>
#include <string>

namespace tarn::tool {

// ISO 8601 in the computer's local time with milliseconds and the offset
// from UTC: "2026-12-22T10:11:12.345+01:00".
std::string IsoTimestamp(std::chrono::system_clock::time_point when);
// IsoTimestamp of now.
std::string LocalTimestamp();

}  // namespace tarn::tool

#endif  // TARN_TOOLS_TIMESTAMP_H_
