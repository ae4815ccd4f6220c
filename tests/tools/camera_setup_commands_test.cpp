// kivara pos, center, aux and the camera settings and time-zone commands,
// run as a program against simulated devices in this process: what the tool
// prints, and the request the device received.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/sim_device.h"
#include "support/kivara_tool.h"
#include "support/sim_session.h"
#include "tools/child_process.h"
#include "tools/json_reader.h"

namespace tarn::testing {
namespace {

// Well above the 5 s device time-out that Command passes, which leaves the tool time to report a
// time-out itself.
constexpr int kRunTimeoutMs = 20000;

// The word that --type takes for a family. The switch has no default case, so a compiler that
// checks enum switches can point out a family added without a word here.
const char* TypeName(sim::Family family) {
  switch (family) {
    case sim::Family::kBrisk:
      return "brisk";
    case sim::Family::kCobalt:
      return "cobalt";
    case sim::Family::kCamera:
      return "camera";
    case sim::Family::kEncoder:
      return "encoder";
    case sim::Family::kFlint:
      return "flint";
  }
  return "";
}

struct ToolRun {
  ChildResult result;
  std::vector<std::string> targets;  // requests the device received, in order
};

// Runs the tool once, with the password in its environment and not among its arguments. The
// device's whole log is copied afterwards, so requests from an earlier run on the same device
// would be included; the tests here use a new device for each run.
ToolRun RunOn(sim::SimDevice& device, sim::Family family, const std::vector<std::string>& words) {
  ToolRun run;
  run.result = RunChild(kTool, Command(device, TypeName(family), words), kRunTimeoutMs,
                        {"KIVARA_PASSWORD=" + device.connection().password});
  for (const sim::ReceivedRequest& r : device.RequestLog()) run.targets.push_back(r.target);
  return run;
}

// Looks for a part anywhere in a target, so an expectation can leave out the path before it or a
// changing value after it.
bool SentWith(const ToolRun& run, const std::string& part) {
  for (const std::string& target : run.targets) {
    if (target.find(part) != std::string::npos) return true;
  }
  return false;
}

class CameraSetupCommandTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so RunOn is not reached with a null kTool.
  void SetUp() override {
    if (kTool == nullptr) GTEST_SKIP() << "kivara is not built";
  }
};

// Each row is one command line run against its own device. The rows expect exit status 0 for
// success, 1 when the library call fails or is refused, and 2 when the tool itself rejects the
// words.
TEST_F(CameraSetupCommandTest, EachCommandSendsItsRequestAndPrintsTheOutcome) {
  struct Case {
    sim::Family family;
    const char* model;
    std::vector<std::string> words;
    int exit_status;
    // The request need not repeat the words given: pan 3599 is expected as pan=3500, zoom 300 as
    // zoom=220, and 12:30:05 as set_hour=0 with set_ampm=pm.
    std::string sent;         // part of a request the device must have received; empty: none of the command's own
    // The success text can show the values as typed even where the request differs: the same row
    // prints pan 3599.
    std::string out;          // part of standard output (exit 0) or standard error
    // Gives the refused rows their proof that nothing went out, since an empty sent is not checked
    // at all.
    std::string unsent = {};  // a path the device must not have received
    // Puts the device in the state the row needs before the tool runs; null leaves it as
    // constructed.
    std::function<void(sim::DeviceModel&)> prepare = nullptr;
  } cases[] = {
      {sim::Family::kCamera,
       "CM-104",
       {"pos", "set", "3599", "-120", "300", "2000"},
       0,
       "/cgi-bin/absctrl?pan=3500&tilt=-120&zoom=220&focus=2000&",
       "camera sent to pan 3599, tilt -120"},
      {sim::Family::kCamera, "CM-104", {"pos", "get"}, 0, "/cgi-bin/absget?", "position of channel 1: pan 0, tilt 0"},
      {sim::Family::kCamera,
       "CM-104",
       {"center", "0", "0", "1280", "960"},
       0,
       "/cgi-bin/camctrl?pan=-5&tilt=-4&",
       "channel 1 centred on 0,0 of a 1280x960 picture"},
      {sim::Family::kCamera,
       "CM-108",
       {"center", "--wide", "1280", "720", "1280", "720"},
       0,
       "/cgi-bin/camctrl?center_x=639&center_y=359&resolution=640&",
       "16:9 picture"},
      {sim::Family::kCobalt,
       "CBT-6407",
       {"center", "--channel", "2", "321", "240", "640", "480"},
       0,
       "&CH=2&CMD=PT&CTRL=START&X=15&Y=16&",
       "channel 2 centred on 321,240"},
      {sim::Family::kCamera,
       "CM-104",
       {"center", "0", "0", "0", "480"},
       1,
       "",
       "CamCentering failed: refused before anything was sent: an argument is out of range: [Kivara] Parameter[1] "
       "Member of structure[4] parameter error.(CamCentering)",
       "/cgi-bin/camctrl"},
      {sim::Family::kEncoder,
       "EN-202",
       {"aux", "--channel", "3", "0", "on"},
       0,
       "/cgi-bin/pioctrl?almtrm=no&almtrmno=3&ch=3&",
       "auxiliary output 0 of channel 3 switched on"},
      {sim::Family::kCamera,
       "CM-104",
       {"aux", "0", "status"},
       0,
       "/cgi-bin/getinfo?FILE=1&page=",
       "auxiliary output 0: 0 (close)"},
      {sim::Family::kCamera,
       "CM-104",
       {"time", "set", "2010/06/15", "12:30:05", "--summer"},
       0,
       "/cgi-bin/set_basic?set_year=2010&set_month=6&set_day=15&set_hour=0&set_min=30&set_sec=5&set_ampm=pm&"
       "summer_time=1&set_time=1&",
       "clock set to 2010/06/15 12:30:05 (summer time)"},
      {sim::Family::kCamera,
       "CM-104",
       {"time", "set", "2036/01/01", "00:00:00"},
       1,
       "",
       "SetCameraTime failed: refused before anything was sent: the date is out of the devices' range: [Kivara]",
       "/cgi-bin/set_basic"},
      // A date the calendar does not have is refused by the tool: the
      // library would send the day it carries over to.
      {sim::Family::kCamera,
       "CM-104",
       {"time", "set", "2026/02/30", "10:00:00"},
       2,
       "",
       "kivara: '2026/02/30 10:00:00': February 2026 has 28 days",
       "/cgi-bin/set_basic"},
      {sim::Family::kCamera,
       "CM-104",
       {"time", "set", "2024/02/29", "24:00:00"},
       2,
       "",
       "the time of day runs from 00:00:00 to 23:59:59",
       "/cgi-bin/set_basic"},
      {sim::Family::kCamera,
       "CM-104",
       {"tz"},
       0,
       "/cgi-bin/setdata",
       "time zone: -300 minutes (UTC-05:00)\nsummer time: 1 (on)\nsummer-time periods:\n  no  start                "
       "end\n"
       "   1  -                    -\n",
       {},
       [](sim::DeviceModel& m) {
         // Zone index 13 is the one the tool is expected to print as -300 minutes.
         m.SetTimeZoneIndex(13);
         m.SetSummerTime(1);
       }},
      {sim::Family::kBrisk,
       "BRK-1650",
       {"tz"},
       0,
       "/cgi-bin/as_getinfo.cgi?FILE=1&",
       "time zone: 330 minutes (UTC+05:30)\nsummer time: 0 (off)\n"
       "summer-time periods:\n  no  start                end\n   1  -                    -\n"
       "   2  2025/03/30 01:00:00  2025/10/26 01:00:00\n",
       {},
       [](sim::DeviceModel& m) {
         // Index 21 is expected as 330 minutes, which covers an offset that is not a whole number
         // of hours.
         m.SetTimeZoneIndex(21);
         // The texts hold two digits each for year, month, day, hour and minute: "2503300100" is
         // printed as 2025/03/30 01:00:00. Period 1 stays unset and is printed with dashes.
         m.SetSummerPeriod(2, "2503300100", "2510260100");
       }},
      {sim::Family::kCamera, "CM-104", {"led", "7"}, 0, "/cgi-bin/ledctrl?mode=7&", "LED mode 7"},
      {sim::Family::kCamera, "CM-104", {"led", "14"}, 1, "", "CameraLEDControl failed", "/cgi-bin/ledctrl"},
      {sim::Family::kCamera,
       "CM-104",
       {"multicast", "--codec", "mpeg", "--stream", "2", "on"},
       0,
       "/cgi-bin/set_mpeg_2?multicast_auto=1&",
       "automatic multicast of the mpeg stream 2 on"},
      {sim::Family::kEncoder,
       "EN-202",
       {"multicast", "--channel", "4", "off"},
       0,
       "/cgi-bin/set_h264?multicast_auto=0&",
       "automatic multicast of the h264 stream 1 off"},
      {sim::Family::kCamera,
       "CM-104",
       {"user", "op 1"},
       0,
       "/cgi-bin/select_user?name=op%201&",
       "user \"op 1\" selected"},
      {sim::Family::kCamera, "CM-104", {"aspect"}, 0, "", "picture of channel 1: not 16:9"},
  };
  for (const Case& c : cases) {
    // Names the row in the failure messages below, as in "pos set on CM-104". A command of one
    // word, such as tz, has no words[1] to read.
    SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : "") + " on " + c.model);
    // A new device for each row, so neither settings nor logged requests carry over from the row
    // before.
    sim::SimDevice device(SimConfig(c.family, c.model));
    if (c.prepare) c.prepare(device.model());
    const ToolRun run = RunOn(device, c.family, c.words);
    EXPECT_EQ(run.result.exit_status, c.exit_status) << run.result.err;
    // Rows that succeed are checked against standard output, the others against standard error.
    const std::string& text = c.exit_status == 0 ? run.result.out : run.result.err;
    EXPECT_NE(text.find(c.out), std::string::npos) << text;
    if (!c.sent.empty()) {
      EXPECT_TRUE(SentWith(run, c.sent)) << c.sent;
    }
    if (!c.unsent.empty()) {
      EXPECT_FALSE(SentWith(run, c.unsent)) << c.unsent;
    }
  }
}

