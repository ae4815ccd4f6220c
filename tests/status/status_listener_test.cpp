// The status listener thread against scripted recorders and cameras: what
// reaches the listeners, in which order, and what it asks the device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "kivara/kivara.h"
#include "support/cycle_times.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

// Runs the status thread of CKivara against scripted devices and checks which listener calls come
// out of it. A test logs in, sets a listener and changes the device's pages; the thread polls the
// pages, and the RecordingListener keeps the calls until WaitFor sees the wanted number. Sleeps
// longer than the one-second poll interval then show that no further call follows. The last tests
// catch the thread in the middle of a request or a listener call, to check destruction and the
// change of a listener.
std::string SdkStatus(int source, int message, int indication) {
  return "SYSPSDADDR:77\r\nALARMSRC:" + std::to_string(source) + "\r\nALARMMSG:" + std::to_string(message) +
         "\r\nALARMIND:" + std::to_string(indication) + "\r\n";
}

class StatusListenerTest : public ::testing::Test {
 protected:
  void LogIn(ScriptedRecorder& device) {
    ASSERT_EQ(kivara_.SetParameter(device.Params()), 0);
    ASSERT_EQ(kivara_.Login(), 0) << LastErrorOf(kivara_).text;
  }
  CKivara kivara_;
  RecordingListener listener_;
};

// Raw message 39 is reported as 1 and 7 as 4, while 4 and 2 stay as they are; indication 2 becomes
// 1, and 0, 1 and 3 pass unchanged. Each case has another source than the one before, so each is a
// change that must be reported.
TEST_F(StatusListenerTest, AlarmValuesAreNormalised) {
  struct Case {
    int source, message, indication;
    long want_source, want_message, want_indication;
  } cases[] = {
      {3, 39, 2, 3, 1, 1},
      {2, 7, 1, 2, 4, 1},
      {1, 4, 0, 1, 4, 0},
      {5, 2, 3, 5, 2, 3},
  };
  ScriptedRecorder device(1, "CBT-1604");
  device.Change([](auto& p) { p.as_status = AsStatusPage(std::vector<int>(16, 0), "09"); });
  LogIn(device);
  // Leaves only the thread's own polls in the list whose spacing is measured at the end.
  device.device().ClearRequests();  // the login's own status request
  kivara_.SetOnAlarmStatusListener(&listener_);
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    device.Change([&](auto& p) { p.sdk_status = SdkStatus(c.source, c.message, c.indication); });
    ASSERT_TRUE(listener_.WaitFor("alarm", seen + 1, 5000));
    auto alarms = listener_.CallsOf("alarm");
    const auto& last = alarms.back();
    EXPECT_EQ(last.a, c.want_source);
    EXPECT_EQ(last.b, c.want_message);
    EXPECT_EQ(last.c, c.want_indication);
    // The device's own clock, with its two-digit year after "20".
    EXPECT_EQ(last.text, "2009/12/22 17:05:09");
    // Takes the real count instead of adding one, so the next wait is for a call later than all
    // those already seen.
    seen = alarms.size();
  }
  // An unchanged state is not reported again.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(listener_.CallsOf("alarm").size(), seen);
  ASSERT_EQ(kivara_.Logout(), 0);
  // The polls came once a second, each a full second after the one before
  // (a load only makes the gaps longer), so the quiet 1.5 s above held a
  // poll.
  std::vector<int64_t> polls;
  for (const auto& r : device.device().Requests()) {
    if (r.path == "/cgi-bin/status.cgi" && r.QueryValue("HTML") == "as_status.html") polls.push_back(r.received_ms);
  }
  EXPECT_TRUE(RepeatsEvery(polls, 1000));
  // The 950 lets a gap measured at the device come out up to 50 ms short of the full second.
  for (std::size_t i = 1; i < polls.size(); ++i) EXPECT_GE(polls[i] - polls[i - 1], 950) << "poll " << i;
}

