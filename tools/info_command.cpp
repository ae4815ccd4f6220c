// kivara info: log in, show the device and its cameras, log out.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <sstream>

#include "tools/commands.h"
#include "tools/device_connection.h"
#include "tools/device_summary.h"
#include "tools/failure.h"
#include "tools/options.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

int RunInfo(const ConnectionOptions& options) {
  NetworkParams params;
  if (const std::string problem = params.Resolve(options); !problem.empty()) return UsageError(problem);
  DeviceConnection connection;
  if (!connection.Open(params.param(), std::cerr)) return kExitDeviceError;

  DeviceSummary summary;
  std::string failed_call;
  if (!ReadDeviceSummary(connection.device(), &summary, &failed_call)) {
    ReportFailure(connection.device(), failed_call, std::cerr);
    connection.Close(std::cerr);
    return kExitDeviceError;
  }
  if (!connection.Close(std::cerr)) return kExitDeviceError;

  std::ostringstream text;
  PrintSummary(summary, text);
  PrintResult(SummaryJson(summary), text.str());
  return kExitOk;
}

}  // namespace

void AddInfoCommand(CLI::App& app, int* status) {
  auto options = std::make_shared<ConnectionOptions>();
  CLI::App* info = app.add_subcommand("info", "Log in, show the device information and its cameras, log out");
  AddConnectionOptions(*info, *options);
  info->callback([options, status] { *status = RunInfo(*options); });
}

}  // namespace tarn::tool
