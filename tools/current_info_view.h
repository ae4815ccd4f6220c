// What the tool shows of a device's current-information store and logs:
// the whole store read through the library's dump, and log records as rows.
#ifndef TARN_TOOLS_CURRENT_INFO_VIEW_H_
#define TARN_TOOLS_CURRENT_INFO_VIEW_H_

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kivara/kivara.h"
#include "tools/json.h"

namespace tarn::tool {

using InfoEntries = std::vector<std::pair<std::string, std::string>>;

// Every key of the store as the library's "DebugAllKey" dump writes it (in
// key order, secrets hidden), after GetDeviceCurrentInfo. On failure returns
// false and names the failed call in *failed_call.
bool ReadAllInfo(CKivara& device, InfoEntries* entries, std::string* failed_call);
// "KEY=value" lines.
void PrintInfo(const InfoEntries& entries, std::ostream& out);
Json InfoJson(const InfoEntries& entries);

// The logs by name: "access", "network", "error", "event" or 0 to 3.
std::optional<long> ParseLogKind(std::string_view text);
const char* LogKindName(long kind);

// The records GetLog filled: those that are not all zero.
std::vector<KivaraLogInfo> FilledRecords(const std::vector<KivaraLogInfo>& records);
// A table with a heading; the time difference only where the family writes
// one (Cobalt and Flint).
void PrintLog(long kind, long device_type, const std::vector<KivaraLogInfo>& records, std::ostream& out);
Json LogJson(long kind, long device_type, const std::vector<KivaraLogInfo>& records);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_CURRENT_INFO_VIEW_H_