TEST_F(StatusListenerTest, CameraReportsItsFixedStateOnce) {
  ScriptedRecorder device(2, "CM-104");
  LogIn(device);
  kivara_.SetOnAlarmStatusListener(&listener_);
  ASSERT_TRUE(listener_.WaitFor("alarm", 1, 3000));
  auto alarm = listener_.CallsOf("alarm")[0];
  EXPECT_EQ(alarm.a, 1);
  EXPECT_EQ(alarm.b, 4);
  EXPECT_EQ(alarm.c, 2);
  // Ten characters of date, two blanks and eight of time make 20; the recorder's text in the test
  // above has one blank and so 19.
  ASSERT_EQ(alarm.text.size(), 20u);  // "YYYY/MM/DD  hh:mm:ss": two blanks
  EXPECT_EQ(alarm.text.substr(10, 2), "  ");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(listener_.CallsOf("alarm").size(), 1u);
  // The camera's state is reported without asking for its status page.
  EXPECT_TRUE(device.TargetsOf("/cgi-bin/status.cgi").empty());
  // Setting the listener again reports again.
  kivara_.SetOnAlarmStatusListener(&listener_);
  // The listener and the state are the same as before, so a second call shows that setting a
  // listener forgets what was already reported.
  EXPECT_TRUE(listener_.WaitFor("alarm", 2, 3000));
}

