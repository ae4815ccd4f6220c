// The state that every subsystem of a device session shares: connection
// parameters, session state, notification flag, UID, identification fields,
// last error, listener registrations and the per-channel tables.
//
// Thread safety: every member may be read from any thread. The texts and the
// identification fields are guarded by small locks and handed out as copies;
// numbers that threads share are atomics.
#ifndef TARN_CORE_SESSION_CORE_H_
#define TARN_CORE_SESSION_CORE_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/connection_params.h"
#include "core/error_code.h"
#include "core/last_error.h"
#include "core/listener_registry.h"

namespace tarn {

constexpr int kChannelSlots = 65;  // indexed by channel number 0 to 64
constexpr int kUidCapacity = 17;   // 16 characters and the terminating zero

enum SessionState : int32_t { kNoParameters = 0, kParametersSet = 1, kLoggedIn = 2 };

struct IdentityFields {
  char mac_address[20] = {};
  char version[16] = {};
  int32_t model_class = 0;
  char model_name[16] = {};
  int32_t model_id = 0;
  int32_t channel_count = 0;
  int32_t wide_aspect = 0;
  int32_t channel_model_id[kChannelSlots] = {};
};

class SessionCore {
 public:
  SessionCore();

  // Parameters.
  ConnectionParams Params() const;
  void SetParams(const ConnectionParams& params);
  int32_t DeviceType() const { return device_type_.load(std::memory_order_relaxed); }

  // State and notification flag.
  int32_t State() const { return state_.load(std::memory_order_acquire); }
  void SetState(int32_t state);
  bool Notifying() const { return (notify_.load(std::memory_order_acquire) & 1u) != 0; }
  // Raising the flag starts a new notification epoch (one per login).
  void SetNotifying(bool on);
  // The epoch of the flag's latest raising.
  uint64_t NotifyingEpoch() const { return notify_.load(std::memory_order_acquire) >> 1; }
  // Called (without a lock) each time the session becomes logged in and
  // notifying, by whichever of SetState and SetNotifying completes it. Set
  // once, before any other thread uses the core.
  void SetOnNotifying(std::function<void()> observer) { on_notifying_ = std::move(observer); }
  // Lowers the flag only if it has not been raised again since epoch: a
  // background failure of one login must not silence the next.
  void LowerNotifying(uint64_t epoch);

  // UID.
  std::string Uid() const;
  void SetUid(const std::string& uid);  // at most 16 characters are kept

  // Identification fields and the recorder's control address.
  IdentityFields Identity() const;
  void SetIdentity(const IdentityFields& fields);
  // Applies change to the fields under their lock, as one step.
  template <typename Change>
  void UpdateIdentity(Change change) {
    std::lock_guard<std::mutex> lock(identity_mu_);
    change(identity_);
  }
  std::string SystemControlAddress() const;
  void SetSystemControlAddress(const std::string& address);

  // Errors. Fail records code as the last error, calls the error listener on
  // this thread and returns -1. Notify is the background threads' path: the
  // error listener only, and only while the notification flag is set.
  long Fail(int32_t code);
  long Fail(Lead lead, Stage stage, Fn fn, uint32_t detail) { return Fail(ErrorCodeOf(lead, stage, fn, detail)); }
  void Notify(int32_t code);
  void Notify(Lead lead, Stage stage, Fn fn, uint32_t detail) { Notify(ErrorCodeOf(lead, stage, fn, detail)); }
  // Sets the last error to 0 without calling any listener.
  void ClearLastError() { last_error_.Set(0); }
  int32_t LastError() const { return last_error_.Code(); }

  ListenerRegistry& listeners() { return listeners_; }

  // The reference that keeps the session alive while a background thread
  // or a member call uses it: null when the session is not shared (a
  // session built directly, as some tests do). SetOwner is called once,
  // before any thread starts.
  void SetOwner(std::weak_ptr<void> owner) { owner_ = std::move(owner); }
  std::shared_ptr<void> KeepAlive() const { return owner_.lock(); }
  // The owner reference itself, for what locks it later (an executor's
  // tasks); it lives as long as the core.
  const std::weak_ptr<void>& Owner() const { return owner_; }

  // Last values reported by the status listener thread.
  std::atomic<int32_t> rec_status[kChannelSlots] = {};
  std::atomic<int32_t> connection_status[kChannelSlots] = {};
  std::atomic<int32_t> alarm_indication{-1};
  std::atomic<int32_t> alarm_source{-1};
  std::atomic<int32_t> alarm_message{-1};

 private:
  mutable std::mutex params_mu_;
  ConnectionParams params_;
  std::atomic<int32_t> device_type_{0};

  std::atomic<int32_t> state_{kNoParameters};
  // Written only under notify_mu_, so that the flag and the epoch change as
  // one step; read without it.
  std::mutex notify_mu_;
  std::atomic<uint64_t> notify_{0};  // epoch << 1 | flag
  std::function<void()> on_notifying_;

  mutable std::mutex identity_mu_;
  char uid_[kUidCapacity] = {};
  IdentityFields identity_;
  std::string system_control_address_;

  LastErrorRecord last_error_;
  ListenerRegistry listeners_;
  std::weak_ptr<void> owner_;

  // Calls the error listener with code on this thread; only while the
  // notification flag is set when background.
  void ReportError(int32_t code, bool background);
};

}  // namespace tarn

#endif  // TARN_CORE_SESSION_CORE_H_
