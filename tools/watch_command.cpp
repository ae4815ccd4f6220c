// kivara watch: log in, print every notification as it arrives until SIGINT
// or SIGTERM, log out.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "tools/commands.h"
#include "tools/device_connection.h"
#include "tools/failure.h"
#include "tools/notification_printer.h"
#include "tools/options.h"
#include "tools/stop_signal.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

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
  DeviceConnection connection;
  if (!connection.Open(params.param(), std::cerr)) return kExitDeviceError;

  out.Write(LocalTimestamp() + "  watching " + options.host + ":" + std::to_string(options.port) + " (" +
            DeviceTypeName(params.param().DeviceType) + "); stop with Ctrl-C\n");
  printer.Attach(connection.device());
  const int signo = stop.Wait();
  NotificationPrinter::Detach(connection.device());
  out.Write(LocalTimestamp() + "  " + (signo == SIGTERM ? "SIGTERM" : "SIGINT") + ": logging out\n");
  const bool closed = connection.Close(std::cerr);
  // A watch that lost the device says so in its exit status.
  return closed && !printer.NotificationsStopped() ? kExitOk : kExitDeviceError;
}

}  // namespace

void AddWatchCommand(CLI::App& app, int* status) {
  auto options = std::make_shared<ConnectionOptions>();
  CLI::App* watch = app.add_subcommand(
      "watch", "Log in and print error, camera, operation, alarm and recording notifications until Ctrl-C");
  AddConnectionOptions(*watch, *options);
  watch->callback([options, status] { *status = RunWatch(*options); });
}

}  // namespace tarn::tool
