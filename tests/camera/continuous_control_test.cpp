// CamControl through the public API against a scripted device: the checks
// and model rules with the exact requests they lead to, the hold and release
// of each request slot, the 500 ms cycle read from the request log, newer
// calls that replace older jobs (also slow ones, under a joystick's pace),
// silent failures of superseded jobs, and stopping while jobs run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "camera/ptz_session.h"
#include "support/cycle_times.h"
#include "support/process_threads.h"

namespace tarn::testing {
namespace {

constexpr long Err(long detail, long stage = 1, long lead = 2) { return ErrorOf(13, detail, stage, lead); }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The clock of sim::ReceivedRequest::received_ms.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The targets of the requests whose path is path.
Requests SentTo(const PtzSession& s, const std::string& prefix) {
  Requests out;
  for (const std::string& t : s.Sent()) {
    if (t.compare(0, prefix.size(), prefix) == 0) out.push_back(t);
  }
  return out;
}

TEST(CamControlTest, RangeChecksComeFirstAndSendNothing) {
  struct Case {
    KivaraCamCtlInfo info;
    long code;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0}, Err(311)},      {{2, 0, 0, 0, 0, 0}, Err(311)},    {{1, 257, 0, 0, 0, 0}, Err(312)},
      {{1, -257, 999, 0, 0, 0}, Err(312)}, {{1, 0, -257, 0, 0, 0}, Err(313)}, {{1, 0, 0, 5, 0, 0}, Err(314)},
      {{1, 0, 0, -5, 0, 0}, Err(314)},     {{1, 0, 0, 0, 5, 0}, Err(315)},    {{1, 0, 0, 0, 0, 4}, Err(316)},
      {{1, 0, 0, 0, 0, -1}, Err(316)},
  };
  PtzSession s(2, "CM-110");
  ASSERT_TRUE(s.ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(s.kivara.CamControl(c.info), -1);
    EXPECT_EQ(s.Code(), c.code);
  }
  SleepMs(50);
  EXPECT_TRUE(s.Sent().empty());
  CKivara fresh;
  EXPECT_EQ(fresh.CamControl({1, 5, 0, 0, 0, 0}), -1);
  EXPECT_EQ(LastErrorOf(fresh).code, Err(601));
}

