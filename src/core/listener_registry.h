// The application's listeners and completion callbacks of one session.
//
// A listener is called with no library lock held; each call through a
// listener is registered while it runs, so that its setter returns only
// once the calls in progress through the old listener have ended, and the
// stop routine only once those of the status and operation-status
// listeners have. The application may then free the old listener.
//
// Such a wait never waits for a call on its own thread (a listener that
// replaces itself, or stops the session, from inside its call). On a
// library thread it also passes over a call whose thread is itself inside
// a stop or inside such a wait (see core/thread_mark.h), and over calls on
// application threads: those may be waiting for this very thread, in a
// stop or a setter of their own.
#ifndef TARN_CORE_LISTENER_REGISTRY_H_
#define TARN_CORE_LISTENER_REGISTRY_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

#include "core/thread_mark.h"
#include "kivara/kivara.h"

namespace tarn {

// One listener pointer and the calls in progress through it.
class GuardedListener {
 public:
  // Stores listener, then waits for the calls in progress through the one
  // before (see the file comment for the calls it does not wait for).
  void Store(IKivaraListener* listener) {
    Store(listener, [] {});
  }
  // The same; reset() runs under the lock together with the store, and a
  // call in progress does not overwrite what it reset (its settle step is
  // left out).
  template <typename Reset>
  void Store(IKivaraListener* listener, Reset reset) {
    uint64_t before = 0;
    {
      std::lock_guard<std::mutex> lock(mu_);
      reset();
      listener_.store(listener, std::memory_order_release);
      ++stores_;
      before = next_call_;
    }
    WaitFor(before);
  }
  // Waits for the calls in progress (see the file comment for those it
  // does not wait for).
  void WaitForCalls();

  bool IsSet() const { return listener_.load(std::memory_order_acquire) != nullptr; }

  // Under the lock, decide(listener) tells whether to report (listener may
  // be null). If so, call(listener) runs for a set listener without the
  // lock, registered as a call in progress; then settle() runs under the
  // lock, unless the listener was stored meanwhile. With no listener set,
  // settle() runs at once. Returns whether call ran.
  template <typename Decide, typename CallFn, typename Settle>
  bool Report(Decide decide, CallFn call, Settle settle) {
    std::unique_lock<std::mutex> lock(mu_);
    IKivaraListener* listener = listener_.load(std::memory_order_relaxed);
    if (!decide(listener)) return false;
    if (listener == nullptr) {
      settle();
      return false;
    }
    const uint64_t stores = stores_;
    const auto entry = calls_.insert(calls_.end(), Call{std::this_thread::get_id(), CurrentThreadMark(), next_call_++});
    lock.unlock();
    try {
      call(listener);
    } catch (...) {
      lock.lock();
      End(entry);
      throw;
    }
    lock.lock();
    if (stores_ == stores) settle();
    End(entry);
    return true;
  }
  template <typename Decide, typename CallFn>
  bool Report(Decide decide, CallFn call) {
    return Report(decide, call, [] {});
  }

 private:
  struct Call {
    std::thread::id thread;
    const ThreadMark* mark;  // null on an application thread
    uint64_t number;
  };
  // Waits for the registered calls numbered below `before`.
  void WaitFor(uint64_t before);
  // Under the lock: the call has ended.
  void End(std::list<Call>::iterator entry) {
    calls_.erase(entry);
    ended_.notify_all();
  }

  std::mutex mu_;  // never held while a listener runs
  std::condition_variable ended_;
  std::atomic<IKivaraListener*> listener_{nullptr};
  uint64_t stores_ = 0;     // under mu_
  uint64_t next_call_ = 0;  // under mu_
  std::list<Call> calls_;   // under mu_
};

enum class CallbackKind { kCamOperation = 0, kAlarmOperation, kSearch, kRecControl, kSearchEx, kCount };

struct ListenerRegistry {
  // Called on the thread that met the error: the caller's, or a library
  // thread's.
  GuardedListener error;
  GuardedListener device_status;
  GuardedListener operation_status;
  GuardedListener alarm_status;
  GuardedListener rec_ctrl_status;
  // Port status: stored by an internal setter only, never called.
  std::atomic<IKivaraListener*> port_status{nullptr};

  // One completion callback per kind of asynchronous operation; each
  // asynchronous call of the kind replaces it.
  std::atomic<IAppDeviceCB*> callbacks[static_cast<int>(CallbackKind::kCount)] = {};

  // The stop routine's wait, once notifications are off: the calls in
  // progress through the status and operation-status listeners. The error
  // listener is left out: it goes on receiving the application's own
  // errors after a stop, and its setter is what releases it.
  void WaitForBackgroundCalls() {
    device_status.WaitForCalls();
    operation_status.WaitForCalls();
    alarm_status.WaitForCalls();
    rec_ctrl_status.WaitForCalls();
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
