// Runs a scenario's steps at their times through the console, watches its
// expectations, and tells what happens: each step as it runs, each
// expectation as it holds or fails, and a summary at the end.
//
// Thread-safety: Start, RunDue, TimeoutMs and Finish on one thread (the
// program's loop); Progress from any thread.
#ifndef TARN_SIM_SCENARIO_RUNNER_H_
#define TARN_SIM_SCENARIO_RUNNER_H_

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/expectation_watch.h"
#include "sim/scenario.h"
#include "sim/sim_console.h"

namespace tarn::sim {

class ScenarioRunner {
 public:
  using Clock = std::chrono::steady_clock;
  // One piece of output, ending in a line feed.
  using Print = std::function<void(const std::string&)>;

  // The steps are checked already (CheckScenario): every expectation names
  // a device of the console.
  ScenarioRunner(std::vector<ScenarioStep> steps, SimConsole& console, Print print);

  // The run begins: the expectations start watching their devices. wake is
  // called, from a server thread, when an expectation has held, so that
  // the loop reports it soon.
  void Start(Clock::time_point start, std::function<void()> wake);
  // Runs the steps that are due and reports the expectations settled by
  // now; true when a step was "quit".
  bool RunDue(Clock::time_point now);
  // Milliseconds until a step or the end of a window is next due; -1: none.
  int TimeoutMs(Clock::time_point now) const;
  // Whether steps remain to run, or expectations wait for the end of their
  // window.
  bool Busy() const { return next_ < steps_.size() || watch_->NextDeadline() >= 0; }
  // The run has ended: what still watches fails. Prints the summary when
  // the scenario has expectations; true when every one held.
  bool Finish();

  struct StepView {
    double at = 0;       // seconds
    std::string text;    // the command or the expectation
    std::string state;   // "pending", "done", "refused", "watching", "held", "failed"
    std::string detail;  // the console's reply, or what the expectation saw
  };
  std::vector<StepView> Progress() const;

 private:
  int64_t Ms(Clock::time_point t) const;
  void Report(const std::vector<int>& settled);

  std::vector<ScenarioStep> steps_;
  SimConsole& console_;
  Print print_;
  Clock::time_point start_{};
  std::size_t next_ = 0;
  std::shared_ptr<ExpectationWatch> watch_ = std::make_shared<ExpectationWatch>();
  std::vector<int> watch_of_step_;  // the watch's number of an expectation step, else -1
  int held_ = 0;
  int failed_ = 0;

  mutable std::mutex progress_mu_;
  std::vector<StepView> progress_;
};

}  // namespace tarn::sim

#endif  // TARN_SIM_SCENARIO_RUNNER_H_
