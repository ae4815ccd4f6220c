// A listener call that stops the session while another thread replaces that
// listener: neither waits for the other, and what an application thread is
// promised still holds: once a setter or StopConnection has returned there,
// the old listener is not called any more.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kivara/kivara.h"
#include "support/kivara_test_util.h"
#include "support/meeting.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The listener kinds, each with the event that makes the library call it.
enum class Kind { kAlarm, kRecCtrl, kOperationStatus, kError, kDeviceStatus };

const char* Name(Kind k) {
  switch (k) {
    case Kind::kAlarm:
      return "Alarm";
    case Kind::kRecCtrl:
      return "RecCtrl";
    case Kind::kOperationStatus:
      return "OperationStatus";
    case Kind::kError:
      return "Error";
    case Kind::kDeviceStatus:
      return "DeviceStatus";
  }
  return "";
}

long SetListener(CKivara& kivara, Kind kind, IKivaraListener* listener) {
  switch (kind) {
    case Kind::kAlarm:
      return kivara.SetOnAlarmStatusListener(listener);
    case Kind::kRecCtrl:
      return kivara.SetOnRecCtrlStatusListener(listener);
    case Kind::kOperationStatus:
      return kivara.SetOnOperationStatusListener(listener);
    case Kind::kError:
      return kivara.SetOnErrorListener(listener);
    case Kind::kDeviceStatus:
      return kivara.SetOnDeviceStatusListener(listener);
  }
  return -2;
}

// Sets the listener of kind and makes the device (or the session) give it
// a call on a library thread soon: the status thread for the alarm,
// recording and error listeners, the operation-status thread for the
// other.
void Provoke(ScriptedRecorder& device, CKivara& kivara, Kind kind, IKivaraListener* listener) {
  switch (kind) {
    case Kind::kAlarm:
      ASSERT_EQ(kivara.SetOnAlarmStatusListener(listener), 0);
      break;
    case Kind::kRecCtrl:
      ASSERT_EQ(kivara.SetOnRecCtrlStatusListener(listener), 0);
      device.Change([](auto& p) { p.as_status = AsStatusPage({1, 0, 0, 0}); });
      break;
    case Kind::kOperationStatus:
      ASSERT_EQ(kivara.SetOnOperationStatusListener(listener), 0);
      // Auto pan on channel 1: the channel's operation status becomes 2.
      {
        sim::ScriptedAnswer ok;
        ok.body = "OK\r\n";
        device.device().SetAnswer("/cgi-bin/camctl.cgi", ok);
      }
      ASSERT_EQ(kivara.CamOperation(KivaraCamOpeInfo{1, 2, 0}, 0, nullptr), 0) << LastErrorOf(kivara).text;
      break;
    case Kind::kError: {
      // The status thread polls while an alarm listener is set; its failed
      // poll goes to the error listener.
      static IKivaraListener quiet;
      ASSERT_EQ(kivara.SetOnAlarmStatusListener(&quiet), 0);
      ASSERT_EQ(kivara.SetOnErrorListener(listener), 0);
      device.Change([](auto& p) { p.as_status_status = 500; });
      break;
    }
    case Kind::kDeviceStatus:
      // On a camera (see DeviceFor): its first poll reports channel 1
      // connected.
      ASSERT_EQ(kivara.SetOnDeviceStatusListener(listener), 0);
      break;
  }
}

// The device each kind is provoked on: a camera reports its connection
// without further pages.
std::unique_ptr<ScriptedRecorder> DeviceFor(Kind kind, long recorder_type, const char* recorder_model) {
  if (kind == Kind::kDeviceStatus) return std::make_unique<ScriptedRecorder>(2, "CM-104");
  return std::make_unique<ScriptedRecorder>(recorder_type, recorder_model);
}

// On its first call (of any kind, on a library thread): meets the other
// side, gives it time to block in the setter, then stops the session.
struct StoppingListener : IKivaraListener {
  CKivara* kivara = nullptr;
  Meeting* meeting = nullptr;
  std::atomic<bool> fired{false};
  long Fire() {
    if (fired.exchange(true)) return 0;
    meeting->Arrive();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kivara->StopConnection();
    meeting->Returned();
    return 0;
  }
  long OnError(long, const char*) override { return Fire(); }
  long OnAlarmStatus(long, long, const char*, long) override { return Fire(); }
  long OnRecCtrlStatus(long, long) override { return Fire(); }
  long OnOperationStatus(long, long) override { return Fire(); }
  long OnDeviceStatus(long, long) override { return Fire(); }
};

// A completion (or a control job's error listener) that, once the stopping
// listener is inside its call, replaces that listener.
struct ReplacingCall : IAppDeviceCB, IKivaraListener {
  CKivara* kivara = nullptr;
  Meeting* meeting = nullptr;
  Kind kind = Kind::kAlarm;
  IKivaraListener* replacement = nullptr;
  std::atomic<bool> fired{false};
  long Fire() {
    if (fired.exchange(true)) return 0;
    meeting->Arrive();
    SetListener(*kivara, kind, replacement);
    meeting->Returned();
    return 0;
  }
  long OnRecControl(long) override { return Fire(); }
  long OnCamOperation(long) override { return Fire(); }
  long OnError(long, const char*) override { return Fire(); }
};

