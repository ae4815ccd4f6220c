// Reading a recorder's log list answer into log records: the entry count
// after "_LOG_NO:", then the entries as runs of double-quoted values, and the
// names of the network log's protocol and message identifiers.
#ifndef TARN_INFO_LOG_ANSWER_H_
#define TARN_INFO_LOG_ANSWER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kivara/kivara.h"

namespace tarn {

enum class LogKind : int32_t { kAccess = 0, kNetwork = 1, kError = 2, kEvent = 3 };

// Detail of an answer without "_LOG_NO:" or with fewer quotes than its
// entries need; reported with leading 2, stage 2.
inline constexpr int kDetailLogMalformed = 709;

// The most records a log request may name: the array's size in bytes must
// be a number the platform can hold (and the count a 32-bit one).
inline constexpr long kMaxLogRecords = static_cast<long>(
    std::min<std::uintmax_t>(INT32_MAX, static_cast<std::uintmax_t>(PTRDIFF_MAX) / sizeof(KivaraLogInfo)));

struct LogReadResult {
  int detail = 0;      // 0 or kDetailLogMalformed
  int32_t filled = 0;  // records filled (entries begun, on a failure)
};

// Names from the network log's two tables; identifiers beyond a table
// (compared unsigned, so also negative ones) give "PROTOCOL_ID_%d" and
// "NETWORK_LOG_ID_%d".
std::string ProtocolName(int32_t id);
std::string NetworkMessageName(int32_t id);

// Minutes from a time-difference text such as "+09:00" or "-01:30": the
// first '+' or '-' gives the sign, the digits up to the next ':' the hours,
// the two characters after it the minutes. A text without a sign, or
// without a ':' after it, gives 0.
int32_t TimeDifferenceMinutes(std::string_view text);

// Zeroes records[0..count), then fills the first min(count, entry count)
// (nothing at all when count is outside 1 to kMaxLogRecords)
// records from `answer` as a recorder of `device_type` writes the log of
// `kind`. Text values that fill their field have no terminator; values too
// long for their field are left out. After a failure while reading entries
// the records filled so far stay filled.
LogReadResult ReadLogAnswer(std::string_view answer, int32_t device_type, LogKind kind, KivaraLogInfo* records,
                            long count);

}  // namespace tarn

#endif  // TARN_INFO_LOG_ANSWER_H_
