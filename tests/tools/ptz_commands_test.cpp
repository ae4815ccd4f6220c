// kivara ptz, preset, auto and opstatus, run as a program against simulated
// devices in this process: the simulated camera moves and stops, presets and
// modes reach the device, and what the tool prints.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/ptz_model.h"
#include "sim/sim_device.h"
#include "support/cycle_times.h"
#include "support/kivara_tool.h"
#include "support/sim_session.h"
#include "tools/child_process.h"

namespace tarn::testing {
namespace {

// Runs the kivara tool as a child process against a simulated device living in the test process,
// so both sides can be checked: what the tool printed, and what the device received and how it
// changed. RunOn clears the device's log, runs one command and keeps the log together with the
// result in a ToolRun. To then picks the authenticated requests for one path out of it. The log
// has to be cleared before each run, or requests of an earlier command on the same device would be
// counted again.
constexpr int kRunTimeoutMs = 20000;

struct ToolRun {
  ChildResult result;
  // The pointers that To returns point into this vector, so the ToolRun must outlive them and stay
  // unchanged while they are used.
  std::vector<sim::ReceivedRequest> requests;
};

ToolRun RunOn(sim::SimDevice& device, const char* type, const std::vector<std::string>& words) {
  const std::vector<std::string> args = Command(device, type, words);
  device.ClearRequestLog();
  ToolRun run;
  // The password goes through the environment and comes from the device's own settings, so the two
  // cannot differ.
  run.result = RunChild(kTool, args, kRunTimeoutMs, {"KIVARA_PASSWORD=" + device.connection().password});
  run.requests = device.RequestLog();
  return run;
}

// Keeps the order in which the requests were logged, which lets callers take the last one as the
// stop.
std::vector<const sim::ReceivedRequest*> To(const ToolRun& run, const std::string& path) {
  std::vector<const sim::ReceivedRequest*> out;
  for (const auto& r : run.requests) {
    // A first try without credentials, which HTTP authentication may answer with a challenge, is
    // left out. Otherwise one command could count as two requests.
    if (r.path == path && !r.Header("Authorization").empty()) out.push_back(&r);
  }
  return out;
}

class PtzCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so RunOn is not reached with a null
    // program path.
    if (kTool == nullptr) GTEST_SKIP() << "kivara is not built";
  }
};

TEST_F(PtzCommandTest, PtzMovesTheCameraEvery500msAndStopsIt) {
  sim::SimDevice camera(SimConfig(sim::Family::kCamera, "CM-110"));
  const ToolRun run = RunOn(camera, "camera", {"ptz", "--pan", "40", "--tilt", "-10", "--duration", "1600"});
  ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
  EXPECT_NE(run.result.out.find("channel 1 moved (pan 40, tilt -10"), std::string::npos) << run.result.out;
  const auto sent = To(run, "/cgi-bin/directctrl");
  // Moves at about 0, 500, 1000 and 1500 ms plus the stop make five requests. Four is the lower
  // bound, and being fatal it also guards the front and back calls below.
  ASSERT_GE(sent.size(), 4u);
  std::vector<int64_t> starts;
  // Stops one short of the end because the last request is the stop, which has other values and
  // need not keep the 500 ms rhythm.
  for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
    // 24 is the length of the expected text, so anything after it in the query is ignored. The
    // stop is compared over 20 characters in the same way.
    EXPECT_EQ(sent[i]->query.substr(0, 24), "dpan=40&dtilt=-10&zoom=0") << i;
    starts.push_back(sent[i]->received_ms);
  }
  EXPECT_TRUE(RepeatsEvery(starts, 500));
  EXPECT_EQ(sent.back()->query.substr(0, 20), "dpan=0&dtilt=0&zoom=");
  const sim::PtzChannel ptz = camera.model().State().ptz.channels[1];
  EXPECT_EQ(ptz.speed.pan, 0);
  // 40 units a second from the first request to the stop, which came once
  // the 1.6 s asked for had passed (later on a loaded machine).
  const int64_t moved_ms = sent.back()->received_ms - sent.front()->received_ms;
  EXPECT_GE(moved_ms, 1400);
  // For a stop after 1600 ms this expects 40 * 1.6 = 64. The tolerance of 8 units equals 200 ms of
  // movement at this speed.
  EXPECT_NEAR(ptz.position.pan, 40.0 * static_cast<double>(moved_ms) / 1000, 8);
  // At 10 units a second the tilt passes -10 after one second, and the run lasts at least 1.4 s.
  EXPECT_LT(ptz.position.tilt, -10);
}

