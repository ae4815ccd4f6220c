/*
 * Shares one group of running event loops among its holders, through a weak pointer that does not
 * keep the group alive. Acquire returns the live group or starts a new one, Next hands out its
 * loops in turn, and the destructor stops them. A count set while a group runs applies to the next
 * group.
 */
#include "platform/event_loops.h"

#include <algorithm>
#include <mutex>

#include "platform/thread.h"

namespace tarn {
namespace {

std::mutex g_mu;
int g_count = 0;                   // under g_mu; 0: one per processor
std::weak_ptr<EventLoops> g_loops;  // under g_mu

}  // namespace

bool EventLoops::SetCount(int count) {
  if (count < 0 || count > kMaxCount) return false;
  std::lock_guard<std::mutex> lock(g_mu);
  g_count = count;
  return true;
}

int EventLoops::CountToStart() {
  int count = 0;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    count = g_count;
  }
  if (count == 0) count = std::min(UsableProcessors(), kMaxCount);
  return count;
}

std::shared_ptr<EventLoops> EventLoops::Acquire() {
  // Called before g_mu is taken here, because CountToStart locks the same non-recursive mutex.
  const int count = CountToStart();
  std::lock_guard<std::mutex> lock(g_mu);
  if (std::shared_ptr<EventLoops> running = g_loops.lock()) return running;
  auto group = std::make_shared<EventLoops>();
  group->loops_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    group->loops_.push_back(std::make_unique<EventLoop>());
    // A group that cannot start all its loops starts none: the next session
    // tries again.
    if (!group->loops_.back()->Start()) return nullptr;
  }
  g_loops = group;
  return group;
}

EventLoops::~EventLoops() {
  for (auto& loop : loops_) loop->Stop();
}

EventLoop& EventLoops::Next() { return *loops_[next_.fetch_add(1, std::memory_order_relaxed) % loops_.size()]; }

}  // namespace tarn
