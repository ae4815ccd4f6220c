// What the stress tests share: how long each runs, a watchdog that ends a
// hung run with a message instead of a silent time-out, a per-thread random
// source, and callbacks that count their completions.
#ifndef TARN_TESTS_STRESS_STRESS_SUPPORT_H_
#define TARN_TESTS_STRESS_STRESS_SUPPORT_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "kivara/kivara.h"

namespace tarn::testing {

// Seconds each stress test runs its loops: TARNLIB_STRESS_SECONDS, else a
// short default that keeps the suite quick (also under the sanitizers).
double StressSeconds();

// Ends the process with a message when it is not disarmed in time: a call
// into the library that never returns shows up as a named hang.
class Watchdog {
 public:
  Watchdog(std::string what, std::chrono::milliseconds limit);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

// A small random source per thread, seeded from the thread's index so that
// a run can be told apart from another in a failure message.
class Dice {
 public:
  explicit Dice(uint32_t seed) : engine_(seed) {}
  int Roll(int sides) { return std::uniform_int_distribution<int>(0, sides - 1)(engine_); }
  bool OneIn(int n) { return Roll(n) == 0; }

 private:
  std::minstd_rand engine_;
};

// Counts completions per kind; may call back into the library from the
// worker (re-entrant) when a session is given.
class CountingCompletions : public IAppDeviceCB {
 public:
  long OnAlarmOperation() override;
  long OnRecControl(long) override;

  // From now on, about one completion in every n stops the session from
  // inside the call (0: never), and as many others set listener (when not
  // null) as the session's alarm and operation-status listener again, so
  // that a completion's setter meets the listener's own calls.
  void StopFromInsideOneIn(CKivara* kivara, int n, IKivaraListener* listener = nullptr);
  int64_t Count() const { return alarms_.load() + recs_.load(); }

 private:
  void MaybeStop();
  std::atomic<int64_t> alarms_{0};
  std::atomic<int64_t> recs_{0};
  std::atomic<CKivara*> kivara_{nullptr};
  std::atomic<IKivaraListener*> listener_{nullptr};
  std::atomic<int> one_in_{0};
  std::atomic<uint32_t> calls_{0};
};

}  // namespace tarn::testing

#endif  // TARN_TESTS_STRESS_STRESS_SUPPORT_H_
