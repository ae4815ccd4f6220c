// The asynchronous worker records: a stop that comes right after a start or
// before a worker's request, a start after the session has left the
// logged-in state, records purged while others are being launched, a worker
// that cannot be started, and a completion callback that throws.
#include "core/async_operations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "core/error_code.h"
#include "platform/clock.h"
#include "sim/scripted_device.h"
#include "support/kivara_test_util.h"

namespace tarn {
namespace {

class CountingCallback : public IAppDeviceCB {
 public:
  long OnAlarmOperation() override {
    ++calls;
    return 0;
  }
  std::atomic<int> calls{0};
};

long RunAlarm(
    AsyncOperations& async, IAppDeviceCB* cb, const std::string& path,
    AsyncOperations::Complete complete = [](IAppDeviceCB* c, const AsyncRecord&) { c->OnAlarmOperation(); }) {
  auto record = std::make_unique<AsyncRecord>();
  record->path = path;
  return async.Run(AsyncKind::kAlarmOperation, Fn::kAlarmOperation, CallbackKind::kAlarmOperation, std::move(record), 1,
                   cb, std::move(complete));
}

class AsyncStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.ok());
    sim::ScriptedAnswer silent;
    silent.fault = sim::Fault::kNoAnswer;
    device_.SetAnswer("/cgi-bin/alarm.cgi", silent);
    ConnectionParams p;
    p.device_type = 1;
    p.access_type = 1;
    p.http_url = "127.0.0.1";
    p.http_port = device_.port();
    p.http_timeout = 1;
    p.retry_count = 2;
    p.retry_time = 1;  // about 5 s if the stop were lost
    core_.SetParams(p);
    core_.SetState(kLoggedIn);
  }
  sim::ScriptedDevice device_;
  SessionCore core_;
  AsyncOperations async_{core_};
};

TEST_F(AsyncStopTest, StopRightAfterTheStartIsNotLost) {
  for (int i = 0; i < 5; ++i) {
    CountingCallback cb;
    ASSERT_EQ(RunAlarm(async_, &cb, "/cgi-bin/alarm.cgi?n=" + std::to_string(i)), 0);
    const int64_t start = MonotonicMs();
    async_.CancelAll();
    async_.WaitUntilEmpty();
    EXPECT_EQ(cb.calls.load(), 1);
    EXPECT_LT(MonotonicMs() - start, 1000) << "the stop waited out the whole request";
  }
}

// A stop that cancels the lists while a worker has not yet published its
// channel: the worker must not send its request afterwards.
TEST_F(AsyncStopTest, WorkerCancelledBeforeItsRequestSendsNothing) {
  std::promise<void> go;
  std::shared_future<void> released = go.get_future().share();
  std::atomic<int32_t> result{0};
  std::atomic<int> completions{0};
  auto work = [&](AsyncRecord& r) {
    released.wait();
    result = async_.RunRequest(AsyncKind::kAlarmOperation, &r, "/cgi-bin/alarm.cgi?late=1", Fn::kAlarmOperation);
    return result.load();
  };
  const int32_t launched =
      async_.Launch(AsyncKind::kAlarmOperation, Fn::kAlarmOperation, std::make_unique<AsyncRecord>(), work,
                    [&](const AsyncRecord&) { ++completions; });
  async_.CancelAll();
  go.set_value();
  async_.WaitUntilEmpty();
  ASSERT_EQ(launched, 0);
  EXPECT_EQ(result.load(), ErrorCodeOf(Lead::k2, Stage::k2, Fn::kAlarmOperation, 704));
  EXPECT_EQ(completions.load(), 1);
  EXPECT_TRUE(device_.Requests().empty()) << device_.Requests().size() << " request(s) sent after the stop";
}

// An operation whose caller saw the session logged in but that reaches the
// lists after a stop has changed the state starts nothing.
TEST_F(AsyncStopTest, StartAfterTheStateChangeStartsNothing) {
  core_.SetState(kParametersSet);
  CountingCallback cb;
  EXPECT_EQ(RunAlarm(async_, &cb, "/cgi-bin/alarm.cgi?late=1"), -1);
  EXPECT_EQ(core_.LastError(), ErrorCodeOf(Lead::k2, Stage::k1, Fn::kAlarmOperation, 601));
  EXPECT_EQ(async_.ListedForTesting(AsyncKind::kAlarmOperation), 0u);
  EXPECT_EQ(async_.OutstandingForTesting(), 0);
  async_.WaitUntilEmpty();
  EXPECT_EQ(cb.calls.load(), 0);
  EXPECT_TRUE(device_.Requests().empty());
}

TEST(AsyncOperationsTest, RecordsPurgedWhileOthersAreLaunched) {
  SessionCore core;
  core.SetState(kLoggedIn);
  AsyncOperations async(core);
  CountingCallback cb;
  std::atomic<bool> stop{false};
  std::thread purger([&] {
    while (!stop.load()) async.PurgeFinished(AsyncKind::kAlarmOperation);
  });
  for (int i = 0; i < 500; ++i) {
    // Beyond the cap of outstanding operations a call is refused with 902;
    // it is admitted again once workers have finished.
    while (RunAlarm(async, &cb, "") != 0) {
      ASSERT_EQ(core.LastError() % 1000, 902);
      std::this_thread::yield();
    }
  }
  stop = true;
  purger.join();
  async.WaitUntilEmpty();
  EXPECT_EQ(cb.calls.load(), 500);
  EXPECT_EQ(async.ListedForTesting(AsyncKind::kAlarmOperation), 0u);
}

TEST(AsyncOperationsTest, WorkerThatCannotStartRecords902AndListsNothing) {
  SessionCore core;
  core.SetState(kLoggedIn);
  AsyncOperations async(core);
  CountingCallback cb;
  Thread::FailNextStartsForTesting(1);
  EXPECT_EQ(RunAlarm(async, &cb, ""), -1);
  Thread::FailNextStartsForTesting(0);
  EXPECT_EQ(core.LastError(), 31117902);
  EXPECT_EQ(async.ListedForTesting(AsyncKind::kAlarmOperation), 0u);
  async.WaitUntilEmpty();
  EXPECT_EQ(cb.calls.load(), 0);
}

TEST(AsyncOperationsTest, ThrowingCallbackIsReportedAndTheRecordFinishes) {
  SessionCore core;
  core.SetState(kLoggedIn);
  core.SetNotifying(true);
  testing::RecordingListener listener;
  core.listeners().error.Store(&listener);
  AsyncOperations async(core);
  CountingCallback cb;
  ASSERT_EQ(RunAlarm(async, &cb, "",
                     [](IAppDeviceCB*, const AsyncRecord&) { throw std::runtime_error("application fault"); }),
            0);
  async.WaitUntilEmpty();  // returns: the record was marked finished
  ASSERT_EQ(listener.CallsOf("error").size(), 1u);
  EXPECT_EQ(listener.CallsOf("error")[0].a, -31217999);
}

}  // namespace
}  // namespace tarn
