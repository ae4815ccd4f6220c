/*
 * Drives the steps from the program's loop: Start registers the expectations with the watch,
 * RunDue runs what is due and reports what has settled, TimeoutMs says how long the loop may
 * sleep, and Finish settles the rest. Server threads reach the watch through the observers. next_
 * is the first step not yet run, and progress_ is a copy of the run's state behind its own mutex
 * for other threads.
 */
#include "sim/scenario_runner.h"

#include <algorithm>
#include <cstdio>

namespace tarn::sim {
namespace {

std::string Seconds(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", ms / 1000.0);
  return text;
}

}  // namespace

ScenarioRunner::ScenarioRunner(std::vector<ScenarioStep> steps, SimConsole& console, Print print)
    : steps_(std::move(steps)), console_(console), print_(std::move(print)) {
  for (const ScenarioStep& step : steps_) {
    // One entry for each step in the same order, so a step's index also finds its progress.
    progress_.push_back({step.at.count() / 1000.0, step.Text(), "pending", ""});
  }
}

int64_t ScenarioRunner::Ms(Clock::time_point t) const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

void ScenarioRunner::Start(Clock::time_point start, std::function<void()> wake) {
  start_ = start;
  watch_->SetOnHeld(std::move(wake));
  std::vector<SimDevice*> observed;
  for (const ScenarioStep& step : steps_) {
    if (!step.expect) {
      // The placeholder keeps watch_of_step_ in line with steps_, which Report needs to get from a
      // watch number back to a step.
      watch_of_step_.push_back(-1);
      continue;
    }
    SimDevice* device = console_.FindDevice(step.expect->device);
    // Expectations are added now, not when their step comes up, each with the time it counts from.
    watch_of_step_.push_back(watch_->Add(*step.expect, device, Ms(start_ + step.at)));
    // One observer serves all expectations of a device, so a second one would pass each request to
    // the watch twice.
    if (device == nullptr || std::find(observed.begin(), observed.end(), device) != observed.end()) continue;
    observed.push_back(device);
    // The watch is shared with the observer, which the device keeps.
    std::shared_ptr<ExpectationWatch> watch = watch_;
    device->AddRequestObserver([watch, device](const ReceivedRequest& request) { watch->Observe(device, request); });
  }
}

bool ScenarioRunner::RunDue(Clock::time_point now) {
  bool quit = false;
  // A "quit" step is still counted as run, but the steps after it are not started, even when they
  // are due at the same time.
  for (; !quit && next_ < steps_.size() && now >= start_ + steps_[next_].at; ++next_) {
    const ScenarioStep& step = steps_[next_];
    std::string text = "scenario " + Seconds(step.at.count()) + " s: " + step.Text();
    if (step.expect) {
      print_(text + "\n");
      std::lock_guard<std::mutex> lock(progress_mu_);
      if (progress_[next_].state == "pending") progress_[next_].state = "watching";
      continue;
    }
    const SimConsole::Reply reply = console_.Execute(step.command);
    print_(text + (reply.ok ? "\n" : "  (refused)\n") + reply.text);
    {
      std::lock_guard<std::mutex> lock(progress_mu_);
      progress_[next_].state = reply.ok ? "done" : "refused";
      progress_[next_].detail = reply.text.substr(0, reply.text.find('\n'));
    }
    quit = reply.quit;
  }
  // Settling comes after the loop, so next_ is already past the steps due by now when Report looks
  // at it.
  Report(watch_->Settle(Ms(now), false));
  return quit;
}

int ScenarioRunner::TimeoutMs(Clock::time_point now) const {
  int64_t due = -1;
  if (next_ < steps_.size()) due = Ms(start_ + steps_[next_].at);
  const int64_t deadline = watch_->NextDeadline();
  // A window is judged once it has closed, just after its last millisecond.
  if (deadline >= 0) due = due < 0 ? deadline + 1 : std::min(due, deadline + 1);
  if (due < 0) return -1;
  // An overdue time gives 0, and the cap of one day keeps the value within an int.
  return static_cast<int>(std::clamp<int64_t>(due - Ms(now), 0, 24 * 3600 * 1000));
}

void ScenarioRunner::Report(const std::vector<int>& settled) {
  for (int number : settled) {
    const ExpectationWatch::Entry e = watch_->Get(number);
    const std::size_t step = static_cast<std::size_t>(std::find(watch_of_step_.begin(), watch_of_step_.end(), number) -
                                                      watch_of_step_.begin());
    const std::string which = "expectation of step " + std::to_string(step + 1);
    std::string detail;
    if (e.state == ExpectationWatch::State::kHeld) {
      ++held_;
      detail = e.matched + " at " + Seconds(e.matched_ms - Ms(start_)) + " s";
      print_(which + " held: " + detail + "\n");
    } else {
      ++failed_;
      // Only possible when the run stops early, as after a "quit": the step was never reached.
      if (step >= next_) {
        detail = "the run ended before it was due";
      } else {
        detail = "no such request from " + Seconds(e.from_ms - Ms(start_)) + " s " +
                 (e.expect.within ? "to " + Seconds(e.until_ms - Ms(start_)) + " s" : "until the run ended");
      }
      print_(which + " failed: " + detail + " (" + e.expect.Describe() + ")\n");
    }
    // Locked only after printing, so the Print callback never runs with progress_mu_ held.
    std::lock_guard<std::mutex> lock(progress_mu_);
    progress_[step].state = e.state == ExpectationWatch::State::kHeld ? "held" : "failed";
    progress_[step].detail = detail;
  }
}

bool ScenarioRunner::Finish() {
  // Must come before the summary, since Report updates the two counts.
  Report(watch_->Settle(Ms(Clock::now()), true));
  if (watch_->size() > 0) {
    print_("expectations: " + std::to_string(held_) + " held, " + std::to_string(failed_) + " failed\n");
  }
  return failed_ == 0;
}

std::vector<ScenarioRunner::StepView> ScenarioRunner::Progress() const {
  std::lock_guard<std::mutex> lock(progress_mu_);
  return progress_;
}

}  // namespace tarn::sim
