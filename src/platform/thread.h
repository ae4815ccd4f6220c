// A joinable thread with a small stack. Starting reports failure as a return
// value; the destructor joins a thread that is still joinable.
//
// A thread may reach its own Thread object's Join (or destructor) through
// code it calls, for example an application callback that stops or destroys
// what owns the thread. Such a join never waits for itself: the thread is
// detached and ends on its own once its body returns. The body is moved out
// of the object before it runs, so the Thread object may be destroyed, or
// started again, while that body is still finishing.
#ifndef TARN_PLATFORM_THREAD_H_
#define TARN_PLATFORM_THREAD_H_

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace tarn {

class Thread {
 public:
  static constexpr std::size_t kDefaultStackBytes = 256 * 1024;

  Thread() = default;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts body on a new thread. Returns false (and runs nothing) when the
  // thread cannot be created. A Thread runs at most one body at a time.
  bool Start(std::function<void()> body, std::size_t stack_bytes = kDefaultStackBytes);
  // Waits for the body to return. No effect when nothing runs. Called on
  // the thread itself it detaches the thread and returns at once.
  void Join();
  // Lets the running body go on alone: nothing waits for it, and this Thread
  // may be destroyed while it runs. For a thread that must end the object
  // that owns it (it cannot wait for itself).
  void Detach();
  bool Joinable() const { return started_; }
  // True when the caller is the thread this object started (and has not yet
  // joined or detached). Start, Join and IsCurrent on other threads than the
  // started one are ordered by the owner (one lock or one thread).
  bool IsCurrent() const;

  // Test hook: the next n calls of Start, in any thread, fail.
  static void FailNextStartsForTesting(int n);

 private:
  static void* Trampoline(void* arg);

  pthread_t handle_{};
  bool started_ = false;
};

// The processors this process may run on (its affinity mask; at least 1).
int UsableProcessors();

}  // namespace tarn

#endif  // TARN_PLATFORM_THREAD_H_