TEST_F(PtzCommandTest, PresetAutoAndOpstatusPerFamily) {
  struct Case {
    sim::Family family;
    const char* type;
    std::string model;
    std::vector<std::string> words;
    std::string path;   // the request sent
    std::string query;  // ... with this in its query
    std::string out;
  } cases[] = {
      {sim::Family::kCamera,
       "camera",
       "CM-110",
       {"preset", "set", "4"},
       "/cgi-bin/camposiset",
       "presetset=4",
       "preset 4 stored on channel 1"},
      {sim::Family::kCamera,
       "camera",
       "CM-110",
       {"preset", "delete", "4"},
       "/cgi-bin/camposiset",
       "presetdel=4",
       "deleted preset 4"},
      {sim::Family::kCamera,
       "camera",
       "CM-110",
       {"auto", "patrol", "--patrol", "3"},
       "/cgi-bin/camctrl",
       "atmode=patrol3",
       "operation status 11 (patrol)"},
      {sim::Family::kEncoder,
       "encoder",
       "",
       {"auto", "sort", "--channel", "2"},
       "/cgi-bin/camctrl",
       "atmode=sort&ch=2",
       "operation status 10 (auto sort)"},
      {sim::Family::kBrisk,
       "brisk",
       "",
       {"preset", "set", "65", "--channel", "3"},
       "/cgi-bin/psdctl.cgi",
       "PARAM=00003:903116C",
       "preset 65 stored on channel 3"},
      {sim::Family::kBrisk,
       "brisk",
       "",
       {"auto", "off"},
       "/cgi-bin/camctl.cgi",
       "CMD=AUTOPAN&CTRL=END",
       "automatic mode off"},
      {sim::Family::kCobalt,
       "cobalt",
       "",
       {"preset", "go", "0", "--channel", "2"},
       "/cgi-bin/camctl.cgi",
       "CMD=PRESET&NO=0",
       "went to preset 0"},
      {sim::Family::kFlint,
       "flint",
       "",
       {"auto", "track", "--channel", "4"},
       "/cgi-bin/camctl.cgi",
       "CMD=AUTOTRACK&CTRL=START&CH=4",
       "operation status 1 (auto track)"},
  };
  // Each case gets a new device, so a preset or mode set in one cannot influence the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.words[0] + " " + c.words[1]);
    sim::SimDevice device(SimConfig(c.family, c.model));
    const ToolRun run = RunOn(device, c.type, c.words);
    EXPECT_EQ(run.result.exit_status, 0) << run.result.err;
    EXPECT_NE(run.result.out.find(c.out), std::string::npos) << run.result.out;
    const auto sent = To(run, c.path);
    // Exactly one request may go to the path, so a command sent twice fails. It is fatal because
    // the next line reads the first element.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0]->query.find(c.query), std::string::npos) << sent[0]->query;
  }

  // A refusal is an error exit, and nothing is sent.
  sim::SimDevice camera(SimConfig(sim::Family::kCamera, "CM-104"));
  const ToolRun refused = RunOn(camera, "camera", {"auto", "patrol"});
  EXPECT_EQ(refused.result.exit_status, 1);
  EXPECT_NE(refused.result.err.find("Patrol control is not supported"), std::string::npos) << refused.result.err;
  EXPECT_TRUE(To(refused, "/cgi-bin/camctrl").empty());
  // Uses the same camera as the refused patrol. Status 0, unlike the 11 of a running patrol above,
  // shows that no mode was started.
  const ToolRun status = RunOn(camera, "camera", {"opstatus", "--json"});
  EXPECT_EQ(status.result.exit_status, 0) << status.result.err;
  EXPECT_NE(status.result.out.find("\"status\":0"), std::string::npos) << status.result.out;
}

}  // namespace
}  // namespace tarn::testing
