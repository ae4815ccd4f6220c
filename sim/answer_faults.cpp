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

void AnswerFaults::SetStatus(int status) {
  std::lock_guard<std::mutex> lock(mu_);
  status_ = status;
}

void AnswerFaults::Clear() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    slow_ms_ = 0;
    stall_until_ = {};
    status_ = 0;
  }
  cv_.notify_all();
}

AnswerFaults::Settings AnswerFaults::Current() const {
  std::lock_guard<std::mutex> lock(mu_);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(stall_until_ - Clock::now()).count();
  return Settings{slow_ms_, std::max<int64_t>(0, left), status_};
}

int AnswerFaults::BeforeAnswer(Clock::time_point arrived) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    const Clock::time_point until = std::max(stall_until_, arrived + std::chrono::milliseconds(slow_ms_));
    if (bypass_ || Clock::now() >= until) break;
    cv_.wait_until(lock, until);
  }
  return status_;
}

void AnswerFaults::SetBypass(bool on) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    bypass_ = on;
  }
  cv_.notify_all();
}

}  // namespace tarn::sim
