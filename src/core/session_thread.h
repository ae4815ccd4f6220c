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
// The thread carries a ThreadMark (core/thread_mark.h): a stop from
// another library thread that is itself stopping passes over a run that is
// inside a stop of its own, and lets it end on its own.
#ifndef TARN_CORE_SESSION_THREAD_H_
#define TARN_CORE_SESSION_THREAD_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "core/device_request.h"
#include "core/thread_mark.h"
#include "platform/event.h"
#include "platform/thread.h"

namespace tarn {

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
  // the run's own: waits until it has ended, repeating the cancel, and
  // joins it; but a stop on a library thread stops waiting for a run that
  // is itself inside a stop and lets it end on its own. There is no time
  // limit: the run may be inside an application's listener call, and
  // nothing that call may still use is freed before it has returned. No
  // effect when no run exists.
  void Stop();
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
