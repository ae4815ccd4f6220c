#include "platform/thread.h"

#include <atomic>

namespace tarn {
namespace {
std::atomic<int> g_fail_next_starts{0};
}  // namespace

Thread::~Thread() { Join(); }

void Thread::FailNextStartsForTesting(int n) { g_fail_next_starts.store(n); }

bool Thread::Start(std::function<void()> body, std::size_t stack_bytes) {
  if (started_) return false;
  int pending = g_fail_next_starts.load();
  while (pending > 0 && !g_fail_next_starts.compare_exchange_weak(pending, pending - 1)) {
  }
  if (pending > 0) return false;

  body_ = std::move(body);
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
    // Sanitizer builds need far more stack than a plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  stack_bytes *= 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  stack_bytes *= 8;
#endif
#endif
  pthread_attr_setstacksize(&attr, stack_bytes);
  int rc = pthread_create(&handle_, &attr, &Thread::Trampoline, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    body_ = nullptr;
    return false;
  }
  started_ = true;
  return true;
}

void Thread::Join() {
  if (!started_) return;
  pthread_join(handle_, nullptr);
  started_ = false;
}

void Thread::Detach() {
  if (!started_) return;
  pthread_detach(handle_);
  started_ = false;
}

void* Thread::Trampoline(void* arg) {
  // The body is taken out of the Thread first: a detached Thread may be
  // destroyed while its body runs.
  std::function<void()> body = std::move(static_cast<Thread*>(arg)->body_);
  body();
  return nullptr;
}

}  // namespace tarn
