/*
 * Turns what the library reports of a device's stored information and logs into plain text or
 * JSON. ReadAllInfo captures the library's trace output during a dump request and splits it into
 * key and value pairs, which PrintInfo and InfoJson then render. For logs, FilledRecords drops the
 * unused slots of a record array, and PrintLog and LogJson take the remaining records with the log
 * kind and device type, which decide the columns or fields. Device texts pass through Printable or
 * JsonText on their way out.
 */
#include "tools/current_info_view.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <ostream>

#include "kivara/kivara_values.h"
#include "tools/device_text.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

// By log kind.
constexpr const char* kLogNames[] = {"access", "network", "error", "event"};
// The names are indexed by kind, so a change in the library's numbering must stop the build
// instead of mislabelling logs.
static_assert(kivara::log_kind::kAccess == 0 && kivara::log_kind::kNetwork == 1 && kivara::log_kind::kError == 2 &&
              kivara::log_kind::kEvent == 3);
constexpr long kLogKinds = static_cast<long>(std::size(kLogNames));
constexpr std::string_view kPairSeparator = " = ";

bool HasTimeDifference(long device_type) {
  return device_type == kivara::device_type::kCobalt || device_type == kivara::device_type::kFlint;
}

// "+09:00", "-01:30" from minutes.
std::string TimeDifferenceText(long minutes) {
  // The sign is written apart from the digits, since -30 / 60 is 0 and would lose it: -30 gives
  // "-00:30", and -90 gives "-01:30".
  char text[32];
  const long magnitude = minutes < 0 ? -minutes : minutes;
  std::snprintf(text, sizeof text, "%c%02ld:%02ld", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

std::string Padded(std::string text, std::size_t width) {
  // A text already at or over the width comes back unchanged, neither cut nor followed by a space.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

bool ReadAllInfo(CKivara& device, InfoEntries* entries, std::string* failed_call) {
  if (device.GetDeviceCurrentInfo() != 0) {
    *failed_call = "GetDeviceCurrentInfo";
    return false;
  }
  long result = 0;
  // The dump arrives as trace texts, not in answer, which is there only because the call needs a
  // buffer.
  const std::vector<std::string> texts = CollectTrace([&] {
    char answer[16] = {};
    result = device.GetInfoString("DebugAllKey", answer, sizeof answer);
  });
  if (result != 0) {
    *failed_call = "GetInfoString";
    return false;
  }
  // Cleared only after both calls succeeded, so a failure leaves the caller's entries as they
  // were.
  entries->clear();
  for (std::string_view text : texts) {
    // One text a pair: "key = value\n". Request lines have no " = ".
    if (text.empty() || text.back() != '\n') continue;
    text.remove_suffix(1);
    // Splits at the first separator, so a value may contain it: "A = b = c" gives key "A" and
    // value "b = c".
    const std::size_t at = text.find(kPairSeparator);
    if (at == std::string_view::npos) continue;
    entries->emplace_back(text.substr(0, at), text.substr(at + kPairSeparator.size()));
  }
  return true;
}

void PrintInfo(const InfoEntries& entries, std::ostream& out) {
  for (const auto& [key, value] : entries) out << Printable(key) << "=" << Printable(value) << "\n";
}

Json InfoJson(const InfoEntries& entries) {
  Json object = Json::object();
  // A repeated key keeps its last value here, while PrintInfo writes a line for each entry.
  for (const auto& [key, value] : entries) object[JsonText(key).get<std::string>()] = JsonText(value);
  return object;
}

std::optional<long> ParseLogKind(std::string_view text) {
  for (long kind = 0; kind < kLogKinds; ++kind) {
    if (text == kLogNames[kind] || text == std::to_string(kind)) return kind;
  }
  return std::nullopt;
}

const char* LogKindName(long kind) { return kind >= 0 && kind < kLogKinds ? kLogNames[kind] : "unknown"; }

std::vector<KivaraLogInfo> FilledRecords(const std::vector<KivaraLogInfo>& records) {
  static const KivaraLogInfo zero{};
  std::vector<KivaraLogInfo> filled;
  for (const KivaraLogInfo& record : records) {
    // Compares whole records bytewise, so one non-zero byte in any field keeps a record. Empty
    // slots between filled ones are dropped too, and the order stays.
    if (std::memcmp(&record, &zero, sizeof zero) != 0) filled.push_back(record);
  }
  return filled;
}

void PrintLog(long kind, long device_type, const std::vector<KivaraLogInfo>& records, std::ostream& out) {
  const bool network = kind == kivara::log_kind::kNetwork;
  const bool time_diff = HasTimeDifference(device_type);
  out << LogKindName(kind) << " log: " << records.size() << (records.size() == 1 ? " entry" : " entries") << "\n";
  if (records.empty()) return;
  std::string heading = Padded("No", 6) + Padded("Time", 21) + Padded("Value", 7);
  heading += network ? Padded("Protocol", 17) + "Message" : "Text";
  // The columns before the text take 6 + 21 + 7 = 34, or 51 with the protocol. That leaves 26 or
  // 24 characters before Diff at 60 or 75; the rows below must use the same widths.
  if (time_diff) heading = Padded(heading, network ? 75 : 60) + "Diff";
  out << heading << "\n";
  for (const KivaraLogInfo& r : records) {
    std::string line = Padded(std::to_string(r.lValue1), 6) + Padded(Printable(FieldText(r.szValue2)), 21) +
                       Padded(std::to_string(r.lValue3), 7);
    line += network ? Padded(Printable(FieldText(r.szProtocol)), 17) + Printable(FieldText(r.szValue4))
                    : Printable(FieldText(r.szValue4));
    if (time_diff) line = Padded(line, network ? 75 : 60) + TimeDifferenceText(r.lTimeDiff);
    out << line << "\n";
  }
}

Json LogJson(long kind, long device_type, const std::vector<KivaraLogInfo>& records) {
  Json entries = Json::array();
  for (const KivaraLogInfo& r : records) {
    Json entry = Json::object();
    entry["number"] = r.lValue1;
    entry["time"] = JsonText(FieldText(r.szValue2));
    entry["value"] = r.lValue3;
    if (kind == kivara::log_kind::kNetwork) entry["protocol"] = JsonText(FieldText(r.szProtocol));
    entry[kind == kivara::log_kind::kNetwork ? "message" : "text"] = JsonText(FieldText(r.szValue4));
    if (HasTimeDifference(device_type)) entry["time_diff_minutes"] = r.lTimeDiff;
    entries.push_back(std::move(entry));
  }
  Json log = Json::object();
  log["log"] = LogKindName(kind);
  log["entries"] = std::move(entries);
  return log;
}

}  // namespace tarn::tool