// Value conversions and model rules, seen in the first cycle's requests and
// in the errors recorded (in order; the last one stays the last error).
TEST(CamControlTest, ModelRulesAndTheRequestsTheyGive) {
  struct Case {
    long type;
    const char* model;
    const char* channel_model;  // Cobalt
    KivaraCamCtlInfo info;
    std::vector<long> errors;  // as the error listener saw them
    Requests first_cycle;
  } cases[] = {
      {0,
       "BRK-1650",
       "",
       {1, 100, 0, 0, 0, 0},
       {},
       {"/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=PT&X=09&Y=16&CTRL=START&TEMP=N"}},
      {0,
       "BRK-1650",
       "",
       {3, -256, 17, 0, 0, 0},
       {},
       {"/cgi-bin/camctl.cgi?UID=UID0001&CH=3&CMD=PT&X=32&Y=14&CTRL=START&TEMP=N"}},
      {0,
       "BRK-1650",
       "",
       {1, 16, -1, 0, 0, 0},
       {},
       {"/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=PT&X=15&Y=17&CTRL=START&TEMP=N"}},
      // An unidentified recorder scales negative speeds as positive ones.
      {0,
       "[BRK-0000]",
       "",
       {1, 5, 0, 0, 0, 0},
       {},
       {"/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=PT&X=15&Y=16&CTRL=START&TEMP=N"}},
      {0,
       "[BRK-0000]",
       "",
       {1, -5, -17, 0, 0, 0},
       {},
       {"/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=PT&X=17&Y=18&CTRL=START&TEMP=N"}},
      {0,
       "BRK-1650",
       "",
       {2, 0, 0, -3, 1, 3},
       {},
       {"/cgi-bin/camctl.cgi?UID=UID0001&CH=2&CMD=ZOOM&CTRL=WIDE&CTRL=START&TEMP=N",
        "/cgi-bin/camctl.cgi?UID=UID0001&CH=2&CMD=FOCUS&CTRL=FAR&CTRL=START&TEMP=N",
        "/cgi-bin/camctl.cgi?UID=UID0001&CH=2&CMD=IRIS&CTRL=RESET&HTML=cgiblank.html&TEMP=N"}},
      {1,
       "CBT-1604",
       "CM-10x",
       {1, 5, 0, -2, 0, 0},
       {Err(606)},
       {"/cgi-bin/directctrl.cgi?UID=UID0001&DPAN=0&DTILT=0&ZOOM=-2&CH=1&TEMP=N"}},
      {1, "CBT-1604", "CM-119", {1, 5, 0, 2, 3, 0}, {Err(606), Err(606), Err(607)}, {}},
      {1,
       "CBT-1604",
       "CM-107",
       {1, 10, 0, 0, 3, 0},
       {Err(607)},
       {"/cgi-bin/directctrl.cgi?UID=UID0001&DPAN=10&DTILT=0&ZOOM=0&CH=1&TEMP=N"}},
      {1,
       "CBT-1604",
       "CM-104",
       {1, 0, 0, 0, -4, 1},
       {},
       {"/cgi-bin/directctrl.cgi?UID=UID0001&FOCUS=-4&CH=1&TEMP=N",
        "/cgi-bin/camctl.cgi?UID=UID0001&CMD=IRIS&CTRL=OPEN&CTRL=START&CH=1&TEMP=N"}},
      {1, "CBT-1604", "--", {1, 5, 5, 1, 1, 1}, {Err(609)}, {}},
      {2, "CM-108", "", {1, 5, -5, 0, 2, 0}, {Err(608)}, {"/cgi-bin/directctrl?dpan=5&dtilt=-5&zoom=0&TEMP=N"}},
      {2, "CM-104", "", {1, 100, -17, 3, 0, 0}, {}, {"/cgi-bin/directctrl?pan=7&tilt=-2&zoom=3&TEMP=N"}},
      {2, "CM-104", "", {1, 0, 0, 1, 2, 0}, {Err(608)}, {"/cgi-bin/directctrl?pan=0&tilt=0&zoom=1&TEMP=N"}},
      {2, "CM-117", "", {1, 0, 0, 0, 2, 0}, {Err(607)}, {}},
      {2, "CM-101", "", {1, 0, 0, -3, 0, 0}, {}, {"/cgi-bin/camctrl?times=down&TEMP=N"}},
      {2, "CM-101", "", {1, 5, 0, 4, 1, 0}, {Err(606), Err(607)}, {"/cgi-bin/camctrl?times=up&TEMP=N"}},
      {2, "CM-113", "", {1, 0, 0, 2, 0, 0}, {Err(606)}, {}},
      {2,
       "CM-110",
       "",
       {1, 0, 0, 0, -2, 1},
       {},
       {"/cgi-bin/directctrl?focus=-2&TEMP=N", "/cgi-bin/camctrl?bright=up&TEMP=N"}},
      {2,
       "[ZZ-77]",
       "",
       {1, 200, 0, 4, 4, 0},
       {},
       {"/cgi-bin/directctrl?dpan=200&dtilt=0&zoom=4&TEMP=N", "/cgi-bin/directctrl?focus=4&TEMP=N"}},
      {3,
       "EN-202",
       "",
       {4, 3, 4, 1, 0, 2},
       {},
       {"/cgi-bin/directctrl?dpan=3&dtilt=4&zoom=1&CH=4&TEMP=N", "/cgi-bin/camctrl?bright=down&CH=4&TEMP=N"}},
      {4,
       "FLT-1600",
       "",
       {2, 200, -200, 4, 4, 2},
       {},
       {"/cgi-bin/directctrl.cgi?UID=UID0001&DPAN=200&DTILT=-200&ZOOM=4&CH=2&TEMP=N",
        "/cgi-bin/directctrl.cgi?UID=UID0001&FOCUS=4&CH=2&TEMP=N",
        "/cgi-bin/camctl.cgi?UID=UID0001&CMD=IRIS&CTRL=CLOSE&CTRL=START&CH=2&TEMP=N"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.channel_model + " pan " + std::to_string(c.info.lPan));
    PtzSession s(c.type, c.model, c.type == 1 ? std::vector<std::string>{c.channel_model} : std::vector<std::string>{});
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    RecordingListener errors;
    s.kivara.SetOnErrorListener(&errors);
    EXPECT_EQ(s.kivara.CamControl(c.info), c.errors.empty() ? 0 : -1);
    std::vector<long> seen;
    for (const auto& call : errors.CallsOf("error")) seen.push_back(call.a);
    EXPECT_EQ(seen, c.errors);
    if (!c.errors.empty()) {
      EXPECT_EQ(s.Code(), c.errors.back());
    }
    if (c.first_cycle.empty()) {
      SleepMs(100);
      EXPECT_TRUE(s.Sent().empty());
    } else {
      ASSERT_TRUE(s.device.device().WaitForRequests(c.first_cycle.size(), 2000));
      Requests first = s.Sent();
      first.resize(c.first_cycle.size());
      EXPECT_EQ(first, c.first_cycle);
    }
    s.kivara.StopConnection();
    s.kivara.SetOnErrorListener(nullptr);
  }
}

// A slot is held while its control moves; the first call without that
// control sends its stop request once (where the family has one), later
// calls send nothing.
TEST(CamControlTest, HoldAndReleaseOfEachSlot) {
  struct Case {
    long type;
    const char* model;
    KivaraCamCtlInfo moving;
    Requests release;  // what the all-zero call sends
  } cases[] = {
      {0, "BRK-1650", {1, 5, 0, 0, 0, 0}, {"/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=PT&CTRL=END&TEMP=N"}},
      {0, "BRK-1650", {1, 0, 0, 2, 0, 0}, {"/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=ZOOM&CTRL=END&TEMP=N"}},
      {0, "BRK-1650", {1, 0, 0, 0, -1, 0}, {"/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=FOCUS&CTRL=END&TEMP=N"}},
      {0, "BRK-1650", {1, 0, 0, 0, 0, 2}, {"/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=IRIS&CTRL=END&TEMP=N"}},
      {1, "CBT-1604", {2, 0, 0, 3, 0, 0}, {"/cgi-bin/directctrl.cgi?UID=UID0001&DPAN=0&DTILT=0&ZOOM=0&CH=2&TEMP=N"}},
      {1, "CBT-1604", {2, 0, 0, 0, 1, 0}, {"/cgi-bin/directctrl.cgi?UID=UID0001&FOCUS=0&CH=2&TEMP=N"}},
      {4, "FLT-1600", {2, 0, 0, 0, 0, 1}, {}},  // iris has no stop request
      {2, "CM-110", {1, 9, 0, 0, 0, 0}, {"/cgi-bin/directctrl?dpan=0&dtilt=0&zoom=0&TEMP=N"}},
      {2, "CM-107", {1, 0, 0, -1, 0, 0}, {"/cgi-bin/directctrl?pan=0&tilt=0&zoom=0&TEMP=N"}},
      {2, "CM-110", {1, 0, 0, 0, 3, 0}, {"/cgi-bin/directctrl?focus=0&TEMP=N"}},
      {2, "CM-105", {1, 0, 0, 2, 0, 0}, {}},  // zoom steps have no stop request
      {2, "CM-110", {1, 0, 0, 0, 0, 3}, {}},
      {3, "EN-201", {3, 0, 1, 0, 0, 0}, {"/cgi-bin/directctrl?dpan=0&dtilt=0&zoom=0&CH=3&TEMP=N"}},
      {3, "EN-201", {3, 0, 0, 0, -2, 0}, {"/cgi-bin/directctrl?focus=0&CH=3&TEMP=N"}},
  };
  // The cases run at once, each on a session of its own.
  auto run = [](const Case& c) {
    SCOPED_TRACE(std::string(c.model) + " zoom " + std::to_string(c.moving.lZoom));
    PtzSession s(c.type, c.model,
                 c.type == 1 ? std::vector<std::string>{"CM-104", "CM-104"} : std::vector<std::string>{});
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.kivara.CamControl(c.moving), 0) << LastErrorOf(s.kivara).text;
    ASSERT_TRUE(s.device.device().WaitForRequests(1, 2000));
    s.Clear();
    const KivaraCamCtlInfo stop{c.moving.lChannel, 0, 0, 0, 0, 0};
    ASSERT_EQ(s.kivara.CamControl(stop), 0);
    EXPECT_TRUE(s.device.device().WaitForRequests(c.release.size(), 5000));
    SleepMs(700);  // more than a cycle: the moving job sends no more
    EXPECT_EQ(s.Sent(), c.release);
    s.Clear();
    ASSERT_EQ(s.kivara.CamControl(stop), 0);
    SleepMs(100);
    EXPECT_TRUE(s.Sent().empty());
  };
  std::vector<std::thread> threads;
  for (const Case& c : cases) threads.emplace_back(run, std::cref(c));
  for (auto& t : threads) t.join();
}

