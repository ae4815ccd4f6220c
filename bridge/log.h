// The bridge's log: one line per event on standard error. Under systemd
// (JOURNAL_STREAM set) each line starts with its syslog priority, "<3>", so
// that the journal files it at the right level; elsewhere with the local
// time. Passwords never reach it: no caller passes one.
#ifndef TARN_BRIDGE_LOG_H_
#define TARN_BRIDGE_LOG_H_

#include <string>
#include <string_view>

namespace tarn::bridge {

enum class LogLevel { kError = 0, kWarning = 1, kInfo = 2, kDebug = 3 };

// Lines of a lower priority than level are dropped (info by default).
void SetLogLevel(LogLevel level);
bool ParseLogLevel(std::string_view text, LogLevel* level);
bool LogEnabled(LogLevel level);

void Log(LogLevel level, std::string_view text);
inline void LogError(std::string_view text) { Log(LogLevel::kError, text); }
inline void LogWarning(std::string_view text) { Log(LogLevel::kWarning, text); }
inline void LogInfo(std::string_view text) { Log(LogLevel::kInfo, text); }
inline void LogDebug(std::string_view text) { Log(LogLevel::kDebug, text); }

// A text from outside (a device, a topic, a configuration file) made safe
// for one log line: control characters and bytes above 0x7e become \xNN,
// and it is cut at max_length characters.
std::string Printable(std::string_view text, std::size_t max_length = 200);

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_LOG_H_
