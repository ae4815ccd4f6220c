#include "core/listener_registry.h"

#include <chrono>

namespace tarn {
namespace {
// A library thread's wait looks again at this interval: the thread of a
// call it waits for may meanwhile have begun a stop or a wait of its own.
constexpr auto kRecheck = std::chrono::milliseconds(20);
}  // namespace

void GuardedListener::WaitForCalls() {
  uint64_t before = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    before = next_call_;
  }
  WaitFor(before);
}

void GuardedListener::WaitFor(uint64_t before) {
  const ThreadMark* own_mark = CurrentThreadMark();
  const bool library_thread = own_mark != nullptr;
  const std::thread::id self = std::this_thread::get_id();
  const ListenerWaitScope waiting;
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    bool pending = false;
    for (const Call& call : calls_) {
      if (call.number >= before || call.thread == self) continue;
      if (library_thread && (call.mark == nullptr || call.mark->Stopping() || call.mark->Waiting())) continue;
      pending = true;
      break;
    }
    if (!pending) return;
    if (library_thread) {
      ended_.wait_for(lock, kRecheck);
    } else {
      ended_.wait(lock);
    }
  }
}

}  // namespace tarn
