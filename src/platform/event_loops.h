// The event loops of the process: a few loops that the sessions share, each
// session keeping to one of them. They start with the first session that
// asks for them and end with the last one that holds them, so a process
// without sessions runs no loop.
//
// Thread-safety: every member may be called from any thread; the group is
// released (and its loops joined) on whichever thread drops the last
// reference, which must not be one of the loops.
#ifndef TARN_PLATFORM_EVENT_LOOPS_H_
#define TARN_PLATFORM_EVENT_LOOPS_H_

#include <atomic>
#include <memory>
#include <vector>

#include "platform/event_loop.h"

namespace tarn {

class EventLoops {
 public:
  static constexpr int kMaxCount = 256;

  // The number of loops that the group started next has: 1 to kMaxCount,
  // or 0 for one per processor the process may run on. False (and nothing
  // changed) for any other value.
  static bool SetCount(int count);
  // What a group started now would have.
  static int CountToStart();
  // The running group, started when none runs; null when a loop cannot be
  // started.
  static std::shared_ptr<EventLoops> Acquire();

  EventLoops() = default;
  ~EventLoops();
  EventLoops(const EventLoops&) = delete;
  EventLoops& operator=(const EventLoops&) = delete;

  // The loops in turn, for the sessions to spread over them.
  EventLoop& Next();
  std::size_t size() const { return loops_.size(); }
  EventLoop& at(std::size_t i) { return *loops_[i]; }

 private:
  std::vector<std::unique_ptr<EventLoop>> loops_;
  std::atomic<unsigned> next_{0};
};

}  // namespace tarn

#endif  // TARN_PLATFORM_EVENT_LOOPS_H_
