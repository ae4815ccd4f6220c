// The one IKivaraListener of a session: it hands the library's
// notifications to the Python callables set for them, on the library's
// threads with the GIL taken, and keeps each error for the call or the
// completion it belongs to (error_relay.h). It stays the session's error
// listener for the session's whole life; the other kinds are registered with
// the library only while a callable is set, so that the status thread polls
// only for what someone listens to.
#ifndef TARN_PYTHON_LISTENER_BRIDGE_H_
#define TARN_PYTHON_LISTENER_BRIDGE_H_

#include <kivara/kivara.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>

namespace tarn::py {

class ListenerBridge final : public IKivaraListener {
 public:
  enum Kind : int { kError = 0, kDeviceStatus, kOperationStatus, kAlarm, kRecording, kKinds };

  // session identifies the session in the per-thread error records.
  explicit ListenerBridge(const void* session) : session_(session) {}

  // The members below need the GIL.
  void SetCallable(int kind, pybind11::object callable) { callables_[kind] = std::move(callable); }
  bool HasCallable(int kind) const { return callables_[kind] && !callables_[kind].is_none(); }
  int Traverse(visitproc visit, void* arg);
  // Drops every callable.
  void Clear();
  // Without an interpreter left: forgets them without touching them.
  void Abandon();

  // How often the status thread has reported that it lost the device; the
  // library then passes no error of its background threads on until the
  // next login, so that an asynchronous operation's failure goes unseen.
  uint64_t losses() const { return losses_.load(std::memory_order_acquire); }

  long OnError(long code, const char* text) override;
  long OnDeviceStatus(long channel, long status) override;
  long OnOperationStatus(long channel, long status) override;
  long OnAlarmStatus(long source, long message, const char* time, long indication) override;
  long OnRecCtrlStatus(long channel, long status) override;

 private:
  template <typename... Args>
  void Deliver(int kind, Args&&... args);

  const void* session_;
  pybind11::object callables_[kKinds];
  std::atomic<uint64_t> losses_{0};
};

}  // namespace tarn::py

#endif  // TARN_PYTHON_LISTENER_BRIDGE_H_
