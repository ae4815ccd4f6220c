// Camera positioning and settings against the stateful simulated devices:
// what the library sets is what the device then reports.
#include <gtest/gtest.h>

#include <string>

#include "kivara/kivara.h"
#include "sim/sim_console.h"
#include "sim/sim_device.h"
#include "support/kivara_test_util.h"

namespace tarn::testing {
namespace {

struct SimSession {
  SimSession(sim::Family family, const char* model)
      : device([&] {
          sim::DeviceConfig config;
          config.family = family;
          config.model_text = model;
          return config;
        }()) {
    KivaraNetworkParam p = DefaultParams(static_cast<long>(family), device.port());
    p.UserName = "admin";
    p.Password = "admin";
    kivara.SetParameter(p);
    ok = kivara.Login() == 0;
  }
  sim::SimDevice device;
  CKivara kivara;
  bool ok = false;
};

TEST(CameraSetupSimTest, PositionSetIsPositionRead) {
  SimSession s(sim::Family::kCamera, "CM-104");
  ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
  ASSERT_EQ(s.kivara.SetCamPosition({1, 3599, -120, 100, 2000}), 0) << LastErrorOf(s.kivara).text;
  KivaraCamPosInfo pos{1, 0, 0, 0, 0};
  ASSERT_EQ(s.kivara.GetCamPosition(&pos), 0) << LastErrorOf(s.kivara).text;
  EXPECT_EQ(pos.lPan, 3500);  // the model's limit
  EXPECT_EQ(pos.lTilt, -120);
  EXPECT_EQ(pos.lZoom, 100);
  EXPECT_EQ(pos.lFocus, 2000);

  // The console moves the camera; the library reads the new position.
  sim::SimConsole console({&s.device});
  ASSERT_TRUE(console.Execute("pos 1 10 -20 30 40").ok);
  ASSERT_EQ(s.kivara.GetCamPosition(&pos), 0);
  EXPECT_EQ(pos.lPan, 10);
  EXPECT_EQ(pos.lTilt, -20);
  EXPECT_EQ(pos.lZoom, 30);
  EXPECT_EQ(pos.lFocus, 40);
}

TEST(CameraSetupSimTest, AuxOutputSetIsStatusRead) {
  for (sim::Family family : {sim::Family::kCamera, sim::Family::kEncoder}) {
    SimSession s(family, family == sim::Family::kCamera ? "CM-104" : "EN-202");
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    long status = -1;
    ASSERT_EQ(s.kivara.GetCamAuxStatus(1, 0, &status), 0) << LastErrorOf(s.kivara).text;
    EXPECT_EQ(status, 0);  // close until switched
    ASSERT_EQ(s.kivara.CamAuxControl({1, 0, 1}), 0) << LastErrorOf(s.kivara).text;
    ASSERT_EQ(s.kivara.GetCamAuxStatus(1, 0, &status), 0);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(s.kivara.CamAuxControl({1, 0, 0}), 0);
    ASSERT_EQ(s.kivara.GetCamAuxStatus(1, 0, &status), 0);
    EXPECT_EQ(status, 0);

    sim::SimConsole console({&s.device});
    ASSERT_TRUE(console.Execute("aux 1 text off").ok);
    ASSERT_EQ(s.kivara.GetCamAuxStatus(1, 0, &status), 0);
    EXPECT_EQ(status, 2);
    ASSERT_TRUE(console.Execute("aux 1 text Close").ok);
    ASSERT_EQ(s.kivara.GetCamAuxStatus(1, 0, &status), 0);
    EXPECT_EQ(status, 3);
  }
}

TEST(CameraSetupSimTest, CenteringCommandsReachTheDevice) {
  struct Case {
    sim::Family family;
    const char* model;
    KivaraCamCenterInfo info;
    std::string last_move;  // as the device's state then reads
  } cases[] = {
      {sim::Family::kCamera, "CM-108", {1, 640, 0, 640, 480}, "point 639,0"},
      {sim::Family::kCamera, "CM-104", {1, 0, 480, 640, 480}, "steps -5,4"},
      {sim::Family::kEncoder, "EN-201", {4, 320, 240, 640, 480}, "point 320,240 on channel 4"},
      {sim::Family::kCobalt, "CBT-6407", {2, 0, 0, 640, 480}, "grid 32,32 on channel 2"},
      // A timed sequence ends with its stop command.
      {sim::Family::kBrisk, "BRK-1650", {3, 320, 0, 640, 480}, "stop on channel 3"},
      {sim::Family::kFlint, "FLT-1610", {1, 640, 240, 640, 480}, "stop on channel 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    SimSession s(c.family, c.model);
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    ASSERT_EQ(s.kivara.CamCentering(c.info), 0) << LastErrorOf(s.kivara).text;
    EXPECT_EQ(s.device.model().State().camera_setup.last_move, c.last_move);
  }
}

}  // namespace
}  // namespace tarn::testing
