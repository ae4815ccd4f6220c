// CamCentering and CamCentering2 through the public API against a scripted
// device: the rescaled point, step counts and grid cells in the requests,
// the checks before any request, and the timed sequences of the recorders
// measured from the arrival times of their requests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera/setup_session.h"

namespace tarn::testing {
namespace {

using Requests = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

constexpr const char* kCobaltCameras =
    "CAM_MODEL_01CH=CM-108\r\nCAM_MODEL_02CH=--\r\nCAM_MODEL_03CH=CM-10x\r\nCAM_MODEL_04CH=CM-104\r\n";

const char* Grid(const char* xy) {
  static thread_local std::string path;
  path = std::string("/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=PT&CTRL=START&") + xy + "&TEMP=N";
  return path.c_str();
}

struct CenterCase {
  long type;
  const char* model;
  bool wide;  // CamCentering2
  KivaraCamCenterInfo info;
  long code;            // 0: accepted
  std::string request;  // the one request when accepted
};

TEST(CamCenteringTest, OneRequestPerTarget) {
  const CenterCase cases[] = {
      // Cameras that take a point of the 640 x 480 frame; its far edges are
      // sent as the last point inside it.
      {2,
       "CM-108",
       false,
       {1, 320, 240, 640, 480},
       0,
       "/cgi-bin/camctrl?center_x=320&center_y=240&resolution=640&TEMP=N"},
      {2,
       "CM-108",
       false,
       {1, 640, 480, 640, 480},
       0,
       "/cgi-bin/camctrl?center_x=639&center_y=479&resolution=640&TEMP=N"},
      {2,
       "CM-108",
       false,
       {1, 1000, 0, 1280, 960},
       0,
       "/cgi-bin/camctrl?center_x=500&center_y=0&resolution=640&TEMP=N"},
      {2, "CM-129", false, {1, 7, 3, 7, 3}, 0, "/cgi-bin/camctrl?center_x=639&center_y=479&resolution=640&TEMP=N"},
      // The largest picture accepted.
      {2,
       "CM-108",
       false,
       {1, 65535, 65534, 65535, 65535},
       0,
       "/cgi-bin/camctrl?center_x=639&center_y=479&resolution=640&TEMP=N"},
      // Cameras that take step counts: 64-column and 60-row bands.
      {2, "CM-104", false, {1, 320, 240, 640, 480}, 0, "/cgi-bin/camctrl?pan=0&tilt=0&TEMP=N"},
      {2, "CM-104", false, {1, 0, 0, 640, 480}, 0, "/cgi-bin/camctrl?pan=-5&tilt=-4&TEMP=N"},
      {2, "CM-107", false, {1, 640, 480, 640, 480}, 0, "/cgi-bin/camctrl?pan=5&tilt=4&TEMP=N"},
      {2, "CM-117", false, {1, 321, 241, 640, 480}, 0, "/cgi-bin/camctrl?pan=1&tilt=1&TEMP=N"},
      {2, "CM-104", false, {1, 319, 239, 640, 480}, 0, "/cgi-bin/camctrl?pan=-1&tilt=-1&TEMP=N"},
      {2, "CM-104", false, {1, 256, 180, 640, 480}, 0, "/cgi-bin/camctrl?pan=-1&tilt=-1&TEMP=N"},
      {2, "CM-104", false, {1, 255, 179, 640, 480}, 0, "/cgi-bin/camctrl?pan=-2&tilt=-2&TEMP=N"},
      // Encoders name the channel.
      {3, "EN-202", false, {3, 0, 480, 640, 480}, 0, "/cgi-bin/camctrl?ch=3&pan=-5&tilt=4&TEMP=N"},
      {3,
       "EN-201",
       false,
       {2, 320, 240, 640, 480},
       0,
       "/cgi-bin/camctrl?ch=2&center_x=320&center_y=240&resolution=640&TEMP=N"},
      // Cobalt: the grid cell, counted from the far side.
      {1, "CBT-6407", false, {1, 321, 240, 640, 480}, 0, Grid("X=15&Y=16")},
      {1, "CBT-6407", false, {1, 319, 240, 640, 480}, 0, Grid("X=17&Y=16")},
      {1, "CBT-6407", false, {1, 640, 0, 640, 480}, 0, Grid("X=00&Y=32")},
      {1, "CBT-6407", false, {1, 0, 480, 640, 480}, 0, Grid("X=32&Y=00")},
      {1, "CBT-6407", false, {1, 320, 241, 640, 480}, 0, Grid("X=16&Y=15")},
      // 16:9 pictures on the 640 x 360 frame.
      {2,
       "CM-108",
       true,
       {1, 640, 360, 640, 360},
       0,
       "/cgi-bin/camctrl?center_x=639&center_y=359&resolution=640&TEMP=N"},
      {2,
       "CM-104",
       true,
       {1, 640, 360, 1280, 720},
       0,
       "/cgi-bin/camctrl?center_x=320&center_y=180&resolution=640&TEMP=N"},
      // The wide grid has 16 at the picture's centre row and runs 0..32.
      {1, "CBT-6407", true, {1, 320, 180, 640, 360}, 0, Grid("X=16&Y=16")},
      {1, "CBT-6407", true, {1, 320, 179, 640, 360}, 0, Grid("X=16&Y=17")},
      {1, "CBT-6407", true, {1, 320, 181, 640, 360}, 0, Grid("X=16&Y=15")},
      {1, "CBT-6407", true, {1, 320, 0, 640, 360}, 0, Grid("X=16&Y=32")},
      {1, "CBT-6407", true, {1, 320, 240, 640, 360}, 0, Grid("X=16&Y=10")},
      {1, "CBT-6407", true, {1, 0, 360, 640, 360}, 0, Grid("X=32&Y=00")},
  };
  for (const CenterCase& c : cases) {
    SCOPED_TRACE(std::string(c.model) + (c.wide ? " wide" : "") + " at " + std::to_string(c.info.lX) + "," +
                 std::to_string(c.info.lY));
    SetupSession s(c.type, c.model, {}, kCobaltCameras);
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    s.ExpectOutcome(c.wide ? s.kivara.CamCentering2(c.info) : s.kivara.CamCentering(c.info), c.code, c.request);
  }
}

TEST(CamCenteringTest, RefusalsBeforeAnyRequest) {
  const CenterCase cases[] = {
      {2, "CM-101", false, {1, 0, 0, 640, 480}, -32138606, ""},
      {2, "CM-135", true, {9, 999, 0, 640, 360}, -32138606, ""},  // the model before the arguments
      {1, "CBT-6407", false, {3, 0, 0, 640, 480}, -32138606, ""},
      {1, "CBT-6407", false, {2, 0, 0, 640, 480}, -32138609, ""},  // no camera on the channel
      {1, "CBT-6407", false, {0, 0, 0, 640, 480}, -32138311, ""},
      {2, "CM-108", false, {2, 0, 0, 640, 480}, -32138311, ""},
      {2, "CM-108", false, {1, 641, 0, 640, 480}, -32138312, ""},
      {2, "CM-108", false, {1, -1, 0, 640, 480}, -32138312, ""},
      {2, "CM-108", false, {1, 0, 481, 640, 480}, -32138313, ""},
      {2, "CM-108", true, {1, 0, -1, 640, 360}, -32138313, ""},
      // The picture size is divided by: zero, negative and oversized refused.
      {2, "CM-108", false, {1, 0, 0, 0, 480}, -32138314, ""},
      {2, "CM-108", false, {1, 0, 0, 65536, 480}, -32138314, ""},
      {2, "CM-104", false, {1, 0, 0, 640, 0}, -32138315, ""},
      {0, "BRK-1650", false, {1, 0, 0, 640, 0}, -32138315, ""},
      {2, "CM-108", true, {1, 0, 0, 640, 65536}, -32138315, ""},
      {1, "CBT-6407", true, {1, 0, 0, 0, 0}, -32138314, ""},
      // The wide variant serves Cobalt recorders and cameras only.
      {3, "EN-201", true, {1, 0, 0, 640, 360}, -32138604, ""},
      {0, "BRK-1650", true, {1, 0, 0, 640, 360}, -32138604, ""},
      {4, "FLT-1610", true, {1, 0, 0, 640, 360}, -32138604, ""},
  };
  for (const CenterCase& c : cases) {
    SCOPED_TRACE(std::string(c.model) + (c.wide ? " wide" : "") + " code " + std::to_string(c.code));
    SetupSession s(c.type, c.model, {}, kCobaltCameras);
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    s.ExpectOutcome(c.wide ? s.kivara.CamCentering2(c.info) : s.kivara.CamCentering(c.info), c.code, c.request);
  }
  CKivara fresh;
  EXPECT_EQ(fresh.CamCentering({1, 0, 0, 640, 480}), -1);
  EXPECT_EQ(LastErrorOf(fresh).code, -32138601);
  EXPECT_EQ(fresh.CamCentering2({1, 0, 0, 640, 360}), -1);
  EXPECT_EQ(LastErrorOf(fresh).code, -32138601);
}

// Arrival times of the recorder's camctl.cgi requests.
struct TimedLog {
  void Attach(ScriptedRecorder& device) {
    device.device().SetHandler("/cgi-bin/camctl.cgi", [this](const sim::ReceivedRequest& r) {
      std::lock_guard<std::mutex> lock(mu);
      entries.push_back({MaskTimes(r.target), Clock::now()});
      return Body("OK\r\n");
    });
  }
  struct Entry {
    std::string target;
    Clock::time_point at;
  };
  std::vector<Entry> Get() {
    std::lock_guard<std::mutex> lock(mu);
    return entries;
  }
  std::mutex mu;
  std::vector<Entry> entries;
};

long Ms(Clock::time_point from, Clock::time_point to) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

TEST(CamCenteringTest, TimedSequencesOfTheRecorders) {
  const std::string brisk = "/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=SCREENPT&CTRL=";
  const std::string flint = "/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=PT&CTRL=";
  struct Step {
    std::string request;
    long wait_ms;  // from this request to the next, or to the end of the call
  };
  struct Case {
    long type;
    const char* model;
    KivaraCamCenterInfo info;
    std::vector<Step> steps;
  } cases[] = {
      // The top-left corner: diagonal as far as both go, then straight.
      {0,
       "BRK-1650",
       {1, 0, 0, 640, 480},
       {{brisk + "LU&SPEED=16&TEMP=N", 400},
        {brisk + "END&TEMP=N", 0},
        {brisk + "LEFT&SPEED=16&TEMP=N", 100},
        {brisk + "END&TEMP=N", 0}}},
      {4,
       "FLT-1610",
       {1, 0, 0, 640, 480},
       {{flint + "START&X=24&Y=24&TEMP=N", 600},
        {flint + "END&TEMP=N", 0},
        {flint + "START&X=24&Y=16&TEMP=N", 150},
        {flint + "END&TEMP=N", 0}}},
      // Further down than across: the rest goes straight down.
      {4,
       "FLT-1610",
       {1, 400, 480, 640, 480},
       {{flint + "START&X=8&Y=8&TEMP=N", 300},
        {flint + "END&TEMP=N", 0},
        {flint + "START&X=16&Y=8&TEMP=N", 300},
        {flint + "END&TEMP=N", 0}}},
      {0, "BRK-1650", {1, 320, 0, 640, 480}, {{brisk + "UP&SPEED=16&TEMP=N", 400}, {brisk + "END&TEMP=N", 0}}},
      {0, "BRK-1650", {1, 448, 360, 640, 480}, {{brisk + "RD&SPEED=16&TEMP=N", 200}, {brisk + "END&TEMP=N", 0}}},
  };
  constexpr long kSlack = 150;  // request times and scheduling
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " at " + std::to_string(c.info.lX) + "," + std::to_string(c.info.lY));
    TimedLog log;  // outlives the device that writes to it
    SetupSession s(c.type, c.model);
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    log.Attach(s.device);
    ASSERT_EQ(s.kivara.CamCentering(c.info), 0) << LastErrorOf(s.kivara).text;
    const std::vector<TimedLog::Entry> got = log.Get();
    ASSERT_EQ(got.size(), c.steps.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].target, c.steps[i].request) << "request " << i;
      if (i + 1 < got.size()) {
        const long gap = Ms(got[i].at, got[i + 1].at);
        EXPECT_GE(gap, c.steps[i].wait_ms - 5) << "after request " << i;
        EXPECT_LE(gap, c.steps[i].wait_ms + kSlack) << "after request " << i;
      }
    }
  }
}

