// AlarmOperation, GetAlarmStatus, RecControl and GetRecControlStatus: check
// order, exact requests per family, and asynchronous completion.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "kivara/kivara.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"
#include "support/scripted_session.h"

namespace tarn::testing {
namespace {

// Checks the alarm and recording calls of CKivara against a scripted device that keeps the
// requests it receives. A table case opens its own session for a device type and model, makes one
// call, and compares the return value, the last error code and the request sent. Asynchronous
// calls announce their end through a callback on another thread, so the counters here are atomic
// and the tests wait for them with WaitUntil. The status tests change the device's pages instead
// and check the value read from them.
class CountingCallback : public IAppDeviceCB {
 public:
  long OnAlarmOperation() override {
    alarms++;
    return 0;
  }
  long OnRecControl(long channel) override {
    // Stored before the counter goes up: a test waits for recs to reach 1 and then reads
    // last_channel, which in the other order could still be -1.
    last_channel = channel;
    recs++;
    return 0;
  }
  std::atomic<int> alarms{0};
  std::atomic<int> recs{0};
  std::atomic<long> last_channel{-1};
};

// The condition is tested before the clock, so it is tried at least once, and a result that turns
// true during the last sleep still counts.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The only request the device received, with TEMP's value replaced by N.
std::string OnlyRequest(ScriptedRecorder& device) {
  auto targets = device.Targets();
  // Any count but one gives a text such as "requests: 2", which equals no expected target, so the
  // failed comparison also shows the count.
  if (targets.size() != 1) return "requests: " + std::to_string(targets.size());
  return MaskTimes(targets[0]);
}

// Some cases break two rules at once to fix which check comes first. {65, 9} has a bad channel and
// a bad operation and gets the channel's code -32117311; {1, 9} made asynchronously without a
// callback gets the operation's code -32117312, not the callback's -32117330.
TEST(AlarmOperationTest, ChecksInOrderAndSendsTheFamilysRequest) {
  struct Case {
    long type;
    const char* model;
    KivaraAlarmOpeInfo info;
    int async;
    bool callback;
    // Two refusals of an operation are kept apart: 4 and -1 are out of range and give -32117312,
    // while 2 works on the CBT-6407 but gives -32117613 on the BRK-1650, which does not take it.
    long code;            // 0: accepted
    const char* request;  // expected request, "" for none
  } cases[] = {
      {1, "CBT-6407", {5, 2}, 0, false, 0, "/cgi-bin/alarm.cgi?UID=UID0001&CMD=5&TEMP=N"},
      {1, "CBT-6407", {1, 3}, 0, false, 0, "/cgi-bin/alarm.cgi?UID=UID0001&CMD=RESET&TEMP=N"},
      {0, "BRK-1650", {1, 1}, 0, false, 0, "/cgi-bin/alarm.cgi?UID=UID0001&CMD=RESET&TEMP=N"},
      {2, "CM-104", {1, 1}, 0, false, 0, "/cgi-bin/alarm_reset?display=suspend"},
      {3, "EN-202", {4, 1}, 0, false, 0, "/cgi-bin/alarm_reset?display=suspend"},
      {4, "FLT-1610", {16, 0}, 0, false, 0, ""},
      {0, "BRK-1650", {1, 2}, 0, false, -32117613, ""},
      {2, "CM-104", {1, 3}, 0, false, -32117613, ""},
      {3, "EN-202", {1, 2}, 0, false, -32117613, ""},
      {1, "CBT-6407", {1, 4}, 0, false, -32117312, ""},
      {1, "CBT-6407", {1, -1}, 0, false, -32117312, ""},
      {1, "CBT-6407", {0, 1}, 0, false, -32117311, ""},  // the channel before the operation
      {2, "CM-104", {2, 1}, 0, false, -32117311, ""},
      {1, "CBT-6407", {65, 9}, 0, false, -32117311, ""},
      {1, "CBT-6407", {1, 1}, 1, false, -32117330, ""},  // asynchronous without a callback
      {1, "CBT-6407", {1, 9}, 1, false, -32117312, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " op " + std::to_string(c.info.lOperation));
    // A new session for each case keeps the request list and the last error free of earlier cases.
    ScriptedSession s(c.type, c.model);
    ASSERT_TRUE(s.ok);
    CountingCallback cb;
    const long rc = s.kivara.AlarmOperation(c.info, c.async, c.callback ? &cb : nullptr);
    if (c.code != 0) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(LastErrorOf(s.kivara).code, c.code);
      // A refused call must fail before anything is sent to the device.
      EXPECT_TRUE(s.device.Targets().empty());
      continue;
    }
    EXPECT_EQ(rc, 0) << LastErrorOf(s.kivara).text;
    // Operation 0 is accepted but sends nothing, so success goes with an empty request list.
    if (std::string(c.request).empty()) {
      EXPECT_TRUE(s.device.Targets().empty());
    } else {
      EXPECT_EQ(OnlyRequest(s.device), c.request);
    }
  }
}

TEST(AlarmOperationTest, NotScriptedSession) {
  CKivara kivara;
  CountingCallback cb;
  // Channel, operation and callback are all valid, which leaves the missing login as the reason to
  // fail.
  EXPECT_EQ(kivara.AlarmOperation({1, 1}, 1, &cb), -1);
  EXPECT_EQ(LastErrorOf(kivara).code, -32117601);
  long status = 0;
  EXPECT_EQ(kivara.GetAlarmStatus(&status), -1);
  EXPECT_EQ(LastErrorOf(kivara).code, -32128601);
}

TEST(AlarmOperationTest, AsynchronousCompletionEvenWhenTheRequestFails) {
  ScriptedSession s(1, "CBT-6407");
  ASSERT_TRUE(s.ok);
  RecordingListener errors;
  s.kivara.SetOnErrorListener(&errors);
  CountingCallback cb;
  // Operation 0 sends nothing and still completes.
  ASSERT_EQ(s.kivara.AlarmOperation({1, 0}, 1, &cb), 0);
  ASSERT_TRUE(WaitUntil([&] { return cb.alarms == 1; }, 3000));

  // From here on alarm requests are answered with 403, so the asynchronous and the synchronous
  // call below meet the same failure.
  s.device.device().SetAnswer("/cgi-bin/alarm.cgi", [] {
    sim::ScriptedAnswer a;
    a.status = 403;
    a.body = "no";
    return a;
  }());
  ASSERT_EQ(s.kivara.AlarmOperation({1, 1}, 1, &cb), 0);
  // The callback tells only that the work has ended, not that it succeeded; the failure itself
  // goes to the error listener.
  ASSERT_TRUE(WaitUntil([&] { return cb.alarms == 2; }, 3000));
  ASSERT_TRUE(errors.WaitFor("error", 1, 1000));
  EXPECT_EQ(errors.CallsOf("error")[0].a, -32217707);
  EXPECT_EQ(LastErrorOf(s.kivara).code, 0);  // worker failures are not recorded

  // Synchronously the same failure is recorded.
  EXPECT_EQ(s.kivara.AlarmOperation({1, 1}, 0, nullptr), -1);
  EXPECT_EQ(LastErrorOf(s.kivara).code, -32217707);
  EXPECT_EQ(cb.alarms, 2);
}

TEST(AlarmOperationTest, StopConnectionWaitsForTheCompletionCall) {
  ScriptedSession s(1, "CBT-6407");
  ASSERT_TRUE(s.ok);
  sim::ScriptedAnswer slow;
  slow.fault = sim::Fault::kNoAnswer;
  s.device.device().SetAnswer("/cgi-bin/alarm.cgi", slow);

  class SlowCallback : public IAppDeviceCB {
   public:
    long OnAlarmOperation() override {
      // Long enough that a StopConnection which did not wait would return while done is still
      // false.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      done = true;
      return 0;
    }
    std::atomic<bool> done{false};
  } cb;
  ASSERT_EQ(s.kivara.AlarmOperation({2, 2}, 1, &cb), 0);
  // Makes sure that the request is already under way, so StopConnection has to cancel it and not
  // merely drop work that has not begun.
  ASSERT_TRUE(s.device.device().WaitForRequests(1, 3000));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(s.kivara.StopConnection(), 0);
  EXPECT_TRUE(cb.done);  // the callback ran before StopConnection returned
  // The hanging request was cancelled, not waited out (time-out is 5 s).
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(AlarmStatusTest, ReadsTheIndication) {
  {
    ScriptedSession s(1, "CBT-6407");
    ASSERT_TRUE(s.ok);
    // A value that no expected result has, so a call that leaves it untouched is noticed.
    long status = -5;
    // The raw indication is not passed on as it is: 2 is read as 1 and 0 stays 0. A page without
    // the ALARMIND key makes the call fail.
    s.device.Change([](auto& p) { p.sdk_status = "ALARMIND:2\r\n"; });
    ASSERT_EQ(s.kivara.GetAlarmStatus(&status), 0);
    EXPECT_EQ(status, 1);
    s.device.Change([](auto& p) { p.sdk_status = "ALARMIND:0\r\n"; });
    ASSERT_EQ(s.kivara.GetAlarmStatus(&status), 0);
    EXPECT_EQ(status, 0);
    s.device.Change([](auto& p) { p.sdk_status = "ALARMSRC:0\r\n"; });
    EXPECT_EQ(s.kivara.GetAlarmStatus(&status), -1);
    EXPECT_EQ(LastErrorOf(s.kivara).code, -32228709);
    EXPECT_EQ(s.kivara.GetAlarmStatus(nullptr), -1);
    EXPECT_EQ(LastErrorOf(s.kivara).code, -32128310);
  }
  {
    ScriptedSession s(3, "EN-201");
    ASSERT_TRUE(s.ok);
    long status = 0;
    ASSERT_EQ(s.kivara.GetAlarmStatus(&status), 0);
    // This device has a fixed status of 2, given without any request.
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(s.device.Targets().empty());
  }
}

TEST(RecControlTest, ChannelAsSentAndChecks) {
  struct Case {
    const char* model;
    long type;
    KivaraRecCtlInfo info;
    // On the BRK-1650 channel 16 is still accepted, while 17 and -1 get the channel's code and a
    // recording value of 2 gets its own. Models without this control give -32120604 even for
    // channel 1.
    long code;
    const char* request;
    // What OnRecControl receives. Where the request names the channel as CAM=4 it is 4; where the
    // request has no CAM, as on the BRK-1650, it is 0 whatever channel was passed.
    long completion_channel;
  } cases[] = {
      {"CBT-6407", 1, {4, 1}, 0, "/cgi-bin/rec.cgi?UID=UID0001&REC=ON&CAM=4&HTML=redirect.html&TEMP=N", 4},
      {"CBT-6408", 1, {64, 0}, 0, "/cgi-bin/rec.cgi?UID=UID0001&REC=OFF&CAM=64&HTML=redirect.html&TEMP=N", 64},
      {"BRK-1650", 0, {4, 1}, 0, "/cgi-bin/rec.cgi?UID=UID0001&REC=ON&HTML=redirect.html&TEMP=N", 0},
      {"FLT-1600", 4, {0, 0}, 0, "/cgi-bin/rec.cgi?UID=UID0001&REC=OFF&HTML=redirect.html&TEMP=N", 0},
      {"BRK-1650", 0, {16, 1}, 0, "/cgi-bin/rec.cgi?UID=UID0001&REC=ON&HTML=redirect.html&TEMP=N", 0},
      {"BRK-1650", 0, {17, 1}, -32120311, "", 0},
      {"BRK-1650", 0, {-1, 1}, -32120311, "", 0},
      {"BRK-1650", 0, {1, 2}, -32120312, "", 0},
      {"CBT-1612", 1, {1, 1}, -32120604, "", 0},
      {"CBT-1613", 1, {1, 1}, -32120604, "", 0},
      {"CM-104", 2, {1, 1}, -32120604, "", 0},
      {"EN-202", 3, {0, 1}, -32120604, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " ch " + std::to_string(c.info.lChannel));
    // Both modes must refuse bad input alike: the call itself returns -1, even when it was to run
    // asynchronously.
    for (int async : {0, 1}) {
      ScriptedSession s(c.type, c.model);
      ASSERT_TRUE(s.ok);
      CountingCallback cb;
      const long rc = s.kivara.RecControl(c.info, async, &cb);
      if (c.code != 0) {
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(LastErrorOf(s.kivara).code, c.code);
        EXPECT_TRUE(s.device.Targets().empty());
        continue;
      }
      ASSERT_EQ(rc, 0) << LastErrorOf(s.kivara).text;
      if (async) {
        ASSERT_TRUE(WaitUntil([&] { return cb.recs == 1; }, 3000));
        EXPECT_EQ(cb.last_channel, c.completion_channel);
      } else {
        // The callback is passed in synchronous mode too, and must be left alone.
        EXPECT_EQ(cb.recs, 0);
      }
      EXPECT_EQ(OnlyRequest(s.device), c.request);
    }
  }
}

TEST(RecControlTest, AsynchronousWithoutCallback) {
  ScriptedSession s(0, "BRK-1650");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.kivara.RecControl({1, 1}, 1, nullptr), -1);
  EXPECT_EQ(LastErrorOf(s.kivara).code, -32120330);
}

TEST(RecControlStatusTest, KeyRules) {
  ScriptedSession s(0, "BRK-0950");  // 9 channels
  ASSERT_TRUE(s.ok);
  // Channel 0 reads the plain REC key, whose 7 comes back unchanged, and channel 3 reads REC_03CH.
  // Channel 2 has no key here, which is an error and not a status of 0.
  s.device.Change([](auto& p) { p.as_status = "X=1\r\nREC=7\r\nREC_01CH=0\r\nREC_03CH=1\r\n"; });
  long status = -1;
  ASSERT_EQ(s.kivara.GetRecControlStatus(0, &status), 0);
  EXPECT_EQ(status, 7);
  ASSERT_EQ(s.kivara.GetRecControlStatus(3, &status), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(s.kivara.GetRecControlStatus(2, &status), -1);
  EXPECT_EQ(LastErrorOf(s.kivara).code, -32227709);
  EXPECT_EQ(s.kivara.GetRecControlStatus(3, nullptr), -1);
  EXPECT_EQ(LastErrorOf(s.kivara).code, -32127320);
  EXPECT_EQ(s.kivara.GetRecControlStatus(-1, &status), -1);
  EXPECT_EQ(LastErrorOf(s.kivara).code, -32127310);
  // With nine channels, 0 to 9 are valid, so -1 and 10 lie just outside.
  EXPECT_EQ(s.kivara.GetRecControlStatus(10, &status), -1);
  EXPECT_EQ(LastErrorOf(s.kivara).code, -32127310);
  // Six calls but three requests: those for channels 0, 3 and 2. The null pointer and the two bad
  // channels were refused before the device was asked.
  ASSERT_EQ(s.device.TargetsOf("/cgi-bin/status.cgi").size(), 3u);
  EXPECT_NE(s.device.TargetsOf("/cgi-bin/status.cgi")[0].find("HTML=as_status.html"), std::string::npos);
}

}  // namespace
}  // namespace tarn::testing
