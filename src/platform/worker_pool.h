// Threads that the process shares for jobs which run the application's code
// (listener calls) and so may block for any time. The pool keeps about one
// thread per processor busy: a job waits for a free thread, but when every
// thread has been inside its job for a while (blocked, as far as the pool
// can tell), another thread is started for the jobs that wait, so a job that
// blocks holds up only the work queued behind it on its own account. Threads
// that have had nothing to do for a while end.
//
// Thread-safety: every member may be called from any thread, a job of the
// pool included.
#ifndef TARN_PLATFORM_WORKER_POOL_H_
#define TARN_PLATFORM_WORKER_POOL_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "platform/thread.h"

namespace tarn {

class WorkerPool {
 public:
  using Job = std::function<void()>;

  struct Tuning {
    int base_threads = 0;  // threads kept busy; 0: one per processor
    int blocked_ms = 20;   // a job running this long counts as blocked
    int idle_ms = 5000;    // a thread without a job this long ends
  };

  // The process's pool. It is never destroyed: jobs and threads may still
  // be finishing while the process ends.
  static WorkerPool& Shared();

  explicit WorkerPool(Tuning tuning);
  // Ends the threads once the jobs queued have run; for pools of tests.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues job to run on a thread of the pool, in the order queued. A job
  // is never run on the caller's thread.
  void Submit(Job job);

  // For the end of the process (the shared pool calls it at exit): joins
  // the threads that have ended, and from now on no thread ends for being
  // idle, so that no thread is left ended but not joined when the process
  // ends. The pool goes on running jobs.
  void JoinEndedForExit();

  int ThreadsForTesting();

 private:
  struct Worker {
    Thread thread;
    std::atomic<int64_t> busy_since{0};  // MonotonicMs when its job began; 0 idle
  };
  // Under mu_: starts a thread; false when it cannot be started.
  bool StartWorkerLocked();
  void Work(Worker* self);
  void Supervise();
  // Under mu_: the threads whose job has run for blocked_ms or longer.
  int BlockedLocked(int64_t now) const;

  Tuning tuning_;
  std::mutex mu_;
  std::condition_variable work_;        // a job was queued, or the pool ends
  std::condition_variable supervisor_;  // the supervisor may have something to do
  std::deque<Job> jobs_;                // under mu_
  std::list<Worker> workers_;           // under mu_
  std::list<Worker> ended_;             // under mu_: threads to join
  int idle_ = 0;                        // under mu_: threads waiting for a job
  bool ending_ = false;                 // under mu_
  bool supervising_ = false;            // under mu_: the supervisor runs
  bool exiting_ = false;                // under mu_: idle threads no longer end
  int joining_ = 0;                     // under mu_: threads the supervisor is joining
  std::condition_variable joined_;      // joining_ fell to 0
  Thread supervisor_thread_;
};

}  // namespace tarn

#endif  // TARN_PLATFORM_WORKER_POOL_H_
