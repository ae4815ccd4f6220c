// A joinable thread with a small stack. Starting reports failure as a return
// value; the destructor joins a thread that is still joinable.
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
  // Waits for the body to return. No effect when nothing runs.
  void Join();
  bool Joinable() const { return started_; }
  // Lets the running body go on alone: nothing waits for it, and this Thread
  // may be destroyed while it runs. For a thread that must end the object
  // that owns it (it cannot wait for itself).
  void Detach();

  // Test hook: the next n calls of Start, in any thread, fail.
  static void FailNextStartsForTesting(int n);

 private:
  static void* Trampoline(void* arg);

  pthread_t handle_{};
  bool started_ = false;
  std::function<void()> body_;
};

}  // namespace tarn

#endif  // TARN_PLATFORM_THREAD_H_
