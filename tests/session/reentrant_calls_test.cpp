// Listeners and completion callbacks that call back into the library from
// the library's own threads: Logout, StopConnection, the setters and the
// destruction of the last CKivara return promptly, and the session ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "kivara/kivara.h"
#include "support/kivara_test_util.h"
#include "support/meeting.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Where the call back into the library is made.
enum class Source {
  kAlarmListener,      // OnAlarmStatus on the status listener thread
  kStatusThreadError,  // OnError raised on the status listener thread
  kHealthCheckError,   // OnError 605 on the health check's thread
  kRecCompletion,      // OnRecControl on an asynchronous worker
  kAlarmCompletion,    // OnAlarmOperation on an asynchronous worker
  kCamCompletion,      // OnCamOperation on an asynchronous worker
  kRecCtrlListener,    // OnRecCtrlStatus on the status listener thread
  kOperationListener,  // OnOperationStatus on the operation-status thread
  kControlJobError,    // OnError on a continuous-control job's thread
};
enum class Action { kLogout, kStopConnection, kRemoveListeners, kDelete };

const char* Name(Source s) {
  switch (s) {
    case Source::kAlarmListener:
      return "AlarmListener";
    case Source::kStatusThreadError:
      return "StatusThreadError";
    case Source::kHealthCheckError:
      return "HealthCheckError";
    case Source::kRecCompletion:
      return "RecCompletion";
    case Source::kAlarmCompletion:
      return "AlarmCompletion";
    case Source::kCamCompletion:
      return "CamCompletion";
    case Source::kRecCtrlListener:
      return "RecCtrlListener";
    case Source::kOperationListener:
      return "OperationListener";
    case Source::kControlJobError:
      return "ControlJobError";
  }
  return "";
}
const char* Name(Action a) {
  switch (a) {
    case Action::kLogout:
      return "Logout";
    case Action::kStopConnection:
      return "StopConnection";
    case Action::kRemoveListeners:
      return "RemoveListeners";
    case Action::kDelete:
      return "Delete";
  }
  return "";
}

// Performs the action once, on the first call that comes on a thread other
// than the test's, and records when it returned.
class Reentrant : public IKivaraListener, public IAppDeviceCB {
 public:
  Reentrant(CKivara* kivara, Action action)
      : kivara_(kivara), action_(action), test_thread_(std::this_thread::get_id()) {}

  long OnError(long, const char*) override { return Trigger(); }
  long OnAlarmStatus(long, long, const char*, long) override { return Trigger(); }
  long OnRecControl(long) override { return Trigger(); }
  long OnAlarmOperation() override { return Trigger(); }
  long OnCamOperation(long) override { return Trigger(); }
  long OnRecCtrlStatus(long, long) override { return Trigger(); }
  long OnOperationStatus(long, long) override { return Trigger(); }

  bool WaitDone(int ms) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done_; });
  }
  long result() const { return result_; }
  bool deleted() const { return deleted_; }

 private:
  long Trigger() {
    if (std::this_thread::get_id() == test_thread_ || fired_.exchange(true)) return 0;
    long result = 0;
    switch (action_) {
      case Action::kLogout:
        result = kivara_->Logout();
        break;
      case Action::kStopConnection:
        result = kivara_->StopConnection();
        break;
      case Action::kRemoveListeners:
        result = kivara_->SetOnAlarmStatusListener(nullptr) | kivara_->SetOnErrorListener(nullptr) |
                 kivara_->SetOnRecCtrlStatusListener(nullptr) | kivara_->SetOnOperationStatusListener(nullptr);
        break;
      case Action::kDelete:
        delete kivara_;
        deleted_ = true;
        break;
    }
    std::lock_guard<std::mutex> lock(mu_);
    result_ = result;
    done_ = true;
    cv_.notify_all();
    return 0;
  }

  CKivara* kivara_;
  Action action_;
  std::thread::id test_thread_;
  std::atomic<bool> fired_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  long result_ = -2;
  bool deleted_ = false;
};

struct Row {
  Source source;
  Action action;
};

class ReentrantCallTest : public ::testing::TestWithParam<Row> {};

