/*
 * Keeps a session's shared state, with separate locks for the parameters, the identity fields and
 * the notification word, and decides when the error listener is called. Fail records a code and
 * then reports it, while Notify reports without recording and only while notifying. SetState and
 * SetNotifying may come in either order: the one that completes the logged-in and notifying pair
 * runs the observer.
 */
#include "core/session_core.h"

#include <cstring>

#include "core/error_text.h"

namespace tarn {

SessionCore::SessionCore() {
  std::memcpy(uid_, "-1", 3);
  params_.auth_memory = std::make_shared<HttpAuthMemory>();
}

ConnectionParams SessionCore::Params() const {
  std::lock_guard<std::mutex> lock(params_mu_);
  return params_;
}

void SessionCore::SetParams(const ConnectionParams& params) {
  std::lock_guard<std::mutex> lock(params_mu_);
  // The session's own auth_memory is set aside and put back, so the one in params is ignored and
  // earlier copies from Params still share it.
  std::shared_ptr<HttpAuthMemory> memory = std::move(params_.auth_memory);
  params_ = params;
  params_.auth_memory = std::move(memory);
  device_type_.store(params.device_type, std::memory_order_relaxed);
}

void SessionCore::SetState(int32_t state) {
  state_.store(state, std::memory_order_release);
  // Setting kLoggedIn again while notifying runs the observer again.
  if (state == kLoggedIn && on_notifying_ && Notifying()) on_notifying_();
}

std::string SessionCore::Uid() const {
  std::lock_guard<std::mutex> lock(identity_mu_);
  return uid_;
}

void SessionCore::SetUid(const std::string& uid) {
  std::lock_guard<std::mutex> lock(identity_mu_);
  // Clearing all 17 bytes first keeps a shorter UID terminated and free of the old one's tail.
  std::memset(uid_, 0, sizeof(uid_));
  std::memcpy(uid_, uid.data(), std::min(uid.size(), sizeof(uid_) - 1));
}

IdentityFields SessionCore::Identity() const {
  std::lock_guard<std::mutex> lock(identity_mu_);
  return identity_;
}

void SessionCore::SetIdentity(const IdentityFields& fields) {
  std::lock_guard<std::mutex> lock(identity_mu_);
  identity_ = fields;
}

std::string SessionCore::SystemControlAddress() const {
  std::lock_guard<std::mutex> lock(identity_mu_);
  return system_control_address_;
}

void SessionCore::SetSystemControlAddress(const std::string& address) {
  std::lock_guard<std::mutex> lock(identity_mu_);
  system_control_address_ = address;
}

long SessionCore::Fail(int32_t code) {
  last_error_.Set(code);
  // Code 0 resets the last error silently, yet the result is still -1.
  if (code != 0) ReportError(code, false);
  return -1;
}

void SessionCore::ReportError(int32_t code, bool background) {
  // A listener that destroys the session's last CKivara on a thread that
  // does not hold the session (a search worker) leaves it to be freed
  // here, once the call has been unregistered.
  const std::shared_ptr<void> keep = KeepAlive();
  listeners_.error.Report(
      [&](IKivaraListener* listener) { return listener != nullptr && (!background || Notifying()); },
      [&](IKivaraListener* listener) {
        char text[1000] = {};
        FormatErrorText(code, text, sizeof(text));
        listener->OnError(-static_cast<long>(code), text);
      });
}

void SessionCore::SetNotifying(bool on) {
  {
    std::lock_guard<std::mutex> lock(notify_mu_);
    const uint64_t v = notify_.load(std::memory_order_relaxed);
    if (!on) {
      notify_.store(v & ~uint64_t{1}, std::memory_order_release);
      return;
    }
    // Raising an already raised flag also starts an epoch: 5 (epoch 2, set) becomes 7 (epoch 3,
    // set).
    notify_.store((((v >> 1) + 1) << 1) | 1u, std::memory_order_release);
  }
  if (on_notifying_ && State() == kLoggedIn) on_notifying_();
}

void SessionCore::LowerNotifying(uint64_t epoch) {
  std::lock_guard<std::mutex> lock(notify_mu_);
  const uint64_t v = notify_.load(std::memory_order_relaxed);
  // A late failure from epoch 2 finds 7, which is epoch 3, and leaves the flag set.
  if ((v >> 1) != epoch || (v & 1u) == 0) return;
  notify_.store(v & ~uint64_t{1}, std::memory_order_release);
}

void SessionCore::Notify(int32_t code) { ReportError(code, true); }

}  // namespace tarn
