// The narration of `kivara demo`: headed sections, what is sent and what
// comes back, and a tally of the steps that did not behave as expected.
#ifndef TARN_TOOLS_DEMO_SCRIPT_H_
#define TARN_TOOLS_DEMO_SCRIPT_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "kivara/kivara.h"
#include "sim/sim_device.h"
#include "tools/line_writer.h"

namespace tarn::tool {

class DemoScript {
 public:
  explicit DemoScript(LineWriter& out) : out_(out) {}

  void Section(const std::string& title);
  void Say(const std::string& text);
  // Prints "ok" or "FAILED" before what; counts the failures.
  bool Check(bool ok, const std::string& what);
  // Prints "call -> result" and, for -1, the last error's code and text.
  long Result(CKivara& device, const std::string& call, long result);
  // Expects a failure with the given detail (e.g. 603) and says so.
  bool ExpectError(CKivara& device, const std::string& call, long result, long detail);

  // The requests a simulated device received from position `from` of its log
  // whose path is one of paths (all when empty), leaving out the first,
  // unauthenticated attempts that the device answers with a challenge.
  void ShowRequests(const sim::SimDevice& device, std::size_t from, const std::vector<std::string>& paths = {});

  int failures() const { return failures_; }
  // Every check so far: whether it behaved as expected, and what it was.
  const std::vector<std::pair<bool, std::string>>& checks() const { return checks_; }
  LineWriter& out() { return out_; }

 private:
  LineWriter& out_;
  int failures_ = 0;
  std::vector<std::pair<bool, std::string>> checks_;
};

// The size of a device's request log, to show what arrives after it.
std::size_t LogMark(const sim::SimDevice& device);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_DEMO_SCRIPT_H_