TEST(CamCenteringTest, CentreOfABriskPictureIsOneStopAfterOneStep) {
  TimedLog log;
  SetupSession s(0, "BRK-1650");
  ASSERT_TRUE(s.ok);
  log.Attach(s.device);
  const Clock::time_point start = Clock::now();
  ASSERT_EQ(s.kivara.CamCentering({1, 640, 480, 1280, 960}), 0) << LastErrorOf(s.kivara).text;
  const std::vector<TimedLog::Entry> got = log.Get();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].target, "/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=SCREENPT&CTRL=END&TEMP=N");
  EXPECT_GE(Ms(start, got[0].at), 95);
}

TEST(CamCenteringTest, AFailedRequestEndsTheSequenceWithoutAStop) {
  SetupSession s(0, "BRK-1650");
  ASSERT_TRUE(s.ok);
  s.device.device().SetAnswerSequence("/cgi-bin/camctl.cgi", {Body("OK\r\n"), Body("OK\r\n"), Body("denied", 403)});
  RecordingListener errors;
  s.kivara.SetOnErrorListener(&errors);
  EXPECT_EQ(s.kivara.CamCentering({1, 0, 0, 640, 480}), -1);
  EXPECT_EQ(s.Code(), -32238707);
  EXPECT_EQ(errors.CallsOf("error").size(), 1u);
  s.kivara.SetOnErrorListener(nullptr);
  const std::string brisk = "/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=SCREENPT&CTRL=";
  EXPECT_EQ(s.Requests(),
            (Requests{brisk + "LU&SPEED=16&TEMP=N", brisk + "END&TEMP=N", brisk + "LEFT&SPEED=16&TEMP=N"}));
}

