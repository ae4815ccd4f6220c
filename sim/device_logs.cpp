/*
 * Keeps a recorder's four logs and writes them out as pages. The Log functions build an entry for
 * one happening and pass it to AddNow, which stamps the time and hands it to Add; Add numbers it,
 * puts it in front and trims the log. Render walks the same deque. Each kind has its own entries
 * and counter. Nothing here takes a lock, so callers must serialise access, as DeviceModel's state
 * changers do with their mutex.
 */
#include "sim/device_logs.h"

#include <cstdio>

#include "platform/clock.h"

namespace tarn::sim {
namespace {

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

}  // namespace

// The match is exact and case-sensitive: "ERR" gives the error log, "err" or an empty text gives
// nullopt.
std::optional<LogKind> LogKindOfQuery(std::string_view kind) {
  if (kind == "ACCESS") return LogKind::kAccess;
  if (kind == "NW") return LogKind::kNetwork;
  if (kind == "ERR") return LogKind::kError;
  if (kind == "EVENT") return LogKind::kEvent;
  return std::nullopt;
}

// Uses Add, not AddNow, to keep the fixed times. Each entry goes in front, so the lines of one log
// must stand oldest first: the access log then shows numbers 3, 2, 1.
void SeedLogs(DeviceLogs& logs) {
  logs.Add(LogKind::kAccess, {"2026/11/30 08:00:12", 1, "USER LOGIN", 0, 0, "+00:00"});
  logs.Add(LogKind::kAccess, {"2026/11/30 08:41:55", 1, "USER LOGOUT", 0, 0, "+00:00"});
  logs.Add(LogKind::kAccess, {"2026/12/01 21:03:40", 2, "REMOTE LOGIN", 0, 0, "-01:30"});
  logs.Add(LogKind::kNetwork, {"2026/11/30 07:59:58", 0, {}, 3, 25, "+00:00"});  // NTP time received
  logs.Add(LogKind::kNetwork, {"2026/12/01 06:00:00", 0, {}, 0, 0, "+00:00"});   // mail sent
  logs.Add(LogKind::kError, {"2026/11/29 23:10:05", 2, "HDD2 SMART WARNING", 0, 0, "+00:00"});
  logs.Add(LogKind::kError, {"2026/12/02 04:22:31", 0, "FAN SPEED LOW", 0, 0, "+00:00"});
  logs.Add(LogKind::kEvent, {"2026/11/29 23:00:00", 0, "POWER ON", 0, 0, "+00:00"});
}

// One login leaves two entries. The empty first value is the time, which AddNow fills in.
void LogLogin(DeviceLogs& logs, bool accepted) {
  constexpr int kHttp = 6, kHttpLogin = 42, kHttpUserPassError = 44;
  logs.AddNow(LogKind::kAccess, {{}, 1, accepted ? "USER LOGIN" : "LOGIN FAILED"});
  logs.AddNow(LogKind::kNetwork, {{}, 0, {}, kHttp, accepted ? kHttpLogin : kHttpUserPassError});
}

void LogLogout(DeviceLogs& logs) { logs.AddNow(LogKind::kAccess, {{}, 1, "USER LOGOUT"}); }

void LogAlarm(DeviceLogs& logs, int source) { logs.AddNow(LogKind::kEvent, {{}, source, "ALARM"}); }

void LogAlarmReset(DeviceLogs& logs) { logs.AddNow(LogKind::kEvent, {{}, 0, "ALARM RESET"}); }

void LogRecording(DeviceLogs& logs, int channel, bool on) {
  logs.AddNow(LogKind::kEvent, {{}, channel, on ? "REC START" : "REC STOP"});
}

std::string LocalTimeText() {
  const LocalTime now = LocalNow();
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", now.year % 10000, now.month % 100, now.day % 100,
                now.hour % 100, now.minute % 100, now.second % 100);
  return text;
}

void DeviceLogs::Add(LogKind kind, LogEntry entry) {
  std::deque<Numbered>& log = logs_[Index(kind)];
  int& number = next_number_[Index(kind)];
  log.push_front(Numbered{number, std::move(entry)});
  // Entry numbers have at most four digits on the page.
  number = number >= 9999 ? 1 : number + 1;
  // One entry came in, so dropping one is enough. Numbers run on: after 201 entries the log holds
  // 201 down to 2.
  if (log.size() > kMaxEntries) log.pop_back();
}

void DeviceLogs::AddNow(LogKind kind, LogEntry entry) {
  entry.time = LocalTimeText();
  Add(kind, std::move(entry));
}

// Values, in order: number, time, the small number, then the text (network
// log: protocol, message and an unused 0), then on Cobalt and Flint the time
// difference.
std::string DeviceLogs::Render(LogKind kind, Family family) const {
  const std::deque<Numbered>& log = logs_[Index(kind)];
  // The count is of entries held, not the highest number given; an empty log writes 0 and no
  // lines.
  std::string body = "<HTML>\r\n<BODY>\r\n_LOG_NO:" + std::to_string(log.size()) + "\r\n";
  for (const Numbered& item : log) {
    const LogEntry& e = item.entry;
    // The first seeded access entry on Cobalt becomes "1","2026/11/30 08:00:12","1","USER
    // LOGIN","+00:00"; Brisk stops after the text.
    std::string line =
        Quoted(std::to_string(item.number)) + "," + Quoted(e.time) + "," + Quoted(std::to_string(e.value3));
    if (kind == LogKind::kNetwork) {
      line += "," + Quoted(std::to_string(e.protocol)) + "," + Quoted(std::to_string(e.message)) + "," + Quoted("0");
    } else {
      line += "," + Quoted(e.text);
    }
    if (family != Family::kBrisk) line += "," + Quoted(e.time_diff);
    body += line + "<BR>\r\n";
  }
  body += "</BODY>\r\n</HTML>\r\n";
  return body;
}

}  // namespace tarn::sim