// A moving job sends its requests every 500 ms, counted from the start of
// one cycle to the start of the next, until a newer call for the channel.
TEST(CamControlTest, RepeatsEvery500msUntilANewerCall) {
  PtzSession s(2, "CM-105");
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(s.kivara.CamControl({1, 0, 0, -3, 0, 0}), 0);
  // Six cycles; a job on another period also gets there, and fails below.
  ASSERT_TRUE(s.device.device().WaitForRequests(6, 10000));
  const auto log = s.device.device().Requests();
  std::vector<int64_t> starts;
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(MaskTimes(log[i].target), "/cgi-bin/camctrl?times=down&TEMP=N") << i;
    starts.push_back(log[i].received_ms);
  }
  EXPECT_TRUE(RepeatsEvery(starts, 500));
  // Zoom back to 0: the steps have no stop request, and nothing repeats.
  ASSERT_EQ(s.kivara.CamControl({1, 0, 0, 0, 0, 0}), 0);
  s.Clear();
  SleepMs(700);
  EXPECT_TRUE(s.Sent().empty());

  // Two quick calls: the first job is stopped before its next cycle.
  PtzSession r(1, "CBT-1604", {"CM-104", "CM-104"});
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.kivara.CamControl({2, 40, 0, 0, 0, 0}), 0);
  ASSERT_EQ(r.kivara.CamControl({2, -40, 0, 0, 0, 0}), 0);
  ASSERT_EQ(r.kivara.CamControl({1, 0, 7, 0, 0, 0}), 0);  // another channel keeps its own job
  const std::string right = "/cgi-bin/directctrl.cgi?UID=UID0001&DPAN=40&";
  const std::string left = "/cgi-bin/directctrl.cgi?UID=UID0001&DPAN=-40&";
  const std::string other = "/cgi-bin/directctrl.cgi?UID=UID0001&DPAN=0&DTILT=7&";
  // Three cycles of the two live jobs (about a second; more time on a
  // loaded machine only lets the stopped job show itself).
  for (int i = 0; i < 500 && (SentTo(r, left).size() < 3 || SentTo(r, other).size() < 3); ++i) SleepMs(10);
  EXPECT_GE(SentTo(r, left).size(), 3u);
  EXPECT_GE(SentTo(r, other).size(), 3u);
  EXPECT_LE(SentTo(r, right).size(), 1u);
  r.kivara.StopConnection();
}

