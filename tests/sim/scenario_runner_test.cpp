// A scenario running: its steps at their times, its expectations held by a
// matching request within their window and failed otherwise, and what the
// run reports.
#include "sim/scenario_runner.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "sim/expectation_watch.h"
#include "sim/sim_device.h"

namespace tarn::sim {
namespace {

using Clock = std::chrono::steady_clock;

// Splits the target at the first '?', so "/a?B=1" gives path "/a" and query "B=1". Without a '?',
// find returns npos and substr takes the whole target as the path.
ReceivedRequest RequestFor(const std::string& target) {
  ReceivedRequest r;
  r.method = "GET";
  r.target = target;
  const std::size_t q = target.find('?');
  r.path = target.substr(0, q);
  // The guard matters because npos + 1 wraps to 0, and substr(0) would then copy the whole target
  // into the query.
  if (q != std::string::npos) r.query = target.substr(q + 1);
  return r;
}

TEST(ExpectationTest, PathAndEveryGivenQueryValueMustMatch) {
  RequestExpectation e;
  e.path = "/cgi-bin/camctl.cgi";
  // The expected values are in decoded form: "a b&c" has to match a%20b%26c in the target. A
  // nullopt value asks only that the name is present, so NO=4 and a bare NO both match.
  e.query = {{"CH", "2"}, {"CMD", "PRESET"}, {"NO", std::nullopt}, {"T", "a b&c"}};
  const struct {
    const char* target;
    bool matches;
  } cases[] = {
      {"/cgi-bin/camctl.cgi?UID=x&CH=2&CMD=PRESET&NO=4&T=a%20b%26c&TEMP=1", true},
      {"/cgi-bin/camctl.cgi?T=a+b%26c&NO=&CMD=PRESET&CH=2", false},  // '+' is no space in a query here
      {"/cgi-bin/camctl.cgi?CH=2&CMD=PRESET&NO&T=a%20b%26c", true},  // NO present without a value
      {"/cgi-bin/camctl.cgi?CH=3&CMD=PRESET&NO=4&T=a%20b%26c", false},
      {"/cgi-bin/camctl.cgi?CH=2&CMD=PRESETPRG&NO=4&T=a%20b%26c", false},
      {"/cgi-bin/camctl.cgi?CH=2&CMD=PRESET&T=a%20b%26c", false},  // NO missing
      {"/cgi-bin/camctl.cgi?XCH=2&CMD=PRESET&NO=4&T=a%20b%26c", false},
      {"/cgi-bin/camctl.cgix?CH=2&CMD=PRESET&NO=4&T=a%20b%26c", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesExpectation(e, RequestFor(c.target)), c.matches) << c.target;
}

class RunnerTest : public ::testing::Test {
 protected:
  RunnerTest() {
    DeviceConfig config;
    config.family = Family::kCamera;
    camera_ = std::make_unique<SimDevice>(config);
    config.family = Family::kBrisk;
    recorder_ = std::make_unique<SimDevice>(config);
    // The order gives the numbers that the steps use: device 1 is the camera, device 2 the
    // recorder. The console gets raw pointers, so the fixture declares it after both devices and
    // it is destroyed before them.
    console_ = std::make_unique<SimConsole>(std::vector<SimDevice*>{camera_.get(), recorder_.get()});
  }

  // Runs the steps until the last is due and every window has closed (or
  // until `stop_after`), sending `requests` (target, at ms) to the camera.
  bool Run(const char* steps_json, std::vector<std::pair<std::string, int>> requests, int stop_after_ms = -1) {
    const Scenario scenario = ParseScenario(std::string("{\"steps\": [") + steps_json + "]}");
    ScenarioRunner runner(scenario.steps, *console_, [this](const std::string& text) { out_ += text; });
    // The runner and the client thread share this one start, so a step at 0.1 and a request at 150
    // are on the same time scale, 50 ms apart.
    const Clock::time_point start = Clock::now();
    runner.Start(start, [] {});
    // Requests go out on a thread of their own because Get blocks while the loop below has to keep
    // running steps. They are sent one after another, so list them by ascending time; one that is
    // overdue goes out at once.
    std::thread client([&] {
      for (const auto& [target, at] : requests) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(at));
        httplib::Client c("127.0.0.1", camera_->port());
        c.set_basic_auth("admin", "admin");
        EXPECT_TRUE(c.Get(target.c_str())) << target;
      }
    });
    for (;;) {
      const Clock::time_point now = Clock::now();
      // Tested before RunDue, so a step that falls due after the stop time is not run. The default
      // of -1 switches the limit off.
      if (stop_after_ms >= 0 && now >= start + std::chrono::milliseconds(stop_after_ms)) break;
      if (runner.RunDue(now)) break;
      // The clock is read again since the steps just run took time themselves. A negative timeout
      // ends the loop: there is nothing left to wait for.
      const int wait = runner.TimeoutMs(Clock::now());
      if (wait < 0) break;
      // The cap of 20 ms keeps the stop time from being overslept when the next step is far off.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait, 20)));
    }
    // Joined before the result is taken, so every request has been sent by then. The thread also
    // uses locals of this function by reference.
    client.join();
    // Taken before Finish, so it shows the states as the loop left them: an expectation that only
    // Finish reports as failed can still be "pending" here.
    progress_ = runner.Progress();
    return runner.Finish();
  }