// Checks the JSON form of tz together with summer-time mode 2, where the answer depends on the
// periods and the device's clock.
TEST_F(CameraSetupCommandTest, TimeZoneAsJson) {
  sim::SimDevice device(SimConfig(sim::Family::kCobalt, "CBT-1612"));
  // Index 8 is expected as -270 minutes, a negative offset with a half hour.
  device.model().SetTimeZoneIndex(8);
  device.model().SetSummerTime(2);
  // Only the last of the ten periods is set, and it has a start but no end.
  device.model().SetSummerPeriod(10, "2503300100", "");
  // The clock is past that start, so a period without an end that was taken as still running would
  // give 1 below, not 0.
  device.model().SetClock(sim::SimClock{2025, 7, 1, 8, 15, 0});
  const ToolRun run = RunOn(device, sim::Family::kCobalt, {"tz", "--json"});
  // Stops the test here on failure, since the checks below need the output of a successful run.
  ASSERT_EQ(run.result.exit_status, 0) << run.result.err;
  const auto json = ParseJson(run.result.out);
  ASSERT_TRUE(json.has_value()) << run.result.out;
  EXPECT_EQ((*json)["time_zone"].number, -270);
  // A period without an end holds no moment: not in summer time.
  EXPECT_EQ((*json)["summer_time"].number, 0);
  const auto& periods = (*json)["periods"].array;
  // An assertion and not an expectation, because periods[9] is read next.
  ASSERT_EQ(periods.size(), 10u);
  EXPECT_EQ(periods[9]["period"].number, 10);
  EXPECT_EQ(periods[9]["on"].string, "2025/03/30 01:00:00");
  EXPECT_EQ(periods[9]["off"].string, "");
  // A period that was not set is still listed, with empty text, so positions in the array match
  // period numbers less one.
  EXPECT_EQ(periods[0]["on"].string, "");
  EXPECT_TRUE(SentWith(run, "&HTML=as_status.html&")) << "the clock is read for mode 2";
}

}  // namespace
}  // namespace tarn::testing
