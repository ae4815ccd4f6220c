#include "platform/thread.h"

#include <sched.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>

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

  auto* handed = new (std::nothrow) std::function<void()>(std::move(body));
  if (handed == nullptr) return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    delete handed;
    return false;
  }
  // Sanitizer builds need far more stack than a plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  stack_bytes *= 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  stack_bytes *= 8;
#endif
#endif
  pthread_attr_setstacksize(&attr, stack_bytes);
  int rc = pthread_create(&handle_, &attr, &Thread::Trampoline, handed);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete handed;
    return false;
  }
  started_ = true;
  return true;
}

void Thread::Join() {
  if (!started_) return;
  started_ = false;
  if (pthread_equal(handle_, pthread_self()) != 0) {
    pthread_detach(handle_);
    return;
  }
  pthread_join(handle_, nullptr);
}

void Thread::Detach() {
  if (!started_) return;
  started_ = false;
  pthread_detach(handle_);
}

bool Thread::IsCurrent() const { return started_ && pthread_equal(handle_, pthread_self()) != 0; }

void* Thread::Trampoline(void* arg) {
  // The body is owned here, not by the Thread object: a detached Thread may
  // be destroyed while its body runs, and whatever the body captured is
  // released when it has returned, as the thread's last act.
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace tarn