// Where the setter is called from.
enum class SetterThread { kRecCompletion, kControlJobError, kCamCompletion };

struct Row {
  Kind kind;
  SetterThread setter;
};

class ListenerStopCrossesSetterTest : public ::testing::TestWithParam<Row> {};

TEST_P(ListenerStopCrossesSetterTest, BothReturnAndTheSessionEnds) {
  const Row row = GetParam();
  // Heap objects, left behind if the two calls wait for each other: the
  // test then fails instead of hanging the suite.
  auto device = DeviceFor(row.kind, 1, "CBT-1604");
  device->Change([](ScriptedRecorder::Pages& p) { p.hdrinfo = "CAM_MODEL_01CH=CM-104\r\nCAM_MODEL_02CH=CM-104\r\n"; });
  auto kivara = std::make_unique<CKivara>();
  auto meeting = std::make_unique<Meeting>();
  auto stopper = std::make_unique<StoppingListener>();
  auto replacer = std::make_unique<ReplacingCall>();
  auto replacement = std::make_unique<RecordingListener>();
  stopper->kivara = kivara.get();
  stopper->meeting = meeting.get();
  replacer->kivara = kivara.get();
  replacer->meeting = meeting.get();
  replacer->kind = row.kind;
  replacer->replacement = replacement.get();
  ASSERT_EQ(kivara->SetParameter(device->Params()), 0);
  ASSERT_EQ(kivara->Login(), 0) << LastErrorOf(*kivara).text;
  // The stopping listener's call waits at the meeting for the other side.
  Provoke(*device, *kivara, row.kind, stopper.get());

  switch (row.setter) {
    case SetterThread::kRecCompletion:
      ASSERT_EQ(kivara->RecControl(KivaraRecCtlInfo{1, 1}, 1, replacer.get()), 0) << LastErrorOf(*kivara).text;
      break;
    case SetterThread::kCamCompletion:
      ASSERT_EQ(kivara->CamOperation(KivaraCamOpeInfo{1, 5, 1}, 1, replacer.get()), 0) << LastErrorOf(*kivara).text;
      break;
    case SetterThread::kControlJobError: {
      // A control job whose request the device refuses reports on the
      // job's thread through the error listener (a separate one from the
      // stopping listener's kind).
      ASSERT_NE(row.kind, Kind::kError);
      sim::ScriptedAnswer refused;
      refused.status = 403;
      device->device().SetDefaultAnswer(refused);
      ASSERT_EQ(kivara->SetOnErrorListener(replacer.get()), 0);
      ASSERT_EQ(kivara->CamControl({1, 5, 0, 0, 0, 0}), 0) << LastErrorOf(*kivara).text;
      break;
    }
  }

  if (!meeting->WaitReturned(2, 15000)) {
    (void)device.release(), (void)kivara.release(), (void)meeting.release();
    (void)stopper.release(), (void)replacer.release(), (void)replacement.release();
    FAIL() << "the stopping listener and the setter waited for each other";
  }
  EXPECT_EQ(meeting->met(), 2) << "the two calls did not overlap";
  char uid[17] = {};
  ASSERT_EQ(kivara->GetUID(uid, sizeof uid), 0);
  EXPECT_STREQ(uid, "-1");
  // Stopped: the replacement is never called by the session's threads.
  EXPECT_TRUE(replacement->Calls().empty()) << replacement->Calls().front().kind;
  const auto start = Clock::now();
  kivara.reset();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

std::vector<Row> CrossingRows() {
  return {
      {Kind::kAlarm, SetterThread::kRecCompletion},           {Kind::kRecCtrl, SetterThread::kRecCompletion},
      {Kind::kOperationStatus, SetterThread::kRecCompletion}, {Kind::kError, SetterThread::kRecCompletion},
      {Kind::kAlarm, SetterThread::kControlJobError},         {Kind::kOperationStatus, SetterThread::kControlJobError},
      {Kind::kDeviceStatus, SetterThread::kCamCompletion}};
}

INSTANTIATE_TEST_SUITE_P(EveryListener, ListenerStopCrossesSetterTest, ::testing::ValuesIn(CrossingRows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(Name(info.param.kind)) + "_" +
                                  (info.param.setter == SetterThread::kRecCompletion     ? "RecCompletion"
                                   : info.param.setter == SetterThread::kControlJobError ? "ControlJobError"
                                                                                         : "CamCompletion");
                         });

// The alarm listener replaces the operation-status listener while the
// operation-status listener replaces the alarm listener: each setter would
// wait for the other's call.
TEST(ListenerSettersCrossTest, TwoListenersThatReplaceEachOtherBothReturn) {
  auto device = std::make_unique<ScriptedRecorder>(0, "BRK-1650");
  auto kivara = std::make_unique<CKivara>();
  auto meeting = std::make_unique<Meeting>();
  struct Replacer : IKivaraListener {
    CKivara* kivara = nullptr;
    Meeting* meeting = nullptr;
    std::atomic<bool> fired{false};
    long Fire(Kind other) {
      if (fired.exchange(true)) return 0;
      meeting->Arrive();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      SetListener(*kivara, other, nullptr);
      meeting->Returned();
      return 0;
    }
    long OnAlarmStatus(long, long, const char*, long) override { return Fire(Kind::kOperationStatus); }
    long OnOperationStatus(long, long) override { return Fire(Kind::kAlarm); }
  };
  auto alarm = std::make_unique<Replacer>();
  auto operation = std::make_unique<Replacer>();
  alarm->kivara = operation->kivara = kivara.get();
  alarm->meeting = operation->meeting = meeting.get();
  ASSERT_EQ(kivara->SetParameter(device->Params()), 0);
  ASSERT_EQ(kivara->Login(), 0) << LastErrorOf(*kivara).text;
  Provoke(*device, *kivara, Kind::kOperationStatus, operation.get());
  Provoke(*device, *kivara, Kind::kAlarm, alarm.get());
  if (!meeting->WaitReturned(2, 15000)) {
    (void)device.release(), (void)kivara.release(), (void)meeting.release();
    (void)alarm.release(), (void)operation.release();
    FAIL() << "the two setters waited for each other";
  }
  EXPECT_EQ(meeting->met(), 2) << "the two calls did not overlap";
  // The session goes on and ends normally.
  EXPECT_EQ(kivara->Logout(), 0) << LastErrorOf(*kivara).text;
}

// On an application thread a setter, and StopConnection, return only once
// the old listener's call in progress has ended; so does the destruction
// of the last CKivara, however long that call blocks.
struct BlockingListener : IKivaraListener {
  std::mutex mu;
  std::condition_variable cv;
  bool entered = false;
  std::atomic<bool> returned{false};
  std::atomic<int> calls{0};
  long Block() {
    if (calls.fetch_add(1) > 0) return 0;
    {
      std::lock_guard<std::mutex> lock(mu);
      entered = true;
    }
    cv.notify_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    returned.store(true);
    return 0;
  }
  bool WaitEntered(int ms) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return entered; });
  }
  long OnError(long, const char*) override { return Block(); }
  long OnAlarmStatus(long, long, const char*, long) override { return Block(); }
  long OnRecCtrlStatus(long, long) override { return Block(); }
  long OnOperationStatus(long, long) override { return Block(); }
  long OnDeviceStatus(long, long) override { return Block(); }
};

