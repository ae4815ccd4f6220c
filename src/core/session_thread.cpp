#include "core/session_thread.h"

#include <new>

namespace tarn {
namespace {
constexpr int kCancelRepeatMs = 100;
}  // namespace

bool SessionThread::Start(Body body, std::shared_ptr<void> keep_alive) {
  std::unique_ptr<Thread> previous;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (thread_ && run_ && !run_->ended.IsSet()) return false;
    // A run that ended by itself is joined below, outside the lock; one that
    // was stopped from its own thread is detached and ends by itself.
    previous = std::move(thread_);
    auto run = std::make_shared<Run>();
    auto thread = std::unique_ptr<Thread>(new (std::nothrow) Thread);
    if (!thread) return false;
    // The body's captures (the keep-alive last) are released by the thread
    // once the body has returned and the end is signalled.
    const bool started = thread->Start([run, body = std::move(body), keep = std::move(keep_alive)] {
      {
        ThreadMarkScope mark(&run->mark);
        body(*run);
      }
      run->ended.Set();
    });
    if (!started) {
      thread_ = std::move(previous);
      return false;
    }
    run_ = std::move(run);
    thread_ = std::move(thread);
  }
  previous.reset();
  return true;
}

void SessionThread::Stop() {
  std::shared_ptr<Run> run;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!run_ || !thread_) return;
    run = run_;
    run->stop.Set();
    run->requests.Cancel();
    if (thread_->IsCurrent()) {
      // Called from the run's own body: it cannot wait for itself.
      thread_->Join();
      thread_.reset();
      return;
    }
  }
  // The cancel is repeated so that a request that was just being set up
  // when the stop came is reached too.
  bool left_to_end = false;
  while (!run->ended.Wait(kCancelRepeatMs)) {
    run->requests.Cancel();
    if (run->mark.Stopping() && CallerIsStopping()) {
      left_to_end = true;
      break;
    }
  }
  std::unique_ptr<Thread> done;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (run_ == run) done = std::move(thread_);
  }
  if (done && left_to_end) done->Detach();
  done.reset();
}

bool SessionThread::Running() const {
  std::lock_guard<std::mutex> lock(mu_);
  return thread_ && run_ && !run_->ended.IsSet();
}

bool SessionThread::IsCurrent() const {
  std::lock_guard<std::mutex> lock(mu_);
  return thread_ && thread_->IsCurrent();
}

}  // namespace tarn
