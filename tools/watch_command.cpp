// kivara watch: log in, print every notification as it arrives until SIGINT
// or SIGTERM, log out. When the device ends the session (its status polls
// fail), the watch logs in again, waiting longer after each quick loss.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>

#include "tools/commands.h"
#include "tools/device_connection.h"
#include "tools/device_text.h"
#include "tools/failure.h"
#include "tools/notification_printer.h"
#include "tools/options.h"
#include "tools/stop_signal.h"
#include "tools/timestamp.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

using Clock = std::chrono::steady_clock;

// The wait before logging in again: 1 s, doubled after each failed attempt
// and after each session that ended within a minute of its login, at most
// 30 s; back to 1 s after a session that lasted longer.
constexpr std::chrono::seconds kFirstRetryDelay{1};
constexpr std::chrono::seconds kLongestRetryDelay{30};
constexpr std::chrono::seconds kSessionThatCounts{60};

// The watch's own lines: under --json one object with "time" and "kind"
// and the given members, else the time stamp and the text.
void Say(LineWriter& out, const char* kind, Json members, const std::string& text) {
  const std::string time = LocalTimestamp();
  if (Options().json) {
    Json line = Json::object();
    line["time"] = time;
    line["kind"] = kind;
    for (auto& [key, value] : members.items()) line[key] = value;
    out.Write(DumpJson(line) + "\n");
  } else {
    out.Write(time + "  " + text + "\n");
  }
}

int RunWatch(const ConnectionOptions& options) {
  NetworkParams params;
  if (const std::string problem = params.Resolve(options); !problem.empty()) return UsageError(problem);
  // Installed first, so that a signal during the login is not lost: the
  // wait below then returns at once.
  StopSignal stop;
  if (!stop.Install()) return ToolError("cannot install the signal handlers");
  // The printer outlives the device: the library calls the error listener
  // without a lock, so a call may still be running after the listener was
  // removed, until the session's threads end with the CKivara.
  LineWriter out(std::cout);
  NotificationPrinter printer(out, {}, false);
  printer.SetJsonLines(Options().json);
  printer.SetOnStopped(&StopSignal::Wake);
  DeviceConnection connection;
  if (const int opened = connection.Open(params.param(), std::cerr); opened != kExitOk) return opened;

  const std::string where = options.host + ":" + std::to_string(options.port);
  const std::string type = DeviceTypeName(params.param().DeviceType);
  Say(out, "watching", {{"host", JsonText(options.host)}, {"port", options.port}, {"type", type}},
      "watching " + where + " (" + type + "); stop with Ctrl-C");
  printer.Attach(connection.device());
  Clock::time_point logged_in_at = Clock::now();
  std::chrono::seconds delay = kFirstRetryDelay;
  bool watching = true;  // logged in with notifications flowing
  bool lost_before = false;
  // The exit status of a watch that ends without the device: that of the
  // last failed login, or a lost connection when none was tried yet.
  int lost_status = kExitConnection;
  int signo = 0;
  for (int attempt = 0; (signo = stop.Wait(watching ? -1 : static_cast<int>(delay.count() * 1000))) == 0;) {
    if (watching) {
      if (!printer.NotificationsStopped()) continue;
      // The session ended: wait (above), then log out what is left of it
      // and log in again.
      watching = false;
      attempt = 0;
      if (Clock::now() - logged_in_at >= kSessionThatCounts) {
        delay = kFirstRetryDelay;
      } else if (lost_before) {
        delay = std::min(delay * 2, kLongestRetryDelay);
      }
      lost_before = true;
      Say(out, "session_lost", {{"retry_in", delay.count()}},
          "the session ended: logging in again in " + std::to_string(delay.count()) + " s");
      continue;
    }
    NotificationPrinter::Detach(connection.device());
    // The device ended the session; it may well refuse its logout.
    connection.TryClose();
    ++attempt;
    std::string failed_call;
    if (connection.TryOpen(params.param(), &failed_call)) {
      printer.Resume();
      printer.Attach(connection.device());
      logged_in_at = Clock::now();
      watching = true;
      lost_status = kExitConnection;
      Say(out, "logged_in", {{"attempt", attempt}}, "logged in again (attempt " + std::to_string(attempt) + ")");
      continue;
    }
    const LibraryError error = LastErrorOf(connection.device());
    const FailureKind kind = ClassifyFailure(failed_call, error);
    lost_status = kind.exit_status;
    delay = std::min(delay * 2, kLongestRetryDelay);
    Say(out, "login_failed",
        {{"attempt", attempt},
         {"call", failed_call},
         {"error", JsonText(error.text)},
         {"code", error.code},
         {"reason", kind.reason},
         {"message", JsonText(kind.words)},
         {"retry_in", delay.count()}},
        failed_call + " failed: " + kind.words + ": " + Printable(error.text) + " (code " + std::to_string(error.code) +
            "); next attempt in " + std::to_string(delay.count()) + " s");
  }
  NotificationPrinter::Detach(connection.device());
  Say(out, "stopping", {{"signal", signo == SIGTERM ? "SIGTERM" : "SIGINT"}},
      std::string(signo == SIGTERM ? "SIGTERM" : "SIGINT") + ": logging out");
  const int closed = connection.Close(std::cerr);
  // A watch that lost the device and has not got it back says so in its
  // exit status. A watch ends only when asked to, so an interrupt is its
  // usual end and exits 0.
  if (closed != kExitOk) return closed;
  return watching && !printer.NotificationsStopped() ? kExitOk : lost_status;
}

}  // namespace

void AddWatchCommand(CLI::App& app, int* status) {
  auto options = std::make_shared<ConnectionOptions>();
  CLI::App* watch = app.add_subcommand(
      "watch",
      "Log in and print error, camera, operation, alarm and recording notifications until Ctrl-C; log in again when "
      "the device ends the session");
  AddConnectionOptions(*watch, *options);
  watch->callback([options, status] { *status = RunWatch(*options); });
}

}  // namespace tarn::tool
