// Runs tasks one at a time, in the order they were posted, on the process's
// worker pool (platform/worker_pool.h): the application's listener calls of
// one kind of a session's background work, made off the event loops and in
// the order of the changes. A task that blocks holds up the tasks behind it
// on this executor only; the pool lends another thread to everything else.
//
// A task runs with a ThreadMark of its thread (core/thread_mark.h) and
// holds the session's keep-alive reference while it runs: a listener call
// that destroys the application's last CKivara leaves the session to be
// freed once the task has returned.
//
// Thread-safety: every member may be called from any thread, a task of this
// executor included.
#ifndef TARN_CORE_SERIAL_EXECUTOR_H_
#define TARN_CORE_SERIAL_EXECUTOR_H_

#include <functional>
#include <memory>

namespace tarn {

class SerialExecutor {
 public:
  using Task = std::function<void()>;

  // keep_alive: the session's owner reference, locked for each task; it
  // must outlive the executor (the session core holds it).
  explicit SerialExecutor(const std::weak_ptr<void>* keep_alive = nullptr);
  ~SerialExecutor();
  SerialExecutor(const SerialExecutor&) = delete;
  SerialExecutor& operator=(const SerialExecutor&) = delete;

  // Queues task behind the tasks posted before. False (task dropped) once
  // stopped.
  bool Post(Task task);
  // No task begins after it, and those still queued are dropped; then waits
  // for the task in progress to end, however long it takes. It does not
  // wait when called from that very task, nor, on a library thread that is
  // itself inside a stop, for a task whose thread is inside a stop too (see
  // core/thread_mark.h): such a task ends on its own.
  void Stop();
  // Takes tasks again after a Stop.
  void Restart();
  // The caller is running a task of this executor.
  bool IsCurrent() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tarn

#endif  // TARN_CORE_SERIAL_EXECUTOR_H_
