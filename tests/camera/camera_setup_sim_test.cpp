// Camera positioning and settings against the stateful simulated devices:
// what the library sets is what the device then reports.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kivara/kivara.h"
#include "sim/sim_console.h"
#include "sim/sim_device.h"
#include "support/kivara_test_util.h"
#include "support/sim_session.h"

namespace tarn::testing {
namespace {

// Checks both directions: a position written through the library is read back from the device,
// then a move made on the device side has to show in the next read.
TEST(CameraSetupSimTest, PositionSetIsPositionRead) {
  SimSession s(sim::Family::kCamera, "CM-104");
  ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
  // Pan 3599 is beyond the model's limit, yet the call returns 0 and the read below gives 3500, so
  // a caller learns of the clamping only by reading back.
  ASSERT_EQ(s.kivara.SetCamPosition({1, 3599, -120, 100, 2000}), 0) << LastErrorOf(s.kivara).text;
  // The leading 1 is the channel to read and must be set before the call; the zeros differ from
  // all four expected values, so a read that filled nothing in would fail.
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
    // Starts at a value no check expects, so the 0 below must have been written by the call.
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
    // Changing the text on the device moves the status to 2 for "off" and 3 for "Close", values
    // the switch calls above did not give.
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
    // Shows how each family converts the point. On the CM-104, x 0 lies 320 columns left of
    // centre, five 64-column bands, and y 480 lies 240 rows below it, four 60-row bands: "steps
    // -5,4". The CM-108 takes a point inside the frame, so x 640 becomes 639. The Cobalt grid
    // counts from the far side, so 0,0 is cell 32,32.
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
    // A new device for each case, so last_move cannot be left over from the case before.
    SimSession s(c.family, c.model);
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    ASSERT_EQ(s.kivara.CamCentering(c.info), 0) << LastErrorOf(s.kivara).text;
    // Read without waiting, because CamCentering returns only after its last request. For the two
    // timed recorders this proves the final stop, not the direction moved.
    EXPECT_EQ(s.device.model().State().camera_setup.last_move, c.last_move);
  }
}

TEST(CameraSetupSimTest, CameraSettingsAndTimeZone) {
  SimSession s(sim::Family::kCamera, "CM-104");
  ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
  // Month 13 is accepted and carried over: 2010/13/01 ends up on the device as 2011/01/01. The
  // second argument is the summer-time flag read back below.
  ASSERT_EQ(s.kivara.SetCameraTime("2010/13/01 12:30:05", 1), 0) << LastErrorOf(s.kivara).text;
  ASSERT_EQ(s.kivara.SetMultiAutoStMode(1, 1, 3, 2), 0) << LastErrorOf(s.kivara).text;
  ASSERT_EQ(s.kivara.CameraLEDControl(13), 0) << LastErrorOf(s.kivara).text;
  // Space, slash, ampersand and equals sign are special in a URL, so the comparison below shows
  // that they reach the device unaltered.
  ASSERT_EQ(s.kivara.SetPersonalID("Ann B/&x=1"), 0) << LastErrorOf(s.kivara).text;
  const sim::DeviceState state = s.device.model().State();
  // Has to stop the test on failure, since the next line dereferences the optional.
  ASSERT_TRUE(state.camera_setup.clock.has_value());
  const sim::SimClock& c = *state.camera_setup.clock;
  EXPECT_EQ(std::vector<int>({c.year, c.month, c.day, c.hour, c.minute, c.second}),
            std::vector<int>({2011, 1, 1, 12, 30, 5}));
  EXPECT_EQ(state.camera_setup.multicast, (std::map<std::string, int>{{"set_h264_2", 1}}));
  EXPECT_EQ(state.camera_setup.led_mode, 13);
  EXPECT_EQ(state.camera_setup.user, "Ann B/&x=1");

  // The summer-time flag of the clock page is what the settings page shows.
  KivaraTimezoneInfo tz{};
  ASSERT_EQ(s.kivara.GetDevTimeZone(&tz), 0) << LastErrorOf(s.kivara).text;
  EXPECT_EQ(tz.lSummerTime, 1);
  EXPECT_EQ(tz.lTimeZone, 0);
  sim::SimConsole console({&s.device});
  // The console takes a zone number, not the value the library returns: 13 reads back as -300, and
  // 8 as -270 in the recorder test below.
  ASSERT_TRUE(console.Execute("tz 1 zone 13").ok);
  ASSERT_TRUE(console.Execute("tz 1 summer 0").ok);
  ASSERT_EQ(s.kivara.GetDevTimeZone(&tz), 0);
  EXPECT_EQ(tz.lSummerTime, 0);
  EXPECT_EQ(tz.lTimeZone, -300);
  EXPECT_FALSE(console.Execute("tz 1 period 1 10/03/28 02:00 10/10/31 03:00").ok);  // recorders only
  EXPECT_FALSE(console.Execute("led 1 14").ok);
}

TEST(CameraSetupSimTest, RecorderSummerTimeFollowsItsPeriodsAndClock) {
  SimSession s(sim::Family::kCobalt, "CBT-1612");
  ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
  sim::SimConsole console({&s.device});
  for (const char* line :
       {"tz 1 zone 8", "tz 1 summer 2", "tz 1 period 3 10/03/28 02:00 10/10/31 03:00", "clock 1 2010/06/15 12:30:00"}) {
    ASSERT_TRUE(console.Execute(line).ok) << line;
  }
  KivaraTimezoneInfo tz{};
  ASSERT_EQ(s.kivara.GetDevTimeZone(&tz), 0) << LastErrorOf(s.kivara).text;
  EXPECT_EQ(tz.lTimeZone, -270);
  // With summer mode 2 the flag follows the periods: 2010/06/15 lies between 03/28 and 10/31, so
  // it reads 1.
  EXPECT_EQ(tz.lSummerTime, 1);
  // The console counts periods from 1 and the array from 0, so period 3 is DstPeriod[2]; the
  // two-digit year comes back with four digits and seconds are added.
  EXPECT_STREQ(tz.DstPeriod[2].szOnTime, "2010/03/28 02:00:00");
  EXPECT_STREQ(tz.DstPeriod[2].szOffTime, "2010/10/31 03:00:00");
  EXPECT_STREQ(tz.DstPeriod[0].szOnTime, "");

  // Only the clock changes here; December is outside the period, so the flag drops to 0.
  ASSERT_TRUE(console.Execute("clock 1 2010/12/01 00:00:00").ok);
  ASSERT_EQ(s.kivara.GetDevTimeZone(&tz), 0);
  EXPECT_EQ(tz.lSummerTime, 0);
  // With the period gone and the clock still in December, the 1 read below can come only from
  // summer mode 1.
  ASSERT_TRUE(console.Execute("tz 1 period 3 clear").ok);
  ASSERT_TRUE(console.Execute("tz 1 summer 1").ok);
  ASSERT_EQ(s.kivara.GetDevTimeZone(&tz), 0);
  EXPECT_EQ(tz.lSummerTime, 1);
  EXPECT_STREQ(tz.DstPeriod[2].szOnTime, "");
  EXPECT_NE(s.device.model().Describe().find("clock: 2010/12/01 00:00:00"), std::string::npos);
}

}  // namespace
}  // namespace tarn::testing