TEST_P(ReentrantCallTest, ReturnsPromptlyAndEndsTheSession) {
  const Row row = GetParam();
  // Continuous control runs on a recorder whose channels name their camera.
  const bool control = row.source == Source::kControlJobError;
  ScriptedRecorder device(control ? 1 : 0, control ? "CBT-1604" : "BRK-1650");
  if (control) device.Change([](auto& p) { p.hdrinfo = "CAM_MODEL_01CH=CM-104\r\n"; });
  KivaraNetworkParam params = device.Params();
  if (row.source == Source::kHealthCheckError) {
    params.lHealthCheck = 1;
    device.Change([](auto& p) { p.sdk_status = "SYSPSDADDR:42\r\nFORCED LOGOUT\r\n"; });
  }
  auto* kivara = new CKivara;
  Reentrant reentrant(kivara, row.action);
  RecordingListener quiet;
  ASSERT_EQ(kivara->SetParameter(params), 0);
  ASSERT_EQ(kivara->Login(), 0) << LastErrorOf(*kivara).text;

  switch (row.source) {
    case Source::kAlarmListener:
      kivara->SetOnAlarmStatusListener(&reentrant);
      break;
    case Source::kStatusThreadError:
      device.Change([](auto& p) { p.as_status_status = 500; });
      kivara->SetOnAlarmStatusListener(&quiet);
      kivara->SetOnErrorListener(&reentrant);
      break;
    case Source::kHealthCheckError:
      kivara->SetOnErrorListener(&reentrant);
      break;
    case Source::kRecCompletion:
      ASSERT_EQ(kivara->RecControl(KivaraRecCtlInfo{0, 1}, 1, &reentrant), 0);
      break;
    case Source::kAlarmCompletion:
      ASSERT_EQ(kivara->AlarmOperation(KivaraAlarmOpeInfo{1, 1}, 1, &reentrant), 0);
      break;
    case Source::kCamCompletion:
      ASSERT_EQ(kivara->CamOperation(KivaraCamOpeInfo{1, 5, 1}, 1, &reentrant), 0) << LastErrorOf(*kivara).text;
      break;
    case Source::kRecCtrlListener:
      kivara->SetOnRecCtrlStatusListener(&reentrant);
      device.Change([](auto& p) { p.as_status = AsStatusPage({1, 0, 0, 0}); });
      break;
    case Source::kOperationListener: {
      // Auto pan on channel 1: the channel's operation status becomes 2.
      sim::ScriptedAnswer ok;
      ok.body = "OK\r\n";
      device.device().SetAnswer("/cgi-bin/camctl.cgi", ok);
      kivara->SetOnOperationStatusListener(&reentrant);
      ASSERT_EQ(kivara->CamOperation(KivaraCamOpeInfo{1, 2, 0}, 0, nullptr), 0) << LastErrorOf(*kivara).text;
      break;
    }
    case Source::kControlJobError: {
      // The device refuses the job's request.
      sim::ScriptedAnswer refused;
      refused.status = 403;
      device.device().SetDefaultAnswer(refused);
      kivara->SetOnErrorListener(&reentrant);
      ASSERT_EQ(kivara->CamControl({1, 5, 0, 0, 0, 0}), 0) << LastErrorOf(*kivara).text;
      break;
    }
  }
  // The first health-check poll comes after 3 s, the status poll after 1 s.
  ASSERT_TRUE(reentrant.WaitDone(8000)) << "the call back into the library did not return";

  if (row.action == Action::kDelete) {
    ASSERT_TRUE(reentrant.deleted());
    // The session's threads have ended: the device hears nothing more (after
    // a moment for a request that was on its way to a loaded device).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    device.device().ClearRequests();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(device.Targets().empty()) << device.Targets().front();
    return;
  }
  EXPECT_EQ(reentrant.result(), 0) << LastErrorOf(*kivara).text;
  if (row.action == Action::kRemoveListeners) {
    // The session goes on: it is still logged in and can be ended normally.
    char uid[17] = {};
    ASSERT_EQ(kivara->GetUID(uid, sizeof uid), 0);
    EXPECT_STREQ(uid, "UID0001");
    EXPECT_EQ(kivara->Logout(), 0);
  } else {
    // Ended by the call: no longer logged in, UID forgotten.
    long status = -1;
    EXPECT_EQ(kivara->GetAlarmStatus(&status), -1);
    EXPECT_EQ(LastErrorOf(*kivara).code % 1000, -601);
    char uid[17] = {};
    ASSERT_EQ(kivara->GetUID(uid, sizeof uid), 0);
    EXPECT_STREQ(uid, "-1");
  }
  if (row.action == Action::kLogout) {
    EXPECT_EQ(device.TargetsOf("/cgi-bin/logout.cgi").size(), 1u);
  }
  const auto start = Clock::now();
  delete kivara;
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// Two threads of the library meet, each inside a call that stops or destroys
// the session: neither waits for the other, both return, and the session ends.
struct StoppingCompletion : IAppDeviceCB {
  StoppingCompletion(CKivara* kivara, Meeting* meeting) : kivara(kivara), meeting(meeting) {}
  long OnRecControl(long) override {
    if (fired.exchange(true)) return 0;
    meeting->Arrive(5000);
    kivara->StopConnection();
    meeting->Returned();
    return 0;
  }
  CKivara* kivara;
  Meeting* meeting;
  std::atomic<bool> fired{false};
};

TEST(CrossingStopsTest, TwoCompletionsThatBothStopTheSessionBothReturn) {
  ScriptedRecorder device(0, "BRK-1650");
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  Meeting meeting;
  StoppingCompletion first(&kivara, &meeting);
  StoppingCompletion second(&kivara, &meeting);
  // Each call's completion is the callback given last when it ends: the
  // two share one that fires on its first two calls.
  struct Both : IAppDeviceCB {
    StoppingCompletion* a;
    StoppingCompletion* b;
    std::atomic<int> calls{0};
    long OnRecControl(long v) override { return calls.fetch_add(1) == 0 ? a->OnRecControl(v) : b->OnRecControl(v); }
  } both;
  both.a = &first;
  both.b = &second;
  ASSERT_EQ(kivara.RecControl(KivaraRecCtlInfo{0, 1}, 1, &both), 0);
  ASSERT_EQ(kivara.RecControl(KivaraRecCtlInfo{0, 0}, 1, &both), 0);
  ASSERT_TRUE(meeting.WaitReturned(2, 10000)) << "the two stops waited for each other";
  char uid[17] = {};
  ASSERT_EQ(kivara.GetUID(uid, sizeof uid), 0);
  EXPECT_STREQ(uid, "-1");
}

TEST(CrossingStopsTest, ListenerStopsWhileACompletionDestroysTheSession) {
  ScriptedRecorder device(0, "BRK-1650");
  auto* kivara = new CKivara;
  ASSERT_EQ(kivara->SetParameter(device.Params()), 0);
  ASSERT_EQ(kivara->Login(), 0) << LastErrorOf(*kivara).text;
  Meeting meeting;
  struct StoppingListener : IKivaraListener {
    CKivara* kivara;
    Meeting* meeting;
    std::atomic<bool> fired{false};
    long OnAlarmStatus(long, long, const char*, long) override {
      if (fired.exchange(true)) return 0;
      meeting->Arrive(5000);
      kivara->StopConnection();
      meeting->Returned();
      return 0;
    }
  } listener;
  listener.kivara = kivara;
  listener.meeting = &meeting;
  struct Destroying : IAppDeviceCB {
    CKivara* kivara;
    Meeting* meeting;
    long OnRecControl(long) override {
      meeting->Arrive(5000);
      delete kivara;
      meeting->Returned();
      return 0;
    }
  } completion;
  completion.kivara = kivara;
  completion.meeting = &meeting;
  kivara->SetOnAlarmStatusListener(&listener);
  ASSERT_EQ(kivara->RecControl(KivaraRecCtlInfo{0, 1}, 1, &completion), 0);
  ASSERT_TRUE(meeting.WaitReturned(2, 15000)) << "the stop and the destruction waited for each other";
  // The session's threads have ended: the device hears nothing more.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  device.device().ClearRequests();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(device.Targets().empty()) << device.Targets().front();
}

// Two continuous-control jobs (two channels of a recorder) fail at once and
// each one's error listener call stops the session.
TEST(CrossingStopsTest, TwoControlJobsWhoseErrorsBothStopTheSession) {
  ScriptedRecorder device(1, "CBT-1604");
  device.Change([](ScriptedRecorder::Pages& p) { p.hdrinfo = "CAM_MODEL_01CH=CM-104\r\nCAM_MODEL_02CH=CM-104\r\n"; });
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  sim::ScriptedAnswer refused;
  refused.status = 403;
  device.device().SetDefaultAnswer(refused);
  Meeting meeting;
  struct Stopper : IKivaraListener {
    CKivara* kivara;
    Meeting* meeting;
    std::atomic<int> calls{0};
    long OnError(long, const char*) override {
      if (calls.fetch_add(1) >= 2) return 0;
      meeting->Arrive(5000);
      kivara->StopConnection();
      meeting->Returned();
      return 0;
    }
  } stopper;
  stopper.kivara = &kivara;
  stopper.meeting = &meeting;
  kivara.SetOnErrorListener(&stopper);
  ASSERT_EQ(kivara.CamControl({1, 5, 0, 0, 0, 0}), 0) << LastErrorOf(kivara).text;
  ASSERT_EQ(kivara.CamControl({2, 5, 0, 0, 0, 0}), 0) << LastErrorOf(kivara).text;
  ASSERT_TRUE(meeting.WaitReturned(2, 10000)) << "the two stops waited for each other";
  char uid[17] = {};
  ASSERT_EQ(kivara.GetUID(uid, sizeof uid), 0);
  EXPECT_STREQ(uid, "-1");
}

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  for (Source s : {Source::kAlarmListener, Source::kStatusThreadError, Source::kHealthCheckError,
                   Source::kRecCompletion, Source::kAlarmCompletion, Source::kCamCompletion, Source::kRecCtrlListener,
                   Source::kOperationListener, Source::kControlJobError}) {
    for (Action a : {Action::kLogout, Action::kStopConnection, Action::kRemoveListeners, Action::kDelete}) {
      rows.push_back({s, a});
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryThread, ReentrantCallTest, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(Name(info.param.source)) + "_" + Name(info.param.action);
                         });

}  // namespace
}  // namespace tarn::testing
