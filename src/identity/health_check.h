// The health check: while a recorder session is logged in with the health
// check configured, the device's status text is read every three seconds
// and a lost session (605) and failed polls are reported to the error
// listener. It never changes the session state. The polls run on the
// session's event loop; the reports on an executor of the run.
#ifndef TARN_IDENTITY_HEALTH_CHECK_H_
#define TARN_IDENTITY_HEALTH_CHECK_H_

#include <atomic>
#include <memory>
#include <mutex>

#include "core/session_core.h"
#include "platform/event_loop.h"

namespace tarn {

class HealthCheck {
 public:
  static constexpr int kPollIntervalMs = 3000;

  explicit HealthCheck(SessionCore& core) : core_(core) {}
  ~HealthCheck() { Stop(); }
  HealthCheck(const HealthCheck&) = delete;
  HealthCheck& operator=(const HealthCheck&) = delete;

  // The loop the polls run on; set once, before the first Control.
  void SetLoop(EventLoop* loop) { loop_ = loop; }

  // mode 1 starts the polls, 0 stops them. Failures are recorded with the
  // function id of the health check (902 when there is no loop to run on).
  long Control(long mode);
  // Ends the polls: the request in progress is cancelled, and a report in
  // progress waited for, unless it is the caller's own (an error listener
  // reacting to 605): the run then ends once that call has returned.
  void Stop();
  bool Running() const;

 private:
  struct Run;

  SessionCore& core_;
  EventLoop* loop_ = nullptr;
  std::atomic<bool> busy_{false};
  mutable std::mutex mu_;
  std::shared_ptr<Run> run_;  // under mu_: the latest run
};

}  // namespace tarn

#endif  // TARN_IDENTITY_HEALTH_CHECK_H_
