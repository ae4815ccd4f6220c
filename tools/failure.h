// Reporting a failed library call: what went wrong in words, the library's
// message and code, and the exit status that tells the kinds apart.
#ifndef TARN_TOOLS_FAILURE_H_
#define TARN_TOOLS_FAILURE_H_

#include <iosfwd>
#include <string>
#include <string_view>

#include "kivara/kivara.h"

namespace tarn::tool {

// Exit statuses of kivara (the manual page lists them too).
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;         // refused before anything was sent, or failed otherwise
constexpr int kExitUsage = 2;          // the command line was wrong; nothing was sent
constexpr int kExitConnection = 3;     // connection refused, host not found or unreachable, connection broken
constexpr int kExitTimedOut = 4;       // the device did not answer in time
constexpr int kExitLoginRefused = 5;   // the device refused the login
constexpr int kExitDeviceRefused = 6;  // the device refused or failed the operation
constexpr int kExitCancelled = 130;    // interrupted (Ctrl-C, SIGTERM)

struct LibraryError {
  long code = 0;     // minus the error number, 0 when none
  std::string text;  // the library's message
  // The three-digit detail of the error number (e.g. 603), 0 when none.
  long detail() const;
  // The stage digit: 1 before anything was sent, 2 while talking to the device.
  long stage() const;
};

LibraryError LastErrorOf(CKivara& device);

// The device a failure message speaks of; the tool talks to one device a run.
// Set from the parameters before the first library call on them.
void SetFailureTarget(const KivaraNetworkParam& param);

// A failure sorted for the user: the exit status, a short key for --json
// ("connection_failed", "timed_out", "login_refused", "device_refused",
// "refused", "failed") and what happened in words ("connection refused by
// 192.0.2.1:80").
struct FailureKind {
  int exit_status = kExitFailed;
  std::string reason;
  std::string words;
};
FailureKind ClassifyFailure(std::string_view call, const LibraryError& error);

// "kivara: <what> failed: <words>: <message> (code <code>)" on err, or under
// --json {"error": message, "code": code, "call": what, "reason": ...,
// "message": words} on the standard output; returns the exit status.
int ReportFailure(CKivara& device, std::string_view what, std::ostream& err);
int ReportError(const LibraryError& error, std::string_view what, std::ostream& err);
// The same with the kind given (a caller that knows better words).
int ReportError(const LibraryError& error, std::string_view what, const FailureKind& kind, std::ostream& err);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_FAILURE_H_
