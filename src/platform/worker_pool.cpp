#include "platform/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/clock.h"

namespace tarn {

WorkerPool& WorkerPool::Shared() {
  static WorkerPool* const pool = [] {
    auto* shared = new WorkerPool(Tuning{});
    // The pool outlives the process's end, but none of its threads is left
    // ended and not joined (which thread checkers report as a leak).
    std::atexit([] { Shared().JoinEndedForExit(); });
    return shared;
  }();
  return *pool;
}

WorkerPool::WorkerPool(Tuning tuning) : tuning_(tuning) {
  if (tuning_.base_threads <= 0) tuning_.base_threads = UsableProcessors();
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ending_ = true;
    if (!supervising_) supervising_ = supervisor_thread_.Start([this] { Supervise(); });
  }
  work_.notify_all();
  supervisor_.notify_all();
  if (supervising_) {
    supervisor_thread_.Join();
    return;
  }
  // No supervisor could be had: the threads are joined here.
  std::unique_lock<std::mutex> lock(mu_);
  while (!workers_.empty() || !ended_.empty()) {
    std::list<Worker> done;
    done.splice(done.end(), ended_);
    lock.unlock();
    done.clear();
    lock.lock();
    supervisor_.wait_for(lock, std::chrono::milliseconds(10));
  }
}

bool WorkerPool::StartWorkerLocked() {
  // The supervisor comes with the first thread: it joins the threads that
  // end, and starts more when they block.
  if (!supervising_) supervising_ = supervisor_thread_.Start([this] { Supervise(); });
  workers_.emplace_back();
  Worker* worker = &workers_.back();
  if (!worker->thread.Start([this, worker] { Work(worker); })) {
    workers_.pop_back();
    return false;
  }
  return true;
}

void WorkerPool::Submit(Job job) {
  std::lock_guard<std::mutex> lock(mu_);
  jobs_.push_back(std::move(job));
  if (jobs_.size() <= static_cast<std::size_t>(idle_)) {
    work_.notify_one();
    return;
  }
  if (static_cast<int>(workers_.size()) < tuning_.base_threads && StartWorkerLocked()) return;
  // Every thread is busy: the supervisor starts one more if they stay so.
  if (!supervising_) supervising_ = supervisor_thread_.Start([this] { Supervise(); });
  supervisor_.notify_one();
}

int WorkerPool::BlockedLocked(int64_t now) const {
  int blocked = 0;
  for (const Worker& w : workers_) {
    const int64_t since = w.busy_since.load(std::memory_order_relaxed);
    if (since != 0 && now - since >= tuning_.blocked_ms) ++blocked;
  }
  return blocked;
}

void WorkerPool::Work(Worker* self) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (!jobs_.empty()) {
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      self->busy_since.store(std::max<int64_t>(MonotonicMs(), 1), std::memory_order_relaxed);
      lock.unlock();
      try {
        job();
      } catch (...) {
        // A job handles its own failures; nothing ends the thread.
      }
      job = nullptr;
      self->busy_since.store(0, std::memory_order_relaxed);
      lock.lock();
      continue;
    }
    if (ending_) break;
    ++idle_;
    const bool woken = work_.wait_for(lock, std::chrono::milliseconds(tuning_.idle_ms),
                                      [this] { return !jobs_.empty() || ending_; });
    --idle_;
    if (!woken && !exiting_) break;  // idle for long enough
  }
  // The supervisor joins the thread once it has left.
  for (auto it = workers_.begin(); it != workers_.end(); ++it) {
    if (&*it == self) {
      ended_.splice(ended_.end(), workers_, it);
      break;
    }
  }
  supervisor_.notify_all();
}

void WorkerPool::Supervise() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (!ended_.empty()) {
      std::list<Worker> done;
      done.splice(done.end(), ended_);
      const int joining = static_cast<int>(done.size());
      joining_ += joining;
      lock.unlock();
      done.clear();  // joins
      lock.lock();
      joining_ -= joining;
      joined_.notify_all();
      continue;
    }
    if (ending_ && workers_.empty()) return;
    if (jobs_.size() > static_cast<std::size_t>(idle_)) {
      const int unblocked = static_cast<int>(workers_.size()) - BlockedLocked(MonotonicMs());
      // A thread that cannot be started is tried again on the next round.
      if (unblocked < tuning_.base_threads) StartWorkerLocked();
      supervisor_.wait_for(lock, std::chrono::milliseconds(std::max(tuning_.blocked_ms / 2, 1)));
    } else {
      supervisor_.wait(lock);
    }
  }
}

void WorkerPool::JoinEndedForExit() {
  std::list<Worker> done;
  {
    std::unique_lock<std::mutex> lock(mu_);
    // A thread decides to end and joins ended_ in one hold of the lock:
    // once this is set, ended_ holds every thread that will ever end.
    exiting_ = true;
    joined_.wait(lock, [this] { return joining_ == 0; });
    done.splice(done.end(), ended_);
  }
  done.clear();  // joins
}

int WorkerPool::ThreadsForTesting() {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<int>(workers_.size());
}

}  // namespace tarn