enum class AppAction { kSetter, kStopConnection, kDestroy };

const char* Name(AppAction a) {
  switch (a) {
    case AppAction::kSetter:
      return "Setter";
    case AppAction::kStopConnection:
      return "StopConnection";
    case AppAction::kDestroy:
      return "Destroy";
  }
  return "";
}

struct GuaranteeRow {
  Kind kind;
  AppAction action;
};

class ApplicationThreadWaitTest : public ::testing::TestWithParam<GuaranteeRow> {};

TEST_P(ApplicationThreadWaitTest, ReturnsOnlyOnceTheCallInProgressHasEnded) {
  const GuaranteeRow row = GetParam();
  const std::unique_ptr<ScriptedRecorder> device = DeviceFor(row.kind, 0, "BRK-1650");
  BlockingListener listener;
  auto kivara = std::make_unique<CKivara>();
  ASSERT_EQ(kivara->SetParameter(device->Params()), 0);
  ASSERT_EQ(kivara->Login(), 0) << LastErrorOf(*kivara).text;
  Provoke(*device, *kivara, row.kind, &listener);
  ASSERT_TRUE(listener.WaitEntered(8000));
  switch (row.action) {
    case AppAction::kSetter:
      EXPECT_EQ(SetListener(*kivara, row.kind, nullptr), 0);
      break;
    case AppAction::kStopConnection:
      EXPECT_EQ(kivara->StopConnection(), 0);
      break;
    case AppAction::kDestroy:
      kivara.reset();
      break;
  }
  EXPECT_TRUE(listener.returned.load()) << "returned while the old listener was still being called";
  const int calls = listener.calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(listener.calls.load(), calls) << "called again after the return";
}

std::vector<GuaranteeRow> GuaranteeRows() {
  std::vector<GuaranteeRow> rows;
  for (Kind kind : {Kind::kAlarm, Kind::kRecCtrl, Kind::kOperationStatus, Kind::kError, Kind::kDeviceStatus}) {
    for (AppAction action : {AppAction::kSetter, AppAction::kStopConnection, AppAction::kDestroy}) {
      // The error listener goes on receiving the application's own errors
      // after a stop: only its setter (or the destruction) releases it.
      if (kind == Kind::kError && action == AppAction::kStopConnection) continue;
      rows.push_back({kind, action});
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryListener, ApplicationThreadWaitTest, ::testing::ValuesIn(GuaranteeRows()),
                         [](const ::testing::TestParamInfo<GuaranteeRow>& info) {
                           return std::string(Name(info.param.kind)) + "_" + Name(info.param.action);
                         });

}  // namespace
}  // namespace tarn::testing
