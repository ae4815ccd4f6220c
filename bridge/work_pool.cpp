/*
 * Runs posted tasks on a fixed set of threads, keeping the tasks of each queue in sequence.
 * Posting puts the task in its SerialQueue and the queue itself in ready_; a worker in Run takes
 * one queue, runs one task and requeues it if more remain. Delayed tasks sit in timers_ until a
 * worker finds them due and posts them the same way. A worker gives up mu_ while a task runs.
 */
#include "bridge/work_pool.h"

#include <exception>

#include "bridge/log.h"

namespace tarn::bridge {

WorkPool::WorkPool(int threads) {
  threads_.reserve(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

WorkPool::~WorkPool() { Stop(); }

void WorkPool::PostLocked(const std::shared_ptr<SerialQueue>& queue, Task task) {
  queue->tasks_.push_back(std::move(task));
  // scheduled_ stays true while a task of the queue runs, so a post then only appends; a second
  // ready_ entry would let two workers run the queue at once.
  if (!queue->scheduled_) {
    queue->scheduled_ = true;
    ready_.push_back(queue);
    wake_.notify_one();
  }
}

void WorkPool::Post(const std::shared_ptr<SerialQueue>& queue, Task task) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stopped_) return;
  PostLocked(queue, std::move(task));
}

uint64_t WorkPool::PostAfter(const std::shared_ptr<SerialQueue>& queue, Clock::duration delay, Task task) {
  std::lock_guard<std::mutex> lock(mu_);
  // Ids start at 1, so 0 names no timer and Cancel(0) returns false.
  if (stopping_) return 0;
  const uint64_t id = next_timer_++;
  const Clock::time_point due = Clock::now() + delay;
  timers_.emplace(TimerKey{due, id}, Timer{queue, std::move(task)});
  timer_due_.emplace(id, due);
  // The earliest timer may have changed: a waiting thread recomputes.
  wake_.notify_one();
  return id;
}

bool WorkPool::Cancel(uint64_t timer) {
  std::lock_guard<std::mutex> lock(mu_);
  const auto due = timer_due_.find(timer);
  // A fired timer has already left timer_due_, so this is false even while its task still waits in
  // the queue.
  if (due == timer_due_.end()) return false;
  timers_.erase(TimerKey{due->second, timer});
  timer_due_.erase(due);
  return true;
}

void WorkPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopped_) return;
    stopping_ = true;
    timers_.clear();
    timer_due_.clear();
    wake_.notify_all();
  }
  // Joined without mu_, which the workers need to finish.
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  std::lock_guard<std::mutex> lock(mu_);
  threads_.clear();
  stopped_ = true;
}

void WorkPool::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // Due timers become ordinary tasks of their queues.
    const Clock::time_point now = Clock::now();
    // Keys sort by due time, then id: timers 4 and 5 due at the same instant are posted in that
    // order.
    while (!timers_.empty() && timers_.begin()->first.first <= now) {
      auto node = timers_.extract(timers_.begin());
      timer_due_.erase(node.key().second);
      PostLocked(node.mapped().queue, std::move(node.mapped().task));
    }
    if (!ready_.empty()) {
      std::shared_ptr<SerialQueue> queue = std::move(ready_.front());
      ready_.pop_front();
      Task task = std::move(queue->tasks_.front());
      queue->tasks_.pop_front();
      lock.unlock();
      try {
        task();
      } catch (const std::exception& e) {
        LogError(std::string("a task failed: ") + e.what());
      }
      task = nullptr;  // whatever it holds goes before the lock is taken
      lock.lock();
      if (!queue->tasks_.empty()) {
        ready_.push_back(std::move(queue));
        wake_.notify_one();
      } else {
        queue->scheduled_ = false;
      }
      continue;
    }
    // Reached only with ready_ empty, so a worker leaves after the waiting queues are taken.
    if (stopping_) return;
    if (timers_.empty()) {
      wake_.wait(lock);
    } else {
      // A copy: the timer may be cancelled while this thread waits.
      const Clock::time_point due = timers_.begin()->first.first;
      wake_.wait_until(lock, due);
    }
  }
}

}  // namespace tarn::bridge