TEST(CamCenteringTest, StopConnectionEndsATimedSequenceAtOnce) {
  for (long type : {0L, 4L}) {
    SCOPED_TRACE(type);
    SetupSession s(type, type == 0 ? "BRK-1650" : "FLT-1610");
    ASSERT_TRUE(s.ok);
    long rc = 0;
    Clock::time_point returned;
    std::thread caller([&] {
      rc = s.kivara.CamCentering({1, 0, 0, 640, 480});
      returned = Clock::now();
    });
    ASSERT_TRUE(s.device.device().WaitForRequests(1, 2000));
    const Clock::time_point stopped = Clock::now();
    s.kivara.StopConnection();
    caller.join();
    EXPECT_EQ(rc, -1);
    EXPECT_LT(Ms(stopped, returned), 100);
    // The wait ended: no stop or further move was sent after the first move.
    EXPECT_EQ(s.device.TargetsOf("/cgi-bin/camctl.cgi").size(), 1u);
    EXPECT_EQ(s.kivara.CamCentering({1, 0, 0, 640, 480}), -1);
    EXPECT_EQ(s.Code(), -32138601);
  }
}

// A Logout while a timed sequence runs on another thread lets the sequence
// finish, its stop requests included, before the session ends: the camera
// is not left moving. (StopConnection ends it at once, above.)
TEST(CamCenteringTest, LogoutLetsATimedSequenceEndWithItsStop) {
  const std::string brisk = "/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=SCREENPT&CTRL=";
  const std::string flint = "/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=PT&CTRL=";
  const std::string logout = "/cgi-bin/logout.cgi?UID=UID0001&TEMP=N";
  struct Case {
    long type;
    const char* model;
    Requests sent;
  } cases[] = {
      {0,
       "BRK-1650",
       {brisk + "LU&SPEED=16&TEMP=N", brisk + "END&TEMP=N", brisk + "LEFT&SPEED=16&TEMP=N", brisk + "END&TEMP=N",
        logout}},
      {4,
       "FLT-1610",
       {flint + "START&X=24&Y=24&TEMP=N", flint + "END&TEMP=N", flint + "START&X=24&Y=16&TEMP=N", flint + "END&TEMP=N",
        logout}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    SetupSession s(c.type, c.model);
    ASSERT_TRUE(s.ok);
    long rc = 1;
    std::thread caller([&] { rc = s.kivara.CamCentering({1, 0, 0, 640, 480}); });
    ASSERT_TRUE(s.device.device().WaitForRequests(1, 2000));
    EXPECT_EQ(s.kivara.Logout(), 0);
    caller.join();
    EXPECT_EQ(rc, 0) << LastErrorOf(s.kivara).text;
    EXPECT_EQ(s.Requests(), c.sent);
  }

  // A logout from the error listener of the sequence's own failure does not
  // wait for that sequence.
  SetupSession s(0, "BRK-1650");
  ASSERT_TRUE(s.ok);
  s.device.device().SetAnswerSequence("/cgi-bin/camctl.cgi", {Body("OK\r\n"), Body("denied", 403)});
  struct LogoutOnError : IKivaraListener {
    CKivara* kivara = nullptr;
    std::atomic<long> logout{1};
    long OnError(long, const char*) override {
      if (logout == 1) logout = kivara->Logout();
      return 0;
    }
  } listener;
  listener.kivara = &s.kivara;
  s.kivara.SetOnErrorListener(&listener);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(s.kivara.CamCentering({1, 0, 0, 640, 480}), -1);
  EXPECT_LT(Ms(start, Clock::now()), 2000);
  EXPECT_EQ(listener.logout, 0);
  s.kivara.SetOnErrorListener(nullptr);
}

}  // namespace
}  // namespace tarn::testing
