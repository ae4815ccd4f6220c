// kivara info: log in, show the device and its cameras, log out.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "tools/commands.h"
#include "tools/device_connection.h"
#include "tools/device_summary.h"
#include "tools/failure.h"
#include "tools/options.h"

namespace tarn::tool {
namespace {

struct InfoOptions {
  ConnectionOptions connection;
  bool json = false;
};

int RunInfo(const InfoOptions& options) {
  NetworkParams params;
  if (const std::string problem = params.Resolve(options.connection); !problem.empty()) {
    std::cerr << "kivara: " << problem << "\n";
    return kExitUsage;
  }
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

  if (options.json) {
    std::cout << SummaryJson(summary) << "\n";
  } else {
    PrintSummary(summary, std::cout);
  }
  return kExitOk;
}

}  // namespace

void AddInfoCommand(CLI::App& app, int* status) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* info = app.add_subcommand("info", "Log in, show the device information and its cameras, log out");
  AddConnectionOptions(*info, options->connection);
  info->add_flag("--json", options->json, "Print one JSON object instead of text");
  info->callback([options, status] { *status = RunInfo(*options); });
}

}  // namespace tarn::tool
