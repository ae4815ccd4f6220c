// The health check: while a recorder session is logged in with the health
// check configured, a thread reads the device's status text every three
// seconds and reports a lost session (605) and failed polls to the error
// listener. It never changes the session state.
#ifndef TARN_IDENTITY_HEALTH_CHECK_H_
#define TARN_IDENTITY_HEALTH_CHECK_H_

#include <atomic>

#include "core/session_core.h"
#include "core/session_thread.h"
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
  // has ended; from the thread itself (an error listener reacting to 605)
  // it returns at once and the thread ends after that call.
  void Stop();
  bool Running() const { return thread_.Running(); }

 private:
  void Run(SessionThread::Run& run);
  void Watch(SessionThread::Run& run);
  void Poll(SessionThread::Run& run, HttpChannel& channel);

  SessionCore& core_;
  std::atomic<bool> busy_{false};
  SessionThread thread_;
};

}  // namespace tarn

#endif  // TARN_IDENTITY_HEALTH_CHECK_H_
