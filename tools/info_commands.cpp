// kivara logs and kivara get: a recorder's logs as a table, and keys of the
// device's current information, one library call each between login and
// logout.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/current_info_view.h"
#include "tools/device_connection.h"
#include "tools/failure.h"
#include "tools/option_values.h"
#include "tools/options.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

constexpr long kMaxLogCount = 10000;

// One set of arguments serves both commands: logs uses kind and count, get uses keys.
struct InfoArgs {
  ConnectionOptions connection;
  std::string kind;
  long count = 50;
  std::vector<std::string> keys;
};

// count must not be negative, as it sizes the vector; the check on --count keeps it within 1 to
// 10000. device_type affects only the output, not the query.
int RunLogs(CKivara& device, long kind, long device_type, long count) {
  std::vector<KivaraLogInfo> records(static_cast<std::size_t>(count));
  if (device.GetLog(kind, count, records.data()) != 0) return ReportFailure(device, "GetLog", std::cerr);
  // Text and JSON are both built from this one list, so they show the same entries.
  const std::vector<KivaraLogInfo> filled = FilledRecords(records);
  std::ostringstream text;
  PrintLog(kind, device_type, filled, text);
  PrintResult(LogJson(kind, device_type, filled), text.str());
  return kExitOk;
}

// GetDeviceCurrentInfo comes first because it fetches the information the keys are looked up in.
// Output waits until every key has been read, so one failing key ends the command with no values
// shown; a key given twice is looked up and stored twice.
int RunGet(CKivara& device, const std::vector<std::string>& keys) {
  if (device.GetDeviceCurrentInfo() != 0) return ReportFailure(device, "GetDeviceCurrentInfo", std::cerr);
  InfoEntries entries;
  for (const std::string& key : keys) {
    // A value has at most 255 characters.
    char value[256] = {};
    if (device.GetInfoString(key.c_str(), value, sizeof value) != 0) {
      // Adding the key to the call name tells the user which one failed and leaves the sorting
      // unchanged, as only "Login" is treated apart there.
      return ReportFailure(device, "GetInfoString " + key, std::cerr);
    }
    entries.emplace_back(key, value);
  }
  std::ostringstream text;
  PrintInfo(entries, text);
  PrintResult(InfoJson(entries), text.str());
  return kExitOk;
}

}  // namespace

void AddLogsCommand(CLI::App& app, int* status) {
  auto args = std::make_shared<InfoArgs>();
  CLI::App* logs = app.add_subcommand("logs", "Show a recorder's log: access, network, error or event");
  AddConnectionOptions(*logs, args->connection);
  WithValues(logs->add_option("kind", args->kind, "access, network, error or event (or 0 to 3)")->required(),
             {"access", "network", "error", "event"}, false);
  logs->add_option("--count", args->count, "Most entries to read, 1 to 10000")
      ->capture_default_str()
      ->check(CLI::Range(1L, kMaxLogCount));
  logs->callback([args, status] {
    // Checked before WithDevice, so an unknown log name ends in a usage error without a login.
    const std::optional<long> kind = ParseLogKind(args->kind);
    if (!kind) {
      *status = UsageError("unknown log '" + args->kind + "': use access, network, error or event");
      return;
    }
    // -1 marks a type that does not parse; the option text itself still goes to WithDevice.
    const long device_type = ParseDeviceType(args->connection.type).value_or(-1);
    *status =
        WithDevice(args->connection, [&](CKivara& device) { return RunLogs(device, *kind, device_type, args->count); });
  });
}

void AddGetCommand(CLI::App& app, int* status) {
  auto args = std::make_shared<InfoArgs>();
  CLI::App* get = app.add_subcommand("get", "Read the device's current information and show the given keys");
  AddConnectionOptions(*get, args->connection);
  get->add_option("key", args->keys, "Keys to show (e.g. CUR_TIME, MAC, PREPOSINAME_01)")->required();
  // The lambda holds args by value, which keeps the keys alive until the parser runs it.
  get->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) { return RunGet(device, args->keys); });
  });
}

}  // namespace tarn::tool
