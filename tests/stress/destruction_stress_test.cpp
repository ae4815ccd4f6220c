// Sessions destroyed at a random moment of each kind of background work:
// status polls, the health check, asynchronous operations held by a silent
// device, a Login held by the device on another thread, and destruction from
// a listener or a completion on the library's own threads. Each destruction
// returns promptly, owes no completion, and leaves the device quiet.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kivara/kivara.h"
#include "stress_support.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

using Clock = std::chrono::steady_clock;

enum class Work {
  kStatusPolls,
  kHealthCheck,
  kHeldOperations,
  kHeldLogin,
  kListenerDestroys,
  kCompletionDestroys,
};
constexpr int kWorkKinds = 6;

const char* Name(Work w) {
  switch (w) {
    case Work::kStatusPolls:
      return "status polls";
    case Work::kHealthCheck:
      return "health check";
    case Work::kHeldOperations:
      return "held asynchronous operations";
    case Work::kHeldLogin:
      return "held login";
    case Work::kListenerDestroys:
      return "destruction from a listener";
    case Work::kCompletionDestroys:
      return "destruction from a completion";
  }
  return "";
}

sim::ScriptedAnswer Held() {
  sim::ScriptedAnswer answer;
  answer.fault = sim::Fault::kNoAnswer;
  return answer;
}

// Deletes the CKivara it is given from inside its first call.
class Destroyer : public IKivaraListener, public IAppDeviceCB {
 public:
  explicit Destroyer(CKivara* kivara) : kivara_(kivara) {}
  long OnAlarmStatus(long, long, const char*, long) override { return Destroy(); }
  long OnRecControl(long) override { return Destroy(); }
  bool WaitDestroyed(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!destroyed_.load() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return destroyed_.load();
  }

 private:
  long Destroy() {
    if (CKivara* kivara = kivara_.exchange(nullptr)) {
      delete kivara;
      destroyed_.store(true);
    }
    return 0;
  }
  std::atomic<CKivara*> kivara_;
  std::atomic<bool> destroyed_{false};
};

// One round: a session doing `work`, destroyed after `delay_ms`. Returns a
// text naming what went wrong, empty when all held.
std::string RunOnce(Work work, int delay_ms) {
  ScriptedRecorder device(1, "CBT-6407");
  KivaraNetworkParam params = device.Params();
  params.HttpTimeOut = 20;  // only the stop or the destruction ends a held request
  params.lHealthCheck = work == Work::kHealthCheck ? 1 : 0;
  auto* kivara = new CKivara;
  RecordingListener listener;
  CountingCompletions completions;
  Destroyer destroyer(kivara);
  if (kivara->SetParameter(params) != 0) return "SetParameter failed";
  kivara->SetOnErrorListener(&listener);

  std::thread login_thread;
  std::atomic<long> login_result{1};
  std::atomic<int64_t> login_ms{0};
  int64_t accepted = 0;
  if (work == Work::kHeldLogin) {
    device.device().SetAnswer(delay_ms % 2 == 0 ? "/cgi-bin/ulogin.cgi" : "/cgi-bin/settimeout.cgi", Held());
    // The login runs on its own copy; the test's copy is stopped and
    // destroyed meanwhile.
    login_thread = std::thread([copy = CKivara(*kivara), &login_result, &login_ms]() mutable {
      const auto start = Clock::now();
      login_result.store(copy.Login());
      login_ms.store(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    });
  } else {
    if (kivara->Login() != 0) return "Login failed: " + LastErrorOf(*kivara).text;
    kivara->SetOnAlarmStatusListener(work == Work::kListenerDestroys ? static_cast<IKivaraListener*>(&destroyer)
                                                                     : &listener);
    kivara->SetOnRecCtrlStatusListener(&listener);
    kivara->SetOnDeviceStatusListener(&listener);
  }
  if (work == Work::kHeldOperations) {
    device.device().SetAnswer("/cgi-bin/rec.cgi", Held());
    for (int i = 0; i < 4; ++i) {
      if (kivara->RecControl({1 + i, 1}, 1, &completions) == 0) ++accepted;
      if (kivara->AlarmOperation({1, 1}, 1, &completions) == 0) ++accepted;
    }
  }
  if (work == Work::kCompletionDestroys && kivara->RecControl({1, 1}, 1, &destroyer) != 0) {
    return "RecControl refused";
  }

  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  const auto start = Clock::now();
  if (work == Work::kListenerDestroys || work == Work::kCompletionDestroys) {
    // The first status poll comes after a second.
    if (!destroyer.WaitDestroyed(5000)) return "the library thread's destruction did not happen or return";
  } else {
    if (work == Work::kHeldLogin) kivara->StopConnection();
    delete kivara;
  }
  const auto took = Clock::now() - start;
  if (took > std::chrono::seconds(3)) return "destruction took too long";
  if (completions.Count() != accepted) {
    return "completions " + std::to_string(completions.Count()) + " of " + std::to_string(accepted);
  }
  if (login_thread.joinable()) {
    login_thread.join();
    if (login_result.load() != -1) return "a stopped login did not fail";
    if (login_ms.load() > 3000 + delay_ms) return "a stopped login did not end promptly";
  }
  // Nothing of the session runs any more: not even the next status poll.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  device.device().ClearRequests();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  if (!device.Targets().empty()) return "the device still heard " + device.Targets().front();
  return "";
}

TEST(DestructionStressTest, DestructionDuringEachKindOfBackgroundWork) {
  const double seconds = StressSeconds();
  const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
  Watchdog watchdog("destruction rounds", std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000) + 90000));
  constexpr int kWorkers = 3;
  std::atomic<int> rounds{0};
  std::vector<std::thread> workers;
  std::mutex failures_mu;
  std::vector<std::string> failures;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      Dice dice(static_cast<uint32_t>(77 + w));
      // Each kind at least once, then on until the deadline.
      for (int k = w; k < kWorkKinds || Clock::now() < deadline; k += kWorkers) {
        const Work work = static_cast<Work>(k % kWorkKinds);
        const int delay_ms = dice.Roll(400);
        const std::string failure = RunOnce(work, delay_ms);
        rounds.fetch_add(1);
        if (!failure.empty()) {
          std::lock_guard<std::mutex> lock(failures_mu);
          failures.push_back(std::string(Name(work)) + " after " + std::to_string(delay_ms) + " ms: " + failure);
        }
      }
    });
  }
  for (std::thread& t : workers) t.join();
  EXPECT_GE(rounds.load(), kWorkKinds);
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

}  // namespace
}  // namespace tarn::testing
