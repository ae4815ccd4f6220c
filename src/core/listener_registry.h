// The application's listeners and completion callbacks of one session.
//
// Each status listener has its own lock, held while the pointer is stored and
// during every call through it, so a setter returns only once a call in
// progress through the same listener has ended. The error listener is read
// without its lock and called on the thread that met the error.
#ifndef TARN_CORE_LISTENER_REGISTRY_H_
#define TARN_CORE_LISTENER_REGISTRY_H_

#include <atomic>
#include <mutex>

#include "kivara/kivara.h"

namespace tarn {

// One listener pointer with the lock that guards it and its calls. The lock
// is recursive so that a listener may replace or remove itself from inside
// its own call.
class GuardedListener {
 public:
  void Store(IKivaraListener* listener) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    listener_.store(listener, std::memory_order_release);
  }
  // Stores listener after reset() has run, both under the lock, so that the
  // reset of what was last reported cannot be overtaken by a report still
  // in progress.
  template <typename Reset>
  void Store(IKivaraListener* listener, Reset reset) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    reset();
    listener_.store(listener, std::memory_order_release);
  }
  // Runs fn(listener) under the lock; listener may be null.
  template <typename Fn>
  void WithLock(Fn fn) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    fn(listener_.load(std::memory_order_acquire));
  }
  bool IsSet() const { return listener_.load(std::memory_order_acquire) != nullptr; }
  // Calls fn(listener) under the lock if a listener is set at that moment
  // and keep_going() holds. Returns whether fn ran.
  template <typename Fn, typename Pred>
  bool CallIf(Pred keep_going, Fn fn) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    IKivaraListener* listener = listener_.load(std::memory_order_acquire);
    if (listener == nullptr || !keep_going()) return false;
    fn(listener);
    return true;
  }

 private:
  std::recursive_mutex mu_;
  std::atomic<IKivaraListener*> listener_{nullptr};
};

enum class CallbackKind { kCamOperation = 0, kAlarmOperation, kSearch, kRecControl, kSearchEx, kCount };

struct ListenerRegistry {
  // Error listener: written under error_mu, read without it.
  std::mutex error_mu;
  std::atomic<IKivaraListener*> error{nullptr};
  GuardedListener device_status;
  GuardedListener operation_status;
  GuardedListener alarm_status;
  GuardedListener rec_ctrl_status;
  // Port status: stored by an internal setter only, never called.
  std::atomic<IKivaraListener*> port_status{nullptr};

  // One completion callback per kind of asynchronous operation; each
  // asynchronous call of the kind replaces it.
  std::atomic<IAppDeviceCB*> callbacks[static_cast<int>(CallbackKind::kCount)] = {};

  IKivaraListener* Error() const { return error.load(std::memory_order_acquire); }
  void SetError(IKivaraListener* listener) {
    std::lock_guard<std::mutex> lock(error_mu);
    error.store(listener, std::memory_order_release);
  }
  IAppDeviceCB* Callback(CallbackKind kind) const {
    return callbacks[static_cast<int>(kind)].load(std::memory_order_acquire);
  }
  void SetCallback(CallbackKind kind, IAppDeviceCB* cb) {
    callbacks[static_cast<int>(kind)].store(cb, std::memory_order_release);
  }
};

}  // namespace tarn

#endif  // TARN_CORE_LISTENER_REGISTRY_H_
