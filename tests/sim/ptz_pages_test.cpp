// The simulated devices' pan, tilt, zoom and focus state, driven through the
// library: continuous commands move a channel (speed x time) and a stop
// halts it; presets are stored, recalled and deleted, automatic modes set;
// a Cobalt recorder deletes presets through its forwarded camera ports.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kivara/kivara.h"
#include "sim/ptz_model.h"
#include "sim/sim_console.h"
#include "sim/sim_device.h"
#include "support/sim_session.h"

namespace tarn::sim {
namespace {

struct Session : testing::SimSession {
  using SimSession::SimSession;
  PtzChannel Ptz(int channel) { return device.model().State().ptz.channels[channel]; }
  PtzAxes Where(int channel) { return PositionAt(Ptz(channel), PtzNowMs()); }
};

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(PtzPagesTest, ContinuousCommandsMoveAndAStopHalts) {
  struct Case {
    Family family;
    long channel;
  } cases[] = {
      {Family::kCamera, 1}, {Family::kEncoder, 3}, {Family::kBrisk, 2}, {Family::kCobalt, 2}, {Family::kFlint, 5}};
  // The families at once, each on a device of its own.
  auto run = [](const Case& c) {
    SCOPED_TRACE(FamilyName(c.family));
    Session s(c.family);
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.kivara.CamControl({c.channel, 64, -32, 0, 0, 0}), 0);
    SleepMs(1100);
    const PtzChannel moving = s.Ptz(c.channel);
    EXPECT_GT(moving.speed.pan, 0);
    EXPECT_LT(moving.speed.tilt, 0);
    const PtzAxes there = s.Where(c.channel);
    EXPECT_GT(there.pan, 0);
    EXPECT_LT(there.tilt, 0);
    ASSERT_EQ(s.kivara.CamControl({c.channel, 0, 0, 0, 0, 0}), 0);
    SleepMs(100);
    const PtzAxes stopped = s.Where(c.channel);
    EXPECT_EQ(s.Ptz(c.channel).speed.pan, 0);
    SleepMs(300);
    EXPECT_EQ(s.Where(c.channel).pan, stopped.pan);  // halted
    EXPECT_GE(stopped.pan, there.pan);
    // Families that repeat their commands sent more than one.
    if (c.family != Family::kBrisk) {
      EXPECT_GE(s.Ptz(c.channel).commands, 3);
    }
    // Only the channel addressed moved.
    const int other = c.channel == 1 ? 2 : 1;
    if (other <= s.device.model().identity().channel_count) {
      EXPECT_EQ(s.Ptz(other).commands, 0);
    }
  };
  std::vector<std::thread> threads;
  for (const Case& c : cases) threads.emplace_back(run, std::cref(c));
  for (auto& t : threads) t.join();
}

TEST(PtzPagesTest, PresetsAndAutomaticModes) {
  struct Case {
    Family family;
    std::string model;
    long channel;
    bool can_delete;
  } cases[] = {
      {Family::kCamera, "CM-110", 1, true}, {Family::kEncoder, "EN-203", 2, false},
      {Family::kBrisk, "", 3, false},  // programmed through the control address
      {Family::kCobalt, "", 4, false},      {Family::kFlint, "", 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FamilyName(c.family));
    Session s(c.family, c.model);
    ASSERT_TRUE(s.ok);
    const int ch = static_cast<int>(c.channel);
    s.device.model().ChangePtz(ch, [](PtzChannel& p) { p.position = PtzAxes{100, 20, 30, 40}; });
    ASSERT_EQ(s.kivara.CamOperation({c.channel, 4, 7}, 0, nullptr), 0);
    ASSERT_EQ(s.Ptz(ch).presets.count(7), 1u);
    s.device.model().ChangePtz(ch, [](PtzChannel& p) { p.position = PtzAxes{-5, -5, 0, 0}; });

    ASSERT_EQ(s.kivara.CamOperation({c.channel, 2, 0}, 0, nullptr), 0);
    EXPECT_EQ(s.Ptz(ch).mode, "auto pan");
    ASSERT_EQ(s.kivara.CamOperation({c.channel, 5, 7}, 0, nullptr), 0);  // ends the auto pan first
    EXPECT_EQ(s.Ptz(ch).mode, "off");
    EXPECT_EQ(s.Where(ch).pan, 100);
    EXPECT_EQ(s.Where(ch).focus, 40);
    long status = -1;
    ASSERT_EQ(s.kivara.GetCamOperationStatus(c.channel, &status), 0);
    EXPECT_EQ(status, 0);

    ASSERT_EQ(s.kivara.CamOperation({c.channel, 9, 0}, 0, nullptr), 0);
    EXPECT_EQ(s.Ptz(ch).mode, c.family == Family::kBrisk ? "auto pan" : "preset sequence");
    ASSERT_EQ(s.kivara.CamOperation({c.channel, 0, 0}, 0, nullptr), 0);
    EXPECT_EQ(s.Ptz(ch).mode, "off");
    ASSERT_EQ(s.kivara.CamOperation({c.channel, 3, 0}, 0, nullptr), 0);
    EXPECT_EQ(s.Ptz(ch).auto_focus_runs, 1);

    if (c.can_delete) {
      ASSERT_EQ(s.kivara.CamOperation({c.channel, 6, 7}, 0, nullptr), 0);
      EXPECT_EQ(s.Ptz(ch).presets.count(7), 0u);
    }
  }
}

// Preset delete through the recorder: the port-forwarding page names the
// camera's forwarded port, which the delete then goes to.
TEST(PtzPagesTest, CobaltPresetDeleteThroughTheForwardedPort) {
  // A recorder model outside the model table may delete presets.
  Session s(Family::kCobalt, "CBT-9000");
  ASSERT_TRUE(s.ok) << "login";
  s.device.model().ChangePtz(2, [](PtzChannel& p) { p.presets[5] = PtzAxes{1, 2, 3, 4}; });
  ASSERT_EQ(s.kivara.CamOperation({2, 6, 5}, 0, nullptr), 0);
  EXPECT_EQ(s.Ptz(2).presets.count(5), 0u);

  s.device.model().ChangePtz(2, [](PtzChannel& p) { p.presets[5] = PtzAxes{1, 2, 3, 4}; });
  ASSERT_TRUE(s.device.model().SetPortForwarding(false));
  EXPECT_EQ(s.kivara.CamOperation({2, 6, 5}, 0, nullptr), -1);
  long code = 0;
  s.kivara.GetLastError(&code, nullptr, 0);
  EXPECT_EQ(code, -32216620);
  EXPECT_EQ(s.Ptz(2).presets.count(5), 1u);

  // Channels beyond the forwarded cameras have no port: nothing is sent.
  ASSERT_TRUE(s.device.model().SetPortForwarding(true));
  EXPECT_EQ(s.kivara.CamOperation({9, 6, 5}, 0, nullptr), -1);
}

TEST(PtzConsoleTest, ShowsAndChangesTheState) {
  SimDevice cobalt(testing::SimConfig(Family::kCobalt, ""));
  SimDevice camera(testing::SimConfig(Family::kCamera, ""));
  SimConsole console({&cobalt, &camera});
  EXPECT_TRUE(console.Execute("ptz 1 3 at 10 -20 30 40").ok);
  EXPECT_TRUE(console.Execute("ptz 1 3 preset 12").ok);
  EXPECT_TRUE(console.Execute("ptz 1 3 mode patrol2").ok);
  const PtzChannel c = cobalt.model().State().ptz.channels[3];
  EXPECT_EQ(c.position.pan, 10);
  EXPECT_EQ(c.presets.count(12), 1u);
  EXPECT_EQ(c.mode, "patrol 2");
  const std::string shown = console.Execute("ptz 1 3").text;
  EXPECT_NE(shown.find("ptz 3: pan 10, tilt -20, zoom 30, focus 40; still; mode patrol 2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("presets: 12"), std::string::npos) << shown;
  EXPECT_TRUE(console.Execute("ptz 1 3 preset 12 delete").ok);
  EXPECT_EQ(cobalt.model().State().ptz.channels[3].presets.count(12), 0u);
  EXPECT_TRUE(console.Execute("portfw cobalt off").ok);
  EXPECT_FALSE(cobalt.model().State().ptz.port_forwarding);
  EXPECT_NE(console.Execute("state 1").text.find("port forwarding: off; 1="), std::string::npos);
  for (const char* refused : {"portfw 2 on", "ptz 1 17", "ptz 2 2 stop", "ptz 1 3 mode spin", "ptz 1 3 preset 0",
                              "ptz 1 3 at 1 2 3", "portfw 1 maybe"}) {
    EXPECT_FALSE(console.Execute(refused).ok) << refused;
  }
}

}  // namespace
}  // namespace tarn::sim
