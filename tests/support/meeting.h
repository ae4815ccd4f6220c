// Two callers that must both be inside their calls before either goes on,
// and a count of the calls that have returned since.
#ifndef TARN_TESTS_SUPPORT_MEETING_H_
#define TARN_TESTS_SUPPORT_MEETING_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarn::testing {

class Meeting {
 public:
  // Waits until two callers have arrived, or at most ms; true when both did.
  bool Arrive(int ms = 8000) {
    std::unique_lock<std::mutex> lock(mu_);
    ++arrived_;
    cv_.notify_all();
    const bool both = cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return arrived_ >= 2; });
    if (both) ++met_;
    return both;
  }
  // How many callers arrived to find the other there.
  int met() {
    std::lock_guard<std::mutex> lock(mu_);
    return met_;
  }
  void Returned() {
    std::lock_guard<std::mutex> lock(mu_);
    ++returned_;
    cv_.notify_all();
  }
  bool WaitReturned(int n, int ms) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return returned_ >= n; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int arrived_ = 0;
  int met_ = 0;
  int returned_ = 0;
};

}  // namespace tarn::testing

#endif  // TARN_TESTS_SUPPORT_MEETING_H_
