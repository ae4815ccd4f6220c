/*
 * Lets threads wait for one event on its own condition variable, or for several through a Waiter
 * on the caller's stack. WaitAny registers that Waiter with each event, Set marks it woken, and
 * WaitAny reads the events again to find the signalled one. Set locks the event first and the
 * Waiter second.
 */
#include "platform/event.h"

#include <algorithm>
#include <chrono>

namespace tarn {

struct Event::Waiter {
  std::mutex mu;
  std::condition_variable cv;
  bool woken = false;
};

void Event::Set() {
  std::lock_guard<std::mutex> lock(mu_);
  signalled_ = true;
  cv_.notify_all();
  for (Waiter* w : waiters_) {
    std::lock_guard<std::mutex> wl(w->mu);
    w->woken = true;
    w->cv.notify_all();
  }
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mu_);
  signalled_ = false;
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> lock(mu_);
  return signalled_;
}

bool Event::Wait(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  if (timeout_ms < 0) {
    cv_.wait(lock, [this] { return signalled_; });
    return true;
  }
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return signalled_; });
}

int WaitAny(std::initializer_list<Event*> events, int timeout_ms) {
  Event::Waiter waiter;
  auto first_set = [&]() -> int {
    int i = 0;
    for (Event* e : events) {
      if (e->IsSet()) return i;
      ++i;
    }
    return -1;
  };
  for (Event* e : events) {
    std::lock_guard<std::mutex> lock(e->mu_);
    e->waiters_.push_back(&waiter);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  // Checked after registering: an earlier Set is seen here, a later one leaves woken true.
  int result = first_set();
  while (result < 0) {
    std::unique_lock<std::mutex> wl(waiter.mu);
    if (!waiter.woken) {
      if (timeout_ms < 0) {
        waiter.cv.wait(wl, [&] { return waiter.woken; });
      } else if (!waiter.cv.wait_until(wl, deadline, [&] { return waiter.woken; })) {
        wl.unlock();
        result = first_set();
        break;
      }
    }
    // Cleared before the events are read, so a Set during the reading ends the next wait at once.
    waiter.woken = false;
    wl.unlock();
    result = first_set();
  }
  for (Event* e : events) {
    std::lock_guard<std::mutex> lock(e->mu_);
    e->waiters_.erase(std::remove(e->waiters_.begin(), e->waiters_.end(), &waiter), e->waiters_.end());
  }
  return result;
}

}  // namespace tarn
