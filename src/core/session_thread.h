// A background thread of a device session that may be stopped from any
// thread, the application's listener calls on that very thread included.
//
// Every run has its own stop state (stop event, cancel slot for its request,
// end event), shared by the thread and its owner, so that a thread that is
// stopped from inside its own body finishes with its own state even when the
// owner starts a new run meanwhile. The thread holds the session's keep-alive
// reference for its whole run: when the application destroys its last
// CKivara inside a call on this thread, the session is freed by this thread
// after its body has returned, never under it.
//
// Use: Start(body, keep_alive); the body loops until run.Stopped(), publishes
// its channels in run.requests, and touches only what the session owns.
// Stop() from another thread waits for the end and joins; from the thread
// itself it returns at once and the body ends on its own.
//
// Stops made on library threads (from a listener or completion call) could
// wait for one another: two completions that both stop the session, or a
// listener that stops it while a completion destroys it. Every library
// thread therefore carries a ThreadMark, and a stop opens a StoppingScope:
// a stop that runs on a library thread does not wait for another library
// thread that is itself inside a stop; it cancels it, and that thread ends
// on its own once its call has returned (its keep-alive reference keeps the
// session for it). A stop on an application thread waits for everything.
#ifndef TARN_CORE_SESSION_THREAD_H_
#define TARN_CORE_SESSION_THREAD_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "core/device_request.h"
#include "platform/event.h"
#include "platform/thread.h"

namespace tarn {

// What the stops of other threads may know of one library thread.
struct ThreadMark {
  std::atomic<int> stopping{0};  // depth of the stops it is running
  bool Stopping() const { return stopping.load(std::memory_order_acquire) > 0; }
};

// Makes mark the calling thread's own while it lives: a library thread's
// body runs inside one.
class ThreadMarkScope {
 public:
  explicit ThreadMarkScope(ThreadMark* mark);
  ~ThreadMarkScope();
  ThreadMarkScope(const ThreadMarkScope&) = delete;
  ThreadMarkScope& operator=(const ThreadMarkScope&) = delete;

 private:
  ThreadMark* previous_;
};

// Held by every stop (StopConnection, Logout, destruction) while it runs.
// On an application thread it does nothing.
class StoppingScope {
 public:
  StoppingScope();
  ~StoppingScope();
  StoppingScope(const StoppingScope&) = delete;
  StoppingScope& operator=(const StoppingScope&) = delete;

 private:
  ThreadMark* mark_;
};

// True when the caller is a library thread inside a stop: its waits pass
// over other library threads that are inside a stop too.
bool CallerIsStopping();

class SessionThread {
 public:
  // The stop state of one run.
  struct Run {
    Event stop;
    Event ended;
    CancelSlot requests;
    ThreadMark mark;
    bool Stopped() const { return stop.IsSet(); }
    // Waits up to ms for the stop; true when stopped.
    bool WaitStop(int ms) { return stop.Wait(ms); }
  };
  using Body = std::function<void(Run&)>;

  SessionThread() = default;
  ~SessionThread() { Stop(); }
  SessionThread(const SessionThread&) = delete;
  SessionThread& operator=(const SessionThread&) = delete;

  // Starts body on a new thread that holds keep_alive (may be null) until
  // the body has returned. False when a run is still going on or the thread
  // cannot be started.
  bool Start(Body body, std::shared_ptr<void> keep_alive);
  // Signals the run to stop and cancels its request. On another thread than
  // the run's own: waits until it has ended, repeating the cancel, at most
  // wait_ms (negative: no limit), then joins in any case; but a stop on a
  // library thread stops waiting for a run that is itself inside a stop and
  // lets it end on its own. No effect when no run exists.
  void Stop(int wait_ms = -1);
  // A run has started, has not been stopped from its own thread and its body
  // has not yet returned.
  bool Running() const;
  // The caller is the current run's thread.
  bool IsCurrent() const;

 private:
  mutable std::mutex mu_;
  std::shared_ptr<Run> run_;  // the latest run, null before the first
  // The latest run's thread while it may still be joined; null once joined,
  // or once detached by a stop from the run's own thread.
  std::unique_ptr<Thread> thread_;
};

}  // namespace tarn

#endif  // TARN_CORE_SESSION_THREAD_H_
