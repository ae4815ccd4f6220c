/*
 * Sets the run time of the stress loops, aborts a run that overstays its limit, and counts
 * completions. Some completions call back into the session from inside the call, as chosen by a
 * shared counter.
 */
#include "stress_support.h"

#include <cstdio>
#include <cstdlib>

namespace tarn::testing {

double StressSeconds() {
  if (const char* text = std::getenv("TARNLIB_STRESS_SECONDS")) {
    const double seconds = std::atof(text);
    // Text that is not a number reads as 0 and so falls through to the default.
    if (seconds > 0) return seconds;
  }
  return 2.0;
}

Watchdog::Watchdog(std::string what, std::chrono::milliseconds limit) {
  thread_ = std::thread([this, what = std::move(what), limit] {
    std::unique_lock<std::mutex> lock(mu_);
    if (!cv_.wait_for(lock, limit, [&] { return done_; })) {
      std::fprintf(stderr, "stress: %s did not end within %lld ms: a call hangs\n", what.c_str(),
                   static_cast<long long>(limit.count()));
      std::fflush(stderr);
      std::abort();
    }
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    done_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

long CountingCompletions::OnAlarmOperation() {
  alarms_.fetch_add(1);
  MaybeStop();
  return 0;
}

long CountingCompletions::OnRecControl(long) {
  recs_.fetch_add(1);
  MaybeStop();
  return 0;
}

void CountingCompletions::StopFromInsideOneIn(CKivara* kivara, int n, IKivaraListener* listener) {
  kivara_.store(kivara);
  listener_.store(listener);
  // Stored last and loaded first in MaybeStop, so a thread that sees the new n also sees the
  // session and listener set with it.
  one_in_.store(n);
}

void CountingCompletions::MaybeStop() {
  const int n = one_in_.load();
  CKivara* kivara = kivara_.load();
  if (n <= 0 || kivara == nullptr) return;
  // With n = 7, calls 0, 7, 14 stop the session and calls 1, 8, 15 set the listeners.
  const uint32_t call = calls_.fetch_add(1) % static_cast<uint32_t>(n);
  IKivaraListener* listener = listener_.load();
  if (call == 0) {
    kivara->StopConnection();
  } else if (call == 1 && listener != nullptr) {
    kivara->SetOnAlarmStatusListener(listener);
    kivara->SetOnOperationStatusListener(listener);
  }
}

}  // namespace tarn::testing
