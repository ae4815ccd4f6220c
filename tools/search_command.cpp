// kivara search [--vmd]: runs a recorded-event or motion search on the
// device, shows a progress line while the device searches and a table (or
// JSON) of what it found. Ctrl-C cancels the search through SearchCancel.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>

#include "kivara/kivara_values.h"
#include "tools/commands.h"
#include "tools/date_time_text.h"
#include "tools/device_connection.h"
#include "tools/failure.h"
#include "tools/option_values.h"
#include "tools/options.h"
#include "tools/search_request.h"
#include "tools/search_results_view.h"
#include "tools/stop_signal.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

constexpr int kProgressStepMs = 500;

// The completion of the search and the error the library notified for it.
class SearchWaiter : public IAppDeviceCB, public IKivaraListener {
 public:
  explicit SearchWaiter(long function) : function_(function) {}
  long OnSearchEx(long count) override {
    std::lock_guard<std::mutex> lock(mu_);
    done_ = true;
    count_ = count;
    cv_.notify_all();
    // The progress loop learns of it at once.
    StopSignal::Wake();
    return 0;
  }
  long OnError(long code, const char* text) override {
    // Only the search's own errors: the function part of the number.
    if (kivara::error_function(code) != function_) return 0;
    std::lock_guard<std::mutex> lock(mu_);
    if (error_code_ == 0) {
      error_code_ = code;
      error_text_ = text != nullptr ? std::string(text) : std::string();
    }
    return 0;
  }
  bool Done() {
    std::lock_guard<std::mutex> lock(mu_);
    return done_;
  }
  void WaitDone() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return done_; });
  }
  long count() {
    std::lock_guard<std::mutex> lock(mu_);
    return count_;
  }
  long error_code() {
    std::lock_guard<std::mutex> lock(mu_);
    return error_code_;
  }
  std::string error_text() {
    std::lock_guard<std::mutex> lock(mu_);
    return error_text_;
  }

 private:
  const long function_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  long count_ = 0;
  long error_code_ = 0;
  std::string error_text_;
};

int RunSearch(const ConnectionOptions& options, const SearchRequest& request) {
  NetworkParams params;
  if (const std::string problem = params.Resolve(options); !problem.empty()) return UsageError(problem);
  std::string problem;
  if (problem = CheckDateTime(request.from); !problem.empty()) return UsageError("--from " + problem);
  if (problem = CheckDateTime(request.to); !problem.empty()) return UsageError("--to " + problem);
  const std::string selection = ChannelSelection(request.channels, &problem);
  if (!problem.empty()) return UsageError(problem);
  KivaraSearchCtlInfo event{};
  KivaraVMDSearchCtlInfo vmd{};
  problem = request.vmd ? FillVmdSearch(request, selection, &vmd)
                        : FillEventSearch(request, params.param().DeviceType, selection, &event);
  if (!problem.empty()) return UsageError(problem);

  // Installed before any library thread starts (see StopSignal).
  StopSignal stop;
  if (!stop.Install()) return ToolError("cannot install the signal handlers");
  // Outlives the connection: the library may still be calling it until the
  // session has ended.
  SearchWaiter waiter(request.vmd ? kivara::error_function_id::kVMDSearchOperationEx
                                  : kivara::error_function_id::kSearchOperationEx);
  DeviceConnection connection;
  if (const int opened = connection.Open(params.param(), std::cerr); opened != kExitOk) return opened;
  CKivara& device = connection.device();
  device.SetOnErrorListener(&waiter);
  CKivaraSearchResultEx result;
  const auto begin = std::chrono::steady_clock::now();
  const long started = request.vmd ? device.VMDSearchOperationEx(vmd, 1, &waiter, &result)
                                   : device.SearchOperationEx(event, 1, &waiter, &result);
  if (started != 0) {
    device.SetOnErrorListener(nullptr);
    return ReportFailure(device, request.vmd ? "VMDSearchOperationEx" : "SearchOperationEx", std::cerr);
  }
  // The progress line: rewritten in place on a terminal, once otherwise.
  const bool progress = !Options().json;
  const bool terminal = isatty(STDERR_FILENO) == 1;
  if (progress && !terminal) std::cerr << "searching (Ctrl-C cancels)\n";
  bool cancelled = false;
  while (!waiter.Done()) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (progress && terminal) {
      std::fprintf(stderr, "\rsearching (Ctrl-C cancels): %.0f s ", elapsed);
      std::fflush(stderr);
    }
    if (stop.Wait(kProgressStepMs) != 0) {
      if (progress) std::cerr << (terminal ? "\r" : "") << "cancelling the search...        \n";
      // Returns once the search has ended (within the time-out); its
      // completion follows.
      device.SearchCancel();
      cancelled = true;
      break;
    }
  }
  waiter.WaitDone();
  if (progress && terminal) std::cerr << "\r                                   \r";
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  device.SetOnErrorListener(nullptr);
  if (waiter.error_code() != 0 && !cancelled) {
    const int failed = ReportError(LibraryError{waiter.error_code(), waiter.error_text()},
                                   request.vmd ? "VMDSearchOperationEx" : "SearchOperationEx", std::cerr);
    // What came before the failure is shown too.
    if (!Options().json && result.GetListCount() > 0) PrintSearchResults(result, request.vmd, cancelled, seconds);
    return failed;
  }
  // A cancelled search shows what it found before the cancel, says so in
  // its summary, and the command ends as interrupted.
  PrintSearchResults(result, request.vmd, cancelled, seconds);
  const int closed = connection.Close(std::cerr);
  return cancelled ? kExitCancelled : closed;
}

}  // namespace

void AddSearchCommand(CLI::App& app, int* status) {
  auto options = std::make_shared<ConnectionOptions>();
  auto request = std::make_shared<SearchRequest>();
  CLI::App* search = app.add_subcommand(
      "search", "Search the recordings of a recorder for events, or with --vmd for motion; Ctrl-C cancels");
  AddConnectionOptions(*search, *options);
  search->add_option("--from", request->from, "Start of the span, \"YYYY/MM/DD hh:mm:ss\"")->capture_default_str();
  search->add_option("--to", request->to, "End of the span, \"YYYY/MM/DD hh:mm:ss\"")->capture_default_str();
  search->add_option("--channels", request->channels, "Channels: all, or e.g. 1,3,5-8 (--vmd: exactly one)")
      ->capture_default_str();
  std::string kinds_help = "Event kinds, comma-separated (default: every kind of the family):";
  for (const std::string& name : SearchKindNames()) kinds_help += " " + name;
  WithValues(search->add_option("--kinds", request->kinds, kinds_help)->delimiter(','), SearchKindNames(), false);
  search->add_flag("--vmd", request->vmd, "Search for motion in areas of one channel instead");
  search->add_option("--area", request->areas,
                     "--vmd: an area x1,y1,x2,y2[,sensitivity 0-3] on the grid; up to four (default: the whole "
                     "picture)");
  search->add_option("--grid", request->grid, "--vmd: the grid the areas are given on, WxH")->capture_default_str();
  search->add_option("--mask", request->mask, "--vmd: mask setting 0 to 3")->capture_default_str();
  search->callback([options, request, status] { *status = RunSearch(*options, *request); });
}

}  // namespace tarn::tool
