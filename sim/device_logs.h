// The four logs of a simulated recorder (access, network, error, event):
// entries added by what happens on the device, newest first on the page.
#ifndef TARN_SIM_DEVICE_LOGS_H_
#define TARN_SIM_DEVICE_LOGS_H_

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "sim/device_config.h"

namespace tarn::sim {

enum class LogKind { kAccess = 0, kNetwork = 1, kError = 2, kEvent = 3 };

// The log of a loglist.cgi KIND value ("ACCESS", "NW", "ERR", "EVENT").
std::optional<LogKind> LogKindOfQuery(std::string_view kind);

struct LogEntry {
  std::string time;                  // "YYYY/MM/DD hh:mm:ss"
  int value3 = 0;                    // a small number: the channel, or 0
  std::string text;                  // access, error and event logs
  int protocol = 0;                  // network log: protocol identifier
  int message = 0;                   // network log: message identifier
  std::string time_diff = "+00:00";  // written by Cobalt and Flint recorders
};

class DeviceLogs {
 public:
  static constexpr std::size_t kMaxEntries = 200;  // per log; the oldest go first

  // Adds an entry with the next number of its log. Texts are written as
  // given: callers pass fixed texts without '"' or line ends.
  void Add(LogKind kind, LogEntry entry);
  // Adds an entry stamped with the computer's local time.
  void AddNow(LogKind kind, LogEntry entry);
  std::size_t Count(LogKind kind) const { return logs_[Index(kind)].size(); }

  // The loglist answer: "_LOG_NO:<n>" and one line of double-quoted values
  // per entry, as the family writes them.
  std::string Render(LogKind kind, Family family) const;

 private:
  struct Numbered {
    int number = 0;
    LogEntry entry;
  };
  static std::size_t Index(LogKind kind) { return static_cast<std::size_t>(kind); }

  std::array<std::deque<Numbered>, 4> logs_;  // newest first
  std::array<int, 4> next_number_{1, 1, 1, 1};
};

// What the device writes into its logs when something happens.
void SeedLogs(DeviceLogs& logs);  // the entries a recorder starts with
void LogLogin(DeviceLogs& logs, bool accepted);
void LogLogout(DeviceLogs& logs);
void LogAlarm(DeviceLogs& logs, int source);
void LogAlarmReset(DeviceLogs& logs);
void LogRecording(DeviceLogs& logs, int channel, bool on);  // channel 0: every channel

// "YYYY/MM/DD hh:mm:ss" of the computer's local time.
std::string LocalTimeText();

}  // namespace tarn::sim

#endif  // TARN_SIM_DEVICE_LOGS_H_
