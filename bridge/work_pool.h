// A fixed number of threads that run the devices' work: logins, commands,
// logouts, the end of timed movements. The work of one device runs in its
// SerialQueue, one task after the other, so that a device never sees two
// calls at once; different devices' tasks run side by side. A device has no
// thread of its own: a thousand devices share the pool.
#ifndef TARN_BRIDGE_WORK_POOL_H_
#define TARN_BRIDGE_WORK_POOL_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tarn::bridge {

using Task = std::function<void()>;
using Clock = std::chrono::steady_clock;

// The tasks of one device, in order. Held by shared pointer: the pool keeps
// a queue alive while it has work.
class SerialQueue {
 private:
  friend class WorkPool;
  std::deque<Task> tasks_;
  bool scheduled_ = false;  // waiting in the pool's ready list or running
};

class WorkPool {
 public:
  explicit WorkPool(int threads);
  // Stop, then join.
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  static std::shared_ptr<SerialQueue> NewQueue() { return std::make_shared<SerialQueue>(); }

  // Runs task after every task posted before it to queue has ended.
  void Post(const std::shared_ptr<SerialQueue>& queue, Task task);
  // The same once delay has passed; the number names the timer for Cancel.
  uint64_t PostAfter(const std::shared_ptr<SerialQueue>& queue, Clock::duration delay, Task task);
  // Drops a timer that has not fired; false when it has or is unknown.
  bool Cancel(uint64_t timer);

  // Drops every timer, runs what is already posted, and joins the threads.
  // A task posted while Stop runs may not run; none posted after it does.
  // Called from one thread only.
  void Stop();

 private:
  struct Timer {
    std::shared_ptr<SerialQueue> queue;
    Task task;
  };
  using TimerKey = std::pair<Clock::time_point, uint64_t>;

  void Run();
  void PostLocked(const std::shared_ptr<SerialQueue>& queue, Task task);

  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<SerialQueue>> ready_;
  std::map<TimerKey, Timer> timers_;
  std::unordered_map<uint64_t, Clock::time_point> timer_due_;
  uint64_t next_timer_ = 1;
  bool stopping_ = false;
  bool stopped_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_WORK_POOL_H_
