// What the waits of one library thread may know of another: whether it is
// inside a stop, or waiting for a listener call on a third thread.
//
// Stops made on library threads (from a listener or completion call) could
// wait for one another: two completions that both stop the session, or a
// listener that stops it while a completion destroys it or replaces that
// listener. Every library thread therefore carries a ThreadMark; a stop
// opens a StoppingScope and a wait for listener calls a ListenerWaitScope.
// A wait that runs on a library thread passes over another library thread
// that is itself inside such a stop or wait; that thread ends its call on
// its own. On application threads the scopes do nothing, and their waits
// pass over nothing.
#ifndef TARN_CORE_THREAD_MARK_H_
#define TARN_CORE_THREAD_MARK_H_

#include <atomic>

namespace tarn {

struct ThreadMark {
  std::atomic<int> stopping{0};  // depth of the stops it is running
  std::atomic<int> waiting{0};   // depth of its waits for listener calls
  bool Stopping() const { return stopping.load(std::memory_order_acquire) > 0; }
  bool Waiting() const { return waiting.load(std::memory_order_acquire) > 0; }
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
class StoppingScope {
 public:
  StoppingScope();
  ~StoppingScope();
  StoppingScope(const StoppingScope&) = delete;
  StoppingScope& operator=(const StoppingScope&) = delete;

 private:
  ThreadMark* mark_;
};

// Held while a thread waits for listener calls on other threads to end.
class ListenerWaitScope {
 public:
  ListenerWaitScope();
  ~ListenerWaitScope();
  ListenerWaitScope(const ListenerWaitScope&) = delete;
  ListenerWaitScope& operator=(const ListenerWaitScope&) = delete;

 private:
  ThreadMark* mark_;
};

// The calling thread's mark: null on application threads.
ThreadMark* CurrentThreadMark();

// True when the caller is a library thread inside a stop: its waits pass
// over other library threads that are inside a stop too.
bool CallerIsStopping();

}  // namespace tarn

#endif  // TARN_CORE_THREAD_MARK_H_
