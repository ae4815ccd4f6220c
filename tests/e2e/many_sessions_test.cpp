// Many sessions at once against one simulated recorder: concurrent logins,
// status notifications, asynchronous operations from several application
// threads, stops and destruction in any order. Run under the sanitizers it
// shows races and leaks that single-session tests cannot.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "kivara/kivara.h"
#include "sim/sim_device.h"
#include "support/kivara_test_util.h"

namespace tarn::testing {
namespace {

class Completions : public IAppDeviceCB {
 public:
  long OnAlarmOperation() override {
    ++alarms;
    return 0;
  }
  long OnRecControl(long) override {
    ++recs;
    return 0;
  }
  std::atomic<int> alarms{0};
  std::atomic<int> recs{0};
};

TEST(ManySessionsTest, ConcurrentSessionsOnOneRecorder) {
  sim::DeviceConfig config;
  config.family = sim::Family::kCobalt;
  config.model_text = "CBT-6407";
  sim::SimDevice device(config);
  constexpr int kSessions = 12;
  constexpr int kRounds = 3;

  // Listeners and callbacks outlive the sessions that call them.
  std::vector<std::unique_ptr<RecordingListener>> listeners;
  std::vector<std::unique_ptr<Completions>> completions;
  for (int i = 0; i < kSessions; ++i) {
    listeners.push_back(std::make_unique<RecordingListener>());
    completions.push_back(std::make_unique<Completions>());
  }
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kSessions; ++i) {
    threads.emplace_back([&, i] {
      RecordingListener& listener = *listeners[static_cast<std::size_t>(i)];
      Completions& done = *completions[static_cast<std::size_t>(i)];
      auto kivara = std::make_unique<CKivara>();
      KivaraNetworkParam p = DefaultParams(1, device.port());
      p.UserName = "admin";
      p.Password = "admin";
      p.lHealthCheck = i % 2;
      if (kivara->SetParameter(p) != 0) {
        ++failures;
        return;
      }
      kivara->SetOnErrorListener(&listener);
      for (int round = 0; round < kRounds; ++round) {
        if (kivara->Login() != 0) {
          ++failures;
          return;
        }
        kivara->SetOnAlarmStatusListener(&listener);
        kivara->SetOnRecCtrlStatusListener(&listener);
        kivara->SetOnDeviceStatusListener(&listener);
        // A second application thread works on the same session.
        std::thread helper([&] {
          for (int k = 0; k < 3; ++k) kivara->RecControl({static_cast<long>(1 + k), 1}, 1, &done);
          long status = 0;
          kivara->GetRecControlStatus(1, &status);
        });
        for (int k = 0; k < 3; ++k) kivara->AlarmOperation({static_cast<long>(1 + i), 2}, 1, &done);
        KivaraConnectedCamInfo records[4] = {};
        if (kivara->GetConnectedCamInfo("1111", records) != 0) ++failures;
        helper.join();
        // Half of the sessions stop while operations may still run.
        if ((i + round) % 2 == 0) kivara->StopConnection();
        kivara->Logout();
      }
      kivara.reset();
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  for (int i = 0; i < kSessions; ++i) {
    // Every asynchronous operation completed exactly once.
    EXPECT_EQ(completions[static_cast<std::size_t>(i)]->alarms.load(), 3 * kRounds) << i;
    EXPECT_EQ(completions[static_cast<std::size_t>(i)]->recs.load(), 3 * kRounds) << i;
  }
  // StopConnection ends a session on the library's side only; the device
  // keeps those sessions until they time out. Every Logout ended its own.
  EXPECT_EQ(device.model().ValidSessionCount(), static_cast<std::size_t>(kSessions * kRounds / 2));
}

}  // namespace
}  // namespace tarn::testing