  std::unique_ptr<SimDevice> camera_;
  std::unique_ptr<SimDevice> recorder_;
  std::unique_ptr<SimConsole> console_;
  std::string out_;
  std::vector<ScenarioRunner::StepView> progress_;
};

// The window runs from 0.1 s to 1.1 s. The request at 150 ms is inside it but has preset=1; the
// one at 300 ms has preset=2 and holds the expectation.
TEST_F(RunnerTest, AMatchingRequestInTheWindowHoldsTheExpectation) {
  EXPECT_TRUE(Run(R"({"at": 0.1, "do": "alarm 2 raise 3 1"},
                     {"at": 0.1, "expect": {"device": 1, "path": "/cgi-bin/camctrl", "query": {"preset": "2"},
                                            "within": 1}})",
                  {{"/cgi-bin/camctrl?preset=1", 150}, {"/cgi-bin/camctrl?preset=2", 300}}));
  EXPECT_NE(out_.find("scenario 0.1 s: alarm 2 raise 3 1\nalarm raised\n"
                      "scenario 0.1 s: expect 1 /cgi-bin/camctrl preset=2 within 1 s\n"),
            std::string::npos)
      << out_;
  // The text ends at "0." because the decimals depend on when the request really arrives.
  EXPECT_NE(out_.find("expectation of step 2 held: GET /cgi-bin/camctrl?preset=2 at 0."), std::string::npos) << out_;
  EXPECT_NE(out_.find("expectations: 1 held, 0 failed\n"), std::string::npos) << out_;
  ASSERT_EQ(progress_.size(), 2u);
  EXPECT_EQ(progress_[0].state, "done");
  EXPECT_EQ(progress_[0].detail, "alarm raised");
  EXPECT_EQ(progress_[1].state, "held");
  EXPECT_EQ(recorder_->model().State().alarm.source, 3);
}

// Step 1 is open from 0.5 s to 0.8 s, and the requests at 0 and 1000 ms both miss it. Step 2 has
// no "within" and stays open until the stop at 1.3 s, but the request at 1000 ms goes to the
// camera, not to device 2.
TEST_F(RunnerTest, RequestsOutsideTheWindowOrToAnotherDeviceDoNotCount) {
  // Before the window, after it, and the right request to the wrong device.
  EXPECT_FALSE(Run(R"({"at": 0.5, "expect": {"device": 1, "path": "/cgi-bin/camctrl", "within": 0.3}},
                      {"at": 0.5, "expect": {"device": 2, "path": "/cgi-bin/camctrl"}})",
                   {{"/cgi-bin/camctrl?preset=1", 0}, {"/cgi-bin/camctrl?preset=1", 1000}}, 1300));
  EXPECT_NE(out_.find("expectation of step 1 failed: no such request from 0.5 s to 0.8 s "
                      "(expect 1 /cgi-bin/camctrl within 0.3 s)\n"),
            std::string::npos)
      << out_;
  EXPECT_NE(out_.find("expectation of step 2 failed: no such request from 0.5 s until the run ended"),
            std::string::npos)
      << out_;
  EXPECT_NE(out_.find("expectations: 0 held, 2 failed\n"), std::string::npos) << out_;
  EXPECT_EQ(progress_[0].state, "failed");
}

// The quit at 0.05 s ends the loop long before 5 s, so the expectation never opens and still
// counts as failed.
TEST_F(RunnerTest, ARunThatEndsFirstFailsTheExpectationsNotYetDue) {
  EXPECT_FALSE(Run(R"({"at": 0.05, "do": "quit"},
                      {"at": 5, "expect": {"device": 1, "path": "/cgi-bin/getinfo"}})",
                   {}));
  EXPECT_NE(out_.find("expectation of step 2 failed: the run ended before it was due"), std::string::npos) << out_;
  EXPECT_EQ(progress_[1].state, "pending");
}

// The second command is refused, as device 1 is a camera, yet the run holds: a refused command is
// reported but does not fail a run.
TEST_F(RunnerTest, WithoutExpectationsARunHoldsAndPrintsNoSummary) {
  EXPECT_TRUE(Run(R"({"at": 0, "do": "slow 1 10"}, {"at": 0.05, "do": "rec 1 1 on"})", {}));
  EXPECT_NE(out_.find("scenario 0.05 s: rec 1 1 on  (refused)\nrec is for recorders only\n"), std::string::npos)
      << out_;
  EXPECT_EQ(out_.find("expectations:"), std::string::npos) << out_;
  EXPECT_EQ(progress_[1].state, "refused");
}

}  // namespace
}  // namespace tarn::sim