// Pan, tilt and zoom end any automatic mode of the channel.
TEST(CamControlTest, MovementEndsTheAutomaticMode) {
  PtzSession s(2, "CM-110");
  ASSERT_TRUE(s.ok);
  RecordingListener listener;
  s.kivara.SetOnOperationStatusListener(&listener);
  ASSERT_EQ(s.kivara.CamOperation({1, 2, 0}, 0, nullptr), 0);
  ASSERT_EQ(s.Status(1), 2);
  ASSERT_EQ(s.kivara.CamControl({1, 0, 0, 0, 0, 1}), 0);  // iris does not
  SleepMs(100);
  EXPECT_EQ(s.Status(1), 2);
  ASSERT_EQ(s.kivara.CamControl({1, 0, 0, 1, 0, 0}), 0);
  for (int i = 0; i < 100 && s.Status(1) != 0; ++i) SleepMs(10);
  EXPECT_EQ(s.Status(1), 0);
  ASSERT_TRUE(listener.WaitFor("operation", 2, 2000));
  EXPECT_EQ(listener.CallsOf("operation")[1].b, 0);
  s.kivara.StopConnection();
  s.kivara.SetOnOperationStatusListener(nullptr);
}

// A newer call replaces the channel's job even while that job's request
// hangs: the request is cancelled, the replaced job no longer counts toward
// the limit of 64 live jobs, and the newer job's requests go out at once.
// Here channel 1's first movement hangs while the other 63 channels of a
// recorder repeat theirs; the stop routine then cancels them all at once.
TEST(CamControlTest, ReplacedJobsNoLongerCountAndStopWithJobsInFlight) {
  PtzSession s(1, "CBT-6407");
  ASSERT_TRUE(s.ok);
  s.device.device().SetHandler("/cgi-bin/directctrl.cgi", [](const sim::ReceivedRequest& request) {
    sim::ScriptedAnswer answer = Answer("OK\r\n");
    if (request.QueryValue("CH") == "1" && request.QueryValue("DPAN") == "20") answer.fault = sim::Fault::kNoAnswer;
    return answer;
  });
  RecordingListener errors;
  s.kivara.SetOnErrorListener(&errors);
  for (int ch = 1; ch <= 64; ++ch) {
    ASSERT_EQ(s.kivara.CamControl({ch, 20, 0, 0, 0, 0}), 0) << ch;
    ASSERT_TRUE(s.device.device().WaitForRequests(1, 2000));
  }
  // A 65th job, for channel 1: its hanging job is replaced, and the zoom is
  // sent long before that job's 5 s time-out.
  const std::string zoom = "/cgi-bin/directctrl.cgi?UID=UID0001&DPAN=0&DTILT=0&ZOOM=3&CH=1&TEMP=N";
  const std::string release = "/cgi-bin/directctrl.cgi?UID=UID0001&DPAN=0&DTILT=0&ZOOM=0&CH=1&TEMP=N";
  const auto zoomed = std::chrono::steady_clock::now();
  EXPECT_EQ(s.kivara.CamControl({1, 0, 0, 3, 0, 0}), 0) << LastErrorOf(s.kivara).text;
  for (int i = 0; i < 300 && SentTo(s, zoom).empty(); ++i) SleepMs(10);
  EXPECT_FALSE(SentTo(s, zoom).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - zoomed, std::chrono::milliseconds(2000));
  EXPECT_EQ(s.kivara.CamControl({1, 0, 0, 5, 0, 0}), -1);  // a range check still comes first
  EXPECT_EQ(s.Code(), Err(314));
  errors.Clear();
  EXPECT_EQ(s.kivara.CamControl({1, 0, 0, 0, 0, 0}), 0);
  for (int i = 0; i < 300 && SentTo(s, release).empty(); ++i) SleepMs(10);
  EXPECT_EQ(SentTo(s, release).size(), 1u);
  SleepMs(600);
  // The replaced jobs were stopped: none reported its cancelled request.
  EXPECT_TRUE(errors.CallsOf("error").empty());
  errors.Clear();

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(s.kivara.StopConnection(), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  std::printf("StopConnection with 64 jobs: %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_LT(took, std::chrono::milliseconds(1000));
  // Stopped jobs report nothing, and none is left to send.
  SleepMs(100);
  EXPECT_TRUE(errors.CallsOf("error").empty());
  s.Clear();
  SleepMs(600);
  EXPECT_TRUE(s.Sent().empty());
  s.kivara.SetOnErrorListener(nullptr);
}

// The jobs share the session's event loop: a moving job on each of the 64
// channels of a recorder adds no thread of its own to the process, and
// every job still keeps its 500 ms cycle.
TEST(CamControlTest, JobsOfEveryChannelAddNoThreadEach) {
  PtzSession s(1, "CBT-6407");
  ASSERT_TRUE(s.ok);
  const long before = ThreadsOfThisProcess();
  ASSERT_GT(before, 0);
  for (int ch = 1; ch <= 64; ++ch) ASSERT_EQ(s.kivara.CamControl({ch, 20, 0, 0, 0, 0}), 0) << ch;
  auto cycles_of_every_channel = [&] {
    std::map<std::string, std::vector<int64_t>> starts;
    for (const auto& r : s.device.device().Requests()) {
      if (r.path == "/cgi-bin/directctrl.cgi") starts[r.QueryValue("CH")].push_back(r.received_ms);
    }
    return starts;
  };
  auto fewest = [](const std::map<std::string, std::vector<int64_t>>& starts) {
    std::size_t least = starts.size() < 64 ? 0 : SIZE_MAX;
    for (const auto& [ch, times] : starts) least = std::min(least, times.size());
    return least;
  };
  for (int i = 0; i < 500 && fewest(cycles_of_every_channel()) < 4; ++i) SleepMs(10);
  const long during = ThreadsOfThisProcess();
  const auto starts = cycles_of_every_channel();
  ASSERT_GE(fewest(starts), 4u);
  // A thread per job would be 64 more; the notifications of the cycles may
  // have the shared pool start a few.
  EXPECT_LT(during - before, 16) << before << " threads before the jobs, " << during << " with them";
  for (const auto& [ch, times] : starts) EXPECT_TRUE(RepeatsEvery(times, 500)) << "CH=" << ch;
  EXPECT_EQ(s.kivara.StopConnection(), 0);
}

// A joystick moves cameras at 50 Hz while each movement takes the camera
// a long time to answer: the older movements never fill the job limit, so
// no call is refused, and the final release reaches the camera after every
// movement of its channel. One thread against a camera that answers in
// 1.5 s, and eight threads on the channels of a recorder that answers in
// 0.3 to 0.45 s.
TEST(CamControlTest, JoystickAgainstASlowDeviceEndsWithTheStop) {
  struct Case {
    long type;
    const char* model;
    int threads;
    int fastest_ms;  // the device's answers take from fastest_ms to slowest_ms
    int slowest_ms;
    int calls;      // per thread, one every 20 ms
  } cases[] = {
      {2, "CM-110", 1, 1500, 1500, 100},
      {4, "FLT-1600", 8, 300, 450, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // The device holds every answer it was asked for, also of requests the
    // session gave up: a thread for each.
    const std::size_t serving = static_cast<std::size_t>(c.threads) * (c.slowest_ms / 20 + 8);
    PtzSession s(c.type, c.model, {}, serving);
    ASSERT_TRUE(s.ok);
    const std::string path = c.type == 2 ? "/cgi-bin/directctrl" : "/cgi-bin/directctrl.cgi";
    std::atomic<int> answered{0};
    s.device.device().SetHandler(path, [&c, &answered](const sim::ReceivedRequest&) {
      sim::ScriptedAnswer answer = Answer("OK\r\n");
      answer.fault = sim::Fault::kDelay;
      answer.delay_ms = c.fastest_ms + (answered++ * 37) % (c.slowest_ms - c.fastest_ms + 1);
      return answer;
    });
    std::atomic<int> refused{0};
    std::vector<int64_t> released_ms(static_cast<std::size_t>(c.threads));
    std::vector<std::thread> sticks;
    for (int t = 0; t < c.threads; ++t) {
      sticks.emplace_back([&, t] {
        const long channel = t + 1;
        auto tick = std::chrono::steady_clock::now();
        for (int i = 0; i < c.calls; ++i) {
          if (s.kivara.CamControl({channel, 10 + i % 40, (i % 7) - 3, 0, 0, 0}) != 0) ++refused;
          tick += std::chrono::milliseconds(20);
          std::this_thread::sleep_until(tick);
        }
        if (s.kivara.CamControl({channel, 0, 0, 0, 0, 0}) != 0) ++refused;
        released_ms[static_cast<std::size_t>(t)] = SteadyMs();
      });
    }
    for (auto& t : sticks) t.join();
    EXPECT_EQ(refused, 0) << LastErrorOf(s.kivara).text;
    // Each channel's last request is its stop, sent at once rather than
    // after the older movements' answers.
    auto stop_of = [&](long channel) {
      return c.type == 2 ? std::string("/cgi-bin/directctrl?dpan=0&dtilt=0&zoom=0&TEMP=N")
                         : "/cgi-bin/directctrl.cgi?UID=UID0001&DPAN=0&DTILT=0&ZOOM=0&CH=" + std::to_string(channel) +
                               "&TEMP=N";
    };
    auto stops_sent = [&] {
      int n = 0;
      for (const auto& r : s.device.device().Requests()) {
        for (long ch = 1; ch <= c.threads; ++ch) n += MaskTimes(r.target) == stop_of(ch);
      }
      return n;
    };
    for (int i = 0; i < 500 && stops_sent() < c.threads; ++i) SleepMs(10);
    SleepMs(700);  // a cycle: nothing repeats after the stop
    const auto log = s.device.device().Requests();
    for (long ch = 1; ch <= c.threads; ++ch) {
      SCOPED_TRACE(ch);
      const sim::ReceivedRequest* last = nullptr;
      int stops = 0;
      for (const auto& r : log) {
        if (r.path != path || (c.type != 2 && r.QueryValue("CH") != std::to_string(ch))) continue;
        last = &r;
        stops += MaskTimes(r.target) == stop_of(ch);
      }
      ASSERT_NE(last, nullptr);
      EXPECT_EQ(MaskTimes(last->target), stop_of(ch));
      EXPECT_EQ(stops, 1);
      EXPECT_LT(last->received_ms - released_ms[static_cast<std::size_t>(ch - 1)], 1000);
    }
    s.kivara.StopConnection();
  }
}

// Two releases in a row, the second while the first one's stop requests
// are still on their way: the stop requests the first had not had answered
// are sent by the second, so that no control of the camera is left moving.
TEST(CamControlTest, ReleaseReplacedBeforeItsStopsWereAnswered) {
  PtzSession s(4, "FLT-1600");
  ASSERT_TRUE(s.ok);
  // The pan stop takes the recorder 800 ms to answer.
  s.device.device().SetHandler("/cgi-bin/directctrl.cgi", [](const sim::ReceivedRequest& request) {
    sim::ScriptedAnswer answer = Answer("OK\r\n");
    if (request.QueryValue("DPAN") == "0" && request.HasQueryKey("ZOOM")) {
      answer.fault = sim::Fault::kDelay;
      answer.delay_ms = 800;
    }
    return answer;
  });
  ASSERT_EQ(s.kivara.CamControl({1, 30, 0, 0, 2, 0}), 0);  // pan and focus both move
  const std::string pan_stop = "/cgi-bin/directctrl.cgi?UID=UID0001&DPAN=0&DTILT=0&ZOOM=0&CH=1&TEMP=N";
  const std::string focus_stop = "/cgi-bin/directctrl.cgi?UID=UID0001&FOCUS=0&CH=1&TEMP=N";
  ASSERT_TRUE(s.device.device().WaitForRequests(2, 2000));
  s.Clear();
  ASSERT_EQ(s.kivara.CamControl({1, 0, 0, 0, 0, 0}), 0);
  // The first release's pan stop is on its way; its focus stop waits.
  for (int i = 0; i < 200 && SentTo(s, pan_stop).empty(); ++i) SleepMs(5);
  ASSERT_EQ(SentTo(s, pan_stop).size(), 1u);
  ASSERT_EQ(s.kivara.CamControl({1, 0, 0, 0, 0, 0}), 0);
  for (int i = 0; i < 300 && SentTo(s, focus_stop).empty(); ++i) SleepMs(10);
  SleepMs(600);  // a cycle: nothing more comes
  EXPECT_EQ(SentTo(s, focus_stop).size(), 1u);
  EXPECT_GE(SentTo(s, pan_stop).size(), 1u);
  const Requests sent = s.Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), focus_stop);
  s.kivara.StopConnection();
}

// A failed request is reported through the error listener only, and not at
// all by a job that a newer call had stopped.
TEST(CamControlTest, SupersededJobFailsSilently) {
  PtzSession s(2, "CM-110");
  ASSERT_TRUE(s.ok);
  sim::ScriptedAnswer slow = Answer("denied", 403);
  slow.fault = sim::Fault::kDelay;
  slow.delay_ms = 300;
  s.device.device().SetAnswer("/cgi-bin/directctrl", slow);
  RecordingListener errors;
  s.kivara.SetOnErrorListener(&errors);
  ASSERT_EQ(s.kivara.CamControl({1, 5, 0, 0, 0, 0}), 0);
  ASSERT_TRUE(s.device.device().WaitForRequests(1, 2000));
  ASSERT_EQ(s.kivara.CamControl({1, 6, 0, 0, 0, 0}), 0);  // the first job fails after this
  ASSERT_TRUE(errors.WaitFor("error", 1, 3000));
  SleepMs(300);
  ASSERT_EQ(errors.CallsOf("error").size(), 1u);
  EXPECT_EQ(errors.CallsOf("error")[0].a, Err(707, 2));
  EXPECT_EQ(s.Code(), 0);  // not the last error
  // The failed job ends: nothing more is sent.
  s.Clear();
  SleepMs(600);
  EXPECT_TRUE(s.Sent().empty());
  s.kivara.SetOnErrorListener(nullptr);
}

// A stop request the device refuses leaves the movement held: the next
// release sends the stop again, and once it has been answered nothing more
// is sent.
TEST(CamControlTest, AFailedStopIsSentAgainByTheNextRelease) {
  struct Case {
    long type;
    const char* model;
    const char* path;
    std::string stop;
  } cases[] = {
      {2, "CM-110", "/cgi-bin/directctrl", "/cgi-bin/directctrl?dpan=0&dtilt=0&zoom=0&TEMP=N"},
      {0, "BRK-1650", "/cgi-bin/camctl.cgi", "/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=PT&CTRL=END&TEMP=N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    PtzSession s(c.type, c.model);
    ASSERT_TRUE(s.ok);
    std::atomic<bool> refuse_stops{true};
    const std::string stop = c.stop;
    s.device.device().SetHandler(c.path, [&refuse_stops, stop](const sim::ReceivedRequest& request) {
      const bool is_stop = MaskTimes(request.target) == stop;
      return is_stop && refuse_stops.load() ? Answer("denied", 403) : Answer("OK\r\n");
    });
    RecordingListener errors;
    s.kivara.SetOnErrorListener(&errors);
    ASSERT_EQ(s.kivara.CamControl({1, 5, 0, 0, 0, 0}), 0);
    ASSERT_TRUE(s.device.device().WaitForRequests(1, 2000));
    ASSERT_EQ(s.kivara.CamControl({1, 0, 0, 0, 0, 0}), 0);
    ASSERT_TRUE(errors.WaitFor("error", 1, 3000));
    EXPECT_EQ(errors.CallsOf("error")[0].a, Err(707, 2));
    EXPECT_EQ(SentTo(s, c.stop).size(), 1u);

    refuse_stops = false;
    s.Clear();
    ASSERT_EQ(s.kivara.CamControl({1, 0, 0, 0, 0, 0}), 0);
    ASSERT_TRUE(s.device.device().WaitForRequests(1, 2000));
    SleepMs(600);  // more than a cycle
    EXPECT_EQ(s.Sent(), Requests{c.stop});
    s.Clear();
    ASSERT_EQ(s.kivara.CamControl({1, 0, 0, 0, 0, 0}), 0);
    SleepMs(100);
    EXPECT_TRUE(s.Sent().empty());
    EXPECT_EQ(errors.CallsOf("error").size(), 1u);
    s.kivara.SetOnErrorListener(nullptr);
  }
}

// Login starts with every slot released: a stop call after a new login
// sends no stop request for a hold of the earlier session.
TEST(CamControlTest, LoginReleasesEveryHold) {
  PtzSession s(0, "BRK-1650");
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(s.kivara.CamControl({1, 5, 0, 0, 0, 0}), 0);
  ASSERT_TRUE(s.device.device().WaitForRequests(1, 2000));
  ASSERT_EQ(s.kivara.StopConnection(), 0);
  ASSERT_EQ(s.kivara.Login(), 0);
  s.Clear();
  ASSERT_EQ(s.kivara.CamControl({1, 0, 0, 0, 0, 0}), 0);
  SleepMs(100);
  EXPECT_TRUE(s.Sent().empty());
}

// The movement's end that CamControl accepted just before a Logout reaches
// the device before the logout: a camera is not left moving. On a device
// that does not answer it, the logout waits one time-out at most.
TEST(CamControlTest, LogoutRightAfterTheReleaseStillSendsIt) {
  struct Case {
    long type;
    const char* model;
    Requests sent;  // after the release call, the logout included
  } cases[] = {
      {0,
       "BRK-1650",
       {"/cgi-bin/camctl.cgi?UID=UID0001&CH=1&CMD=PT&CTRL=END&TEMP=N", "/cgi-bin/logout.cgi?UID=UID0001&TEMP=N"}},
      {1,
       "CBT-1604",
       {"/cgi-bin/directctrl.cgi?UID=UID0001&DPAN=0&DTILT=0&ZOOM=0&CH=1&TEMP=N",
        "/cgi-bin/logout.cgi?UID=UID0001&TEMP=N"}},
      {2, "CM-110", {"/cgi-bin/directctrl?dpan=0&dtilt=0&zoom=0&TEMP=N"}},
      {3, "EN-201", {"/cgi-bin/directctrl?dpan=0&dtilt=0&zoom=0&CH=1&TEMP=N"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    PtzSession s(c.type, c.model, c.type == 1 ? std::vector<std::string>{"CM-104"} : std::vector<std::string>{});
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.kivara.CamControl({1, 9, 0, 0, 0, 0}), 0);
    ASSERT_TRUE(s.device.device().WaitForRequests(1, 2000));
    s.Clear();
    ASSERT_EQ(s.kivara.CamControl({1, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(s.kivara.Logout(), 0);
    EXPECT_EQ(s.Sent(), c.sent);
  }

  // The release hangs: the logout goes on after one time-out (1 s here).
  PtzSession s(2, "CM-110");
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(s.kivara.Logout(), 0);
  KivaraNetworkParam params = s.device.Params();
  params.HttpTimeOut = 1;
  ASSERT_EQ(s.kivara.SetParameter(params), 0);
  ASSERT_EQ(s.kivara.Login(), 0);
  ASSERT_EQ(s.kivara.CamControl({1, 9, 0, 0, 0, 0}), 0);
  ASSERT_TRUE(s.device.device().WaitForRequests(1, 2000));
  sim::ScriptedAnswer hang;
  hang.fault = sim::Fault::kNoAnswer;
  s.device.device().SetAnswer("/cgi-bin/directctrl", hang);
  ASSERT_EQ(s.kivara.CamControl({1, 0, 0, 0, 0, 0}), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(s.kivara.Logout(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  EXPECT_EQ(s.kivara.CamControl({1, 0, 0, 0, 0, 0}), -1);
}

// Application threads control channels while others stop the session; once
// the stop has returned nothing runs and CamControl is refused.
TEST(CamControlTest, StopLogoutAndDestructionWhileJobsRun) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    ScriptedRecorder device(4, "FLT-1600");
    device.device().SetDefaultAnswer(Answer("OK\r\n"));
    auto kivara = std::make_unique<CKivara>();
    kivara->SetParameter(device.Params());
    ASSERT_EQ(kivara->Login(), 0);
    std::atomic<bool> go{true};
    std::vector<std::thread> controllers;
    for (int t = 0; t < 4; ++t) {
      controllers.emplace_back([&, t] {
        for (int i = 0; go; ++i) {
          kivara->CamControl({1 + (t * 4 + i) % 16, (i % 3) - 1, 2, 0, 0, 0});
          SleepMs(2);
        }
      });
    }
    SleepMs(300);
    if (variant == 0) {
      std::vector<std::thread> stoppers;
      for (int t = 0; t < 3; ++t) stoppers.emplace_back([&] { EXPECT_EQ(kivara->StopConnection(), 0); });
      for (auto& t : stoppers) t.join();
    } else if (variant == 1) {
      EXPECT_EQ(kivara->Logout(), 0);
    }
    go = false;
    for (auto& t : controllers) t.join();
    if (variant == 2) {
      kivara.reset();  // destroyed with the jobs running
    } else {
      EXPECT_EQ(kivara->CamControl({1, 5, 0, 0, 0, 0}), -1);
      EXPECT_EQ(LastErrorOf(*kivara).code, Err(601));
    }
    SleepMs(50);
    device.device().ClearRequests();
    SleepMs(600);
    EXPECT_TRUE(device.Targets().empty());
  }
}

// The error listener, called on a job's thread, may stop, log out or
// destroy the session.
TEST(CamControlTest, ErrorListenerMayEndTheSession) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    ScriptedRecorder device(2, "CM-110");
    device.device().SetAnswer("/cgi-bin/directctrl", Answer("denied", 403));
    auto* kivara = new CKivara;
    kivara->SetParameter(device.Params());
    ASSERT_EQ(kivara->Login(), 0);
    struct Ender : IKivaraListener {
      CKivara* kivara = nullptr;
      int variant = 0;
      std::atomic<int> calls{0};
      std::atomic<bool> returned{false};
      long OnError(long, const char*) override {
        if (calls++ != 0) return 0;
        if (variant == 0) kivara->StopConnection();
        if (variant == 1) kivara->Logout();
        if (variant == 2) delete kivara;
        returned = true;
        return 0;
      }
    } ender;
    ender.kivara = kivara;
    ender.variant = variant;
    kivara->SetOnErrorListener(&ender);
    ASSERT_EQ(kivara->CamControl({1, 5, 0, 0, 0, 0}), 0);
    for (int i = 0; i < 300 && !ender.returned; ++i) SleepMs(10);
    ASSERT_TRUE(ender.returned);  // no hang
    ASSERT_EQ(ender.calls, 1);
    SleepMs(100);
    EXPECT_EQ(ender.calls, 1);  // the job ended with its one failure
    if (variant != 2) {
      EXPECT_EQ(kivara->CamControl({1, 5, 0, 0, 0, 0}), -1);
      delete kivara;
    }
  }
}

}  // namespace
}  // namespace tarn::testing