TEST_F(StatusListenerTest, AListenerMayRemoveItselfDuringItsCall) {
  ScriptedRecorder device(3, "EN-201");
  LogIn(device);
  class SelfRemoving : public IKivaraListener {
   public:
    explicit SelfRemoving(CKivara& k) : kivara(k) {}
    long OnAlarmStatus(long, long, const char*, long) override {
      // This runs on the status thread, inside the very call that the setter waits for when used
      // from another thread. Here it must return without waiting, or the thread would wait for
      // itself.
      kivara.SetOnAlarmStatusListener(nullptr);
      // Raised after the setter, so a count of 1 also proves that the setter returned.
      calls++;
      return 0;
    }
    CKivara& kivara;
    std::atomic<int> calls{0};
  } listener(kivara_);
  kivara_.SetOnAlarmStatusListener(&listener);
  for (int i = 0; i < 300 && listener.calls == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(listener.calls, 1);
  ASSERT_EQ(kivara_.Logout(), 0);  // the status thread is not stuck
}

TEST_F(StatusListenerTest, OnlyADeviceStatusListenerQueriesNoStatusPage) {
  ScriptedRecorder device(0, "BRK-1650");
  LogIn(device);
  // Drops the requests of the login, so the checks below see only what the thread asked for.
  device.device().ClearRequests();
  kivara_.SetOnDeviceStatusListener(&listener_);
  ASSERT_TRUE(listener_.WaitFor("device", 1, 3000));
  auto call = listener_.CallsOf("device")[0];
  // The first value is the channel, the second its connection: 1 here, and 2 below once the page
  // fails.
  EXPECT_EQ(call.a, 1);
  EXPECT_EQ(call.b, 1);
  EXPECT_TRUE(device.TargetsOf("/cgi-bin/status.cgi").empty());
  EXPECT_FALSE(device.TargetsOf("/cgi-bin/getinfo.cgi").empty());

  // The recorder stops answering its page: channel 1 is reported not connected.
  device.Change([](auto& p) { p.getinfo_status = 500; });
  ASSERT_TRUE(listener_.WaitFor("device", 2, 3000));
  EXPECT_EQ(listener_.CallsOf("device")[1].b, 2);
}

TEST_F(StatusListenerTest, RecordingChangesAreReportedPerChannel) {
  ScriptedRecorder device(0, "BRK-0950");  // 9 channels
  std::vector<int> rec(9, 0);
  // Index 2 is channel 3, the number that the listener receives.
  rec[2] = 1;
  device.Change([&](auto& p) { p.as_status = AsStatusPage(rec); });
  LogIn(device);
  kivara_.SetOnRecCtrlStatusListener(&listener_);
  ASSERT_TRUE(listener_.WaitFor("rec", 1, 3000));
  rec[2] = 0;
  device.Change([&](auto& p) { p.as_status = AsStatusPage(rec); });
  ASSERT_TRUE(listener_.WaitFor("rec", 2, 3000));
  // Leaves room for one more poll, in which a repeated or needless report would show.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  auto calls = listener_.CallsOf("rec");
  ASSERT_EQ(calls.size(), 2u);  // channels that stay 0 are never reported
  EXPECT_EQ(calls[0].a, 3);
  EXPECT_EQ(calls[0].b, 1);
  // The 0 is reported here because this channel stood at 1 before.
  EXPECT_EQ(calls[1].a, 3);
  EXPECT_EQ(calls[1].b, 0);
}

TEST_F(StatusListenerTest, EmptyStatusPageSilencesNotificationsUntilTheNextLogin) {
  ScriptedRecorder device(1, "CBT-1604");
  LogIn(device);
  kivara_.SetOnErrorListener(&listener_);
  kivara_.SetOnAlarmStatusListener(&listener_);
  ASSERT_TRUE(listener_.WaitFor("alarm", 1, 3000));
  device.Change([](auto& p) { p.as_status = ""; });
  ASSERT_TRUE(listener_.WaitFor("error", 1, 3000));
  // Spans two poll intervals, so an error repeated with each poll would be counted below.
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  auto errors = listener_.CallsOf("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].a, -32230639);
  EXPECT_TRUE(errors[0].text.ends_with("(ListennerThread)"));
  // Nothing is polled while silenced.
  device.device().ClearRequests();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_TRUE(device.TargetsOf("/cgi-bin/status.cgi").empty());
  EXPECT_EQ(LastErrorOf(kivara_).code, 0);  // the thread never records

  // A new login starts the polls and reports the current alarm state again.
  device.Change([](auto& p) { p.as_status = AsStatusPage(std::vector<int>(16, 0)); });
  ASSERT_EQ(kivara_.Logout(), 0);
  ASSERT_EQ(kivara_.Login(), 0);
  EXPECT_TRUE(listener_.WaitFor("alarm", 2, 3000));
}

TEST_F(StatusListenerTest, MissingAlarmKeyIsReportedWithTheAlarmStatusId) {
  ScriptedRecorder device(4, "FLT-1600");
  // ALARMMSG is the key left out; source and indication are there.
  device.Change([](auto& p) { p.sdk_status = "ALARMSRC:1\r\nALARMIND:0\r\n"; });
  LogIn(device);
  kivara_.SetOnErrorListener(&listener_);
  kivara_.SetOnAlarmStatusListener(&listener_);
  ASSERT_TRUE(listener_.WaitFor("error", 1, 3000));
  // The same code that GetAlarmStatus sets when its own key is missing.
  EXPECT_EQ(listener_.CallsOf("error")[0].a, -32228709);
  // An incomplete page gives no alarm call at all, not one with a made-up message.
  EXPECT_TRUE(listener_.CallsOf("alarm").empty());
}

TEST(StatusListenerStopTest, DestructionDuringAConnectionPollReportsNothingFalse) {
  struct Case {
    long type;
    const char* model;
    const char* slow_path;
  } cases[] = {{2, "CM-104", "/cgi-bin/getinfo"}, {1, "CBT-1604", "/cgi-bin/hdrinfo.cgi"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ScriptedRecorder device(c.type, c.model);
    device.Change([](auto& p) {
      // Gives all sixteen channels a title, a model and an address in hdrinfo and repeats the
      // address in netinfo, so the recorder's first reports show every channel as connected.
      p.hdrinfo.clear();
      for (int ch = 1; ch <= 16; ++ch) {
        char entries[128];
        std::snprintf(entries, sizeof(entries),
                      "CAM_TITLE_%02dCH=A\r\nCAM_MODEL_%02dCH=CM-104\r\nCAM_ADD_%02dCH=192.0.2.%d\r\n", ch, ch, ch, ch);
        p.hdrinfo += entries;
        p.netinfo += "\"192.0.2." + std::to_string(ch) + "\"";
      }
    });
    // Declared before kivara, so it outlives the object whose thread calls it.
    RecordingListener listener;
    auto kivara = std::make_unique<CKivara>();
    kivara->SetOnErrorListener(&listener);
    ASSERT_EQ(kivara->SetParameter(device.Params()), 0);
    ASSERT_EQ(kivara->Login(), 0) << LastErrorOf(*kivara).text;
    kivara->SetOnDeviceStatusListener(&listener);
    // There is one report for each channel: 16 from the recorder, one from the camera.
    const std::size_t channels = c.type == 1 ? 16 : 1;
    ASSERT_TRUE(listener.WaitFor("device", channels, 3000));
    for (const auto& call : listener.CallsOf("device")) ASSERT_EQ(call.b, 1);
    // The next poll hangs in the page that the device now answers slowly.
    sim::ScriptedAnswer slow;
    // The body stays what the device served before, so only the timing changes and the answer
    // itself gives no reason for a new report.
    slow.body = c.type == 2 ? device.Get().getinfo : device.Get().hdrinfo;
    slow.fault = sim::Fault::kDelay;
    slow.delay_ms = 3000;
    device.device().SetAnswer(c.slow_path, slow);
    device.device().ClearRequests();
    // The list was just emptied, so this request belongs to a poll made after the slow answer was
    // set. The short sleep that follows lets the thread get to waiting for it.
    ASSERT_TRUE(device.device().WaitForRequests(1, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    kivara.reset();
    // The answer takes 3 s, so ending within 1 s means that the pending request was cancelled.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // A cancelled query must count neither as a lost connection, which would add a call with 2,
    // nor as an error.
    EXPECT_EQ(listener.CallsOf("device").size(), channels);
    for (const auto& e : listener.CallsOf("error")) ADD_FAILURE() << e.a << " " << e.text;
  }
}

// A listener that holds the status thread inside its call until released.
class BlockingListener : public RecordingListener {
 public:
  long OnRecCtrlStatus(long channel, long status) override {
    // Held before the call is recorded, so the recording shows it only after the release.
    Hold();
    return RecordingListener::OnRecCtrlStatus(channel, status);
  }
  long OnAlarmStatus(long source, long message, const char* time, long indication) override {
    Hold();
    return RecordingListener::OnAlarmStatus(source, message, time, indication);
  }
  // Sets entered first, which tells the test that the thread is inside the call. release stays
  // true once set, so later calls pass straight through.
  void Hold() {
    entered = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
};

TEST(StatusListenerStopTest, ListenerSetDuringAReportStillGetsTheCurrentState) {
  for (const std::string kind : {"rec", "alarm"}) {
    SCOPED_TRACE(kind);
    ScriptedRecorder device(0, "BRK-0950");
    std::vector<int> rec(9, 0);
    // One channel has to be at 1, as channels that are 0 from the start give no report and the
    // first listener would not be entered.
    rec[2] = 1;
    device.Change([&](auto& p) { p.as_status = AsStatusPage(rec); });
    CKivara kivara;
    ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
    ASSERT_EQ(kivara.Login(), 0);
    BlockingListener first;
    RecordingListener second;
    auto set = [&](IKivaraListener* l) {
      if (kind == "rec") {
        kivara.SetOnRecCtrlStatusListener(l);
      } else {
        kivara.SetOnAlarmStatusListener(l);
      }
    };
    set(&first);
    for (int i = 0; i < 300 && !first.entered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(first.entered);
    // Needs its own thread: the first call is still held, and the test thread must be free to
    // release it.
    std::thread setter([&] { set(&second); });  // waits for the call in progress
    // Gives the setter time to be waiting in its call before the first report goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first.release = true;
    setter.join();
    // The device's state never changes here. The second listener hears it only if the end of the
    // first report does not mark the state as already reported again.
    EXPECT_TRUE(second.WaitFor(kind, 1, 2500)) << "the new listener never heard the current state";
    set(nullptr);
    ASSERT_EQ(kivara.Logout(), 0);
  }
}

}  // namespace
}  // namespace tarn::testing
