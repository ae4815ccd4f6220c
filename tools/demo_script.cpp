/*
 * Writes the demo's narration and keeps its tally. Failures are counted in Check alone, which
 * ExpectError also goes through, so an error that is only shown by Result does not count. Requests
 * are shown by taking the log size with LogMark before a call and printing what lies beyond it
 * afterwards.
 */
#include "tools/demo_script.h"

#include <algorithm>

#include "tools/device_text.h"
#include "tools/failure.h"

namespace tarn::tool {

void DemoScript::Section(const std::string& title) { out_.Write("\n== " + title + " ==\n"); }

void DemoScript::Say(const std::string& text) { out_.Write("  " + text + "\n"); }

bool DemoScript::Check(bool ok, const std::string& what) {
  out_.Write(std::string(ok ? "  ok      " : "  FAILED  ") + what + "\n");
  if (!ok) ++failures_;
  checks_.emplace_back(ok, what);
  return ok;
}

// The error is read from the device only now, after the call was made, so no other call on that
// device should come between the two.
long DemoScript::Result(CKivara& device, const std::string& call, long result) {
  std::string line = "  " + call + " -> " + std::to_string(result) + "\n";
  if (result != 0) {
    const LibraryError error = LastErrorOf(device);
    line += "     GetLastError: code " + std::to_string(error.code) + ", \"" + Printable(error.text) + "\"\n";
  }
  out_.Write(line);
  return result;
}

bool DemoScript::ExpectError(CKivara& device, const std::string& call, long result, long detail) {
  Result(device, call, result);
  const LibraryError error = LastErrorOf(device);
  // A success fails this check, and so does a refusal for another reason: the result must be -1
  // and the detail must match.
  return Check(result == -1 && error.detail() == detail,
               "refused with error " + std::to_string(detail) + " (the last three digits of the code)");
}

void DemoScript::ShowRequests(const sim::SimDevice& device, std::size_t from, const std::vector<std::string>& paths) {
  const std::vector<sim::ReceivedRequest> log = device.RequestLog();
  std::string text;
  // A mark equal to the log's size leaves nothing to visit, and the text then reads "(no
  // request)".
  for (std::size_t i = from; i < log.size(); ++i) {
    if (!paths.empty() && std::find(paths.begin(), paths.end(), log[i].path) == paths.end()) continue;
    // The HTTP client first asks without credentials and repeats the request
    // with them after the device's 401 challenge; only the repeat counts.
    if (log[i].Header("Authorization").empty()) continue;
    text += "     " + log[i].method + " " + Printable(log[i].target) + "\n";
  }
  out_.Write(text.empty() ? "     (no request)\n" : text);
}

std::size_t LogMark(const sim::SimDevice& device) { return device.RequestLog().size(); }

}  // namespace tarn::tool
