/*
 * Holds each request until both the stall and its own slow delay have passed, then picks the
 * status to answer with. The setters share one mutex with the waiting requests and wake them to
 * work out their time again; SetStatus wakes nobody, since the status is read only after the wait.
 */
#include "sim/answer_faults.h"

#include <algorithm>

namespace tarn::sim {

void AnswerFaults::SetSlow(int ms) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    slow_ms_ = std::max(0, ms);
  }
  cv_.notify_all();
}

void AnswerFaults::StallFor(int ms) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stall_until_ = Clock::now() + std::chrono::milliseconds(std::max(0, ms));
  }
  cv_.notify_all();
}

void AnswerFaults::SetStatus(int status, std::string path) {
  std::lock_guard<std::mutex> lock(mu_);
  status_ = status;
  status_path_ = status == 0 ? std::string() : std::move(path);
}

void AnswerFaults::Clear() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    slow_ms_ = 0;
    stall_until_ = {};
    status_ = 0;
    status_path_.clear();
  }
  cv_.notify_all();
}

AnswerFaults::Settings AnswerFaults::Current() const {
  std::lock_guard<std::mutex> lock(mu_);
  // Rounded up, so 0.4 ms left shows as 1, not as a finished stall; a past stall shows as 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(stall_until_ - Clock::now()).count();
  return Settings{slow_ms_, std::max<int64_t>(0, left), status_, status_path_};
}

int AnswerFaults::BeforeAnswer(Clock::time_point arrived, const std::string& path) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // Worked out anew on every turn, so changed settings count. With slow at 500, a request that
    // arrived 200 ms ago waits 300 more.
    const Clock::time_point until = std::max(stall_until_, arrived + std::chrono::milliseconds(slow_ms_));
    if (bypass_ || Clock::now() >= until) break;
    cv_.wait_until(lock, until);
  }
  return status_path_.empty() || status_path_ == path ? status_ : 0;
}

void AnswerFaults::SetBypass(bool on) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    bypass_ = on;
  }
  cv_.notify_all();
}

}  // namespace tarn::sim
