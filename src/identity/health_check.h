// The health check: while a recorder session is logged in with the health
// check configured, a thread reads the device's status text every three
// seconds and reports a lost session (605) and failed polls to the error
// listener. It never changes the session state.
#ifndef TARN_IDENTITY_HEALTH_CHECK_H_
#define TARN_IDENTITY_HEALTH_CHECK_H_

#include <atomic>
#include <mutex>

#include "core/session_core.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "transport/http_channel.h"

namespace tarn {

class HealthCheck {
 public:
  static constexpr int kPollIntervalMs = 3000;

  explicit HealthCheck(SessionCore& core) : core_(core) {}
  ~HealthCheck() { Stop(); }

  // mode 1 starts the thread, 0 stops it. Failures are recorded with the
  // function id of the health check.
  long Control(long mode);
  // Signals the thread, cancels its request in progress and waits until it
  // has ended.
  void Stop();
  bool Running() const { return running_.load(); }

 private:
  void Run();
  void Watch();
  void Poll(HttpChannel& channel);

  SessionCore& core_;
  std::atomic<bool> busy_{false};
  std::atomic<bool> running_{false};
  Event stop_;
  Event ended_;
  std::mutex channel_mu_;
  HttpChannel* channel_ = nullptr;  // the thread's channel while it runs
  Thread thread_;
};

}  // namespace tarn

#endif  // TARN_IDENTITY_HEALTH_CHECK_H_
