/*
 * Holds the options every command shares and sends results, errors and library traces to the right
 * stream. Parsing fills g_options and sets the trace sink; the print functions then consult
 * g_options on each call. CollectTrace swaps in its own sink for the length of one action and
 * afterwards sets the one the verbosity asks for.
 */
#include "tools/tool_output.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

#include "kivara/kivara.h"
#include "tools/device_text.h"
#include "tools/failure.h"

namespace tarn::tool {
namespace {

// Not locked, though a trace may be printed from another thread, so it has to be settled before
// such threads start.
ToolOptions g_options;

// Each trace text as one line on the standard error: with -v the HTTP
// exchanges only, with -vv also the library's other texts (threads starting
// and ending). The library hides password parameters before a text reaches
// the sink.
void PrintTrace(const char* text, void*) {
  std::string_view line(text);
  if (g_options.verbose < 2 && line.substr(0, 4) != "GET ") return;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // Joined into one string before writing, so that lines from several threads are less likely to
  // mix.
  std::cerr << "kivara: trace: " + Printable(line) + "\n" << std::flush;
}

// Remembers the thread that created it; the mutex guards texts.
struct TraceCollector {
  std::thread::id thread = std::this_thread::get_id();
  std::mutex mu;
  std::vector<std::string> texts;
};

void CollectAndPrintTrace(const char* text, void* context) {
  auto* collector = static_cast<TraceCollector*>(context);
  // Texts from other threads are not collected, but -v still prints them below.
  if (std::this_thread::get_id() == collector->thread) {
    std::lock_guard<std::mutex> lock(collector->mu);
    collector->texts.emplace_back(text);
  }
  if (g_options.verbose > 0) PrintTrace(text, nullptr);
}

}  // namespace

const ToolOptions& Options() { return g_options; }

std::vector<std::string> CollectTrace(const std::function<void()>& action) {
  TraceCollector collector;
  CKivara::SetTraceSink(CollectAndPrintTrace, &collector);
  action();
  // The sink holds the address of a local object, so it must be replaced before this function
  // returns. Calls cannot be nested: the inner one would end the collecting of the outer.
  CKivara::SetTraceSink(g_options.verbose > 0 ? PrintTrace : nullptr, nullptr);
  std::lock_guard<std::mutex> lock(collector.mu);
  return std::move(collector.texts);
}

void AddToolOptions(CLI::App& app) {
  app.set_version_flag("--version", std::string("kivara ") + TARNLIB_VERSION);
  app.add_flag("--json", g_options.json, "Print results and errors as JSON (watch: one object a line)");
  app.add_flag_function(
      "-v,--verbose",
      [](std::int64_t count) {
        // The count is the number of times the flag was given, so -vv stores 2.
        g_options.verbose = static_cast<int>(count);
        CKivara::SetTraceSink(count > 0 ? PrintTrace : nullptr, nullptr);
      },
      "Show each request to the device and the answer's status on the standard error, passwords hidden "
      "(-vv: also the library's other trace texts)");
  // The subcommands added from here on hand these options to the main
  // application, wherever they stand on the command line.
  app.fallthrough();
}

void ScanForJson(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    // What follows "--" is an operand, not an option.
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--json") == 0) g_options.json = true;
  }
}

void PrintError(std::string_view text, long code, std::string_view call, std::string_view reason,
                std::string_view message) {
  if (g_options.json) {
    Json error = Json::object();
    error["error"] = JsonText(text);
    error["code"] = code;
    if (!call.empty()) error["call"] = JsonText(call);
    if (!reason.empty()) error["reason"] = JsonText(reason);
    if (!message.empty()) error["message"] = JsonText(message);
    std::cout << DumpJson(error) << "\n" << std::flush;
  } else {
    // The plain form shows the text alone; call, reason and message appear only in the JSON.
    std::cerr << "kivara: " << Printable(text) << "\n";
  }
}

int UsageError(std::string_view text) {
  PrintError(text, kExitUsage, {}, "usage");
  return kExitUsage;
}

int ToolError(std::string_view text) {
  PrintError(text, kExitFailed, {}, "failed");
  return kExitFailed;
}

void PrintVersion() {
  PrintResult({{"kivara", TARNLIB_VERSION}, {"library", CKivara::LibraryVersion()}},
              std::string("kivara ") + TARNLIB_VERSION + " (library " + CKivara::LibraryVersion() + ")\n");
}

void PrintResult(const Json& value, std::string_view text) {
  if (g_options.json) {
    std::cout << DumpJson(value) << "\n" << std::flush;
  } else {
    // No newline is added, so the caller's text brings its own.
    std::cout << text << std::flush;
  }
}

}  // namespace tarn::tool
