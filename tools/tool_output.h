// What every kivara subcommand shares: the options --json, -v and --version,
// and the one way to show a result or a failure. A subcommand prints its
// result with PrintResult and reports every failure with UsageError,
// ToolError or ReportFailure; --json and -v then work for it unchanged.
#ifndef TARN_TOOLS_TOOL_OUTPUT_H_
#define TARN_TOOLS_TOOL_OUTPUT_H_

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "tools/json.h"

namespace CLI {
class App;
}

namespace tarn::tool {

struct ToolOptions {
  bool json = false;  // results and failures as JSON on the standard output
  int verbose = 0;    // -v: each HTTP exchange on the standard error
};

// The options of this run, set while the command line is parsed (before any
// subcommand runs).
const ToolOptions& Options();

// Adds --json, -v/--verbose and --version to the main application and lets
// every subcommand added after it take them anywhere on its command line.
void AddToolOptions(CLI::App& app);

// Scans the arguments for --json before they are parsed, so that a command
// line that does not parse is reported in the form asked for.
void ScanForJson(int argc, const char* const* argv);

// Under --json, one object {"error": text, "code": code, "call": call,
// "reason": reason, "message": message} on the standard output (code is the
// library's error number, below 0, for a failed library call, else the exit
// status; empty members are left out); else "kivara: text" on the standard
// error.
void PrintError(std::string_view text, long code, std::string_view call = {}, std::string_view reason = {},
                std::string_view message = {});

// A command line that cannot be carried out. Returns kExitUsage.
int UsageError(std::string_view text);
// A failure of the tool itself (not of a library call). Returns
// kExitFailed.
int ToolError(std::string_view text);

// The tool's and the library's versions: "kivara 0.1.0 (library 0.1.0)", or
// under --json {"kivara": "0.1.0", "library": "0.1.0"}.
void PrintVersion();

// The result of a command: under --json the value as one line, else text
// as it stands.
void PrintResult(const Json& value, std::string_view text);

// Runs action and returns the library's trace texts written on this thread
// meanwhile; -v shows the traces as it always does.
std::vector<std::string> CollectTrace(const std::function<void()>& action);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_TOOL_OUTPUT_H_
