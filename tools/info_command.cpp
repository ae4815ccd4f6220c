// kivara info: log in, show the device and its cameras, log out.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <sstream>

#include "tools/commands.h"
#include "tools/current_info_view.h"
#include "tools/device_connection.h"
#include "tools/device_summary.h"
#include "tools/failure.h"
#include "tools/options.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

// Follows the steps of WithDevice but keeps the output back until the logout has worked, so a
// failed read or logout leaves no partial result.
int RunInfo(const ConnectionOptions& options, bool all) {
  NetworkParams params;
  if (const std::string problem = params.Resolve(options); !problem.empty()) return UsageError(problem);
  DeviceConnection connection;
  if (const int opened = connection.Open(params.param(), std::cerr); opened != kExitOk) return opened;

  DeviceSummary summary;
  InfoEntries current;
  std::string failed_call;
  // Evaluation stops at the first failure, so ReadAllInfo runs only with --all and a good summary,
  // and failed_call names the call that failed.
  if (!ReadDeviceSummary(connection.device(), &summary, &failed_call) ||
      (all && !ReadAllInfo(connection.device(), &current, &failed_call))) {
    // Reported before Close, whose Logout may replace the last error; the read's status is
    // returned even when the logout fails as well.
    const int failed = ReportFailure(connection.device(), failed_call, std::cerr);
    connection.Close(std::cerr);
    return failed;
  }
  if (const int closed = connection.Close(std::cerr); closed != kExitOk) return closed;

  std::ostringstream text;
  PrintSummary(summary, text);
  Json json = SummaryJson(summary);
  if (all) {
    text << "current information:\n";
    PrintInfo(current, text);
    json["current"] = InfoJson(current);
  }
  PrintResult(json, text.str());
  return kExitOk;
}

}  // namespace

void AddInfoCommand(CLI::App& app, int* status) {
  // Shared pointers keep the parsed values alive, since the callback runs after this function has
  // returned.
  auto options = std::make_shared<ConnectionOptions>();
  auto all = std::make_shared<bool>(false);
  CLI::App* info = app.add_subcommand("info", "Log in, show the device information and its cameras, log out");
  AddConnectionOptions(*info, *options);
  info->add_flag("--all", *all, "Also read and show every key of the device's current information");
  info->callback([options, all, status] { *status = RunInfo(*options, *all); });
}

}  // namespace tarn::tool
