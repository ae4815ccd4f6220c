/*
 * A thread-local pointer names the running thread's mark, and the scopes raise and lower counters
 * on it that other threads can read.
 */
#include "core/thread_mark.h"

namespace tarn {
namespace {
thread_local ThreadMark* current_mark = nullptr;
}  // namespace

ThreadMarkScope::ThreadMarkScope(ThreadMark* mark) : previous_(current_mark) { current_mark = mark; }
ThreadMarkScope::~ThreadMarkScope() { current_mark = previous_; }

// The mark is kept from construction, so the destructor lowers the counter that was raised. A
// count, not a flag, lets a nested stop end while the outer one still shows.
StoppingScope::StoppingScope() : mark_(current_mark) {
  if (mark_ != nullptr) mark_->stopping.fetch_add(1, std::memory_order_acq_rel);
}
StoppingScope::~StoppingScope() {
  if (mark_ != nullptr) mark_->stopping.fetch_sub(1, std::memory_order_acq_rel);
}

ListenerWaitScope::ListenerWaitScope() : mark_(current_mark) {
  if (mark_ != nullptr) mark_->waiting.fetch_add(1, std::memory_order_acq_rel);
}
ListenerWaitScope::~ListenerWaitScope() {
  if (mark_ != nullptr) mark_->waiting.fetch_sub(1, std::memory_order_acq_rel);
}

ThreadMark* CurrentThreadMark() { return current_mark; }

bool CallerIsStopping() { return current_mark != nullptr && current_mark->Stopping(); }

}  // namespace tarn
