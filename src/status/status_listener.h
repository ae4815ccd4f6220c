// The session's status listener thread: wakes every second and, while the
// session is logged in and notifying, polls the device's status.
#ifndef TARN_STATUS_STATUS_LISTENER_H_
#define TARN_STATUS_STATUS_LISTENER_H_

#include "core/session_core.h"
#include "platform/event.h"
#include "platform/thread.h"

namespace tarn {

class StatusListener {
 public:
  static constexpr int kPollIntervalMs = 1000;

  explicit StatusListener(SessionCore& core) : core_(core) {}
  ~StatusListener() { Stop(); }

  bool Start();
  // Signals the thread, waits up to wait_ms for it to report its end, then
  // joins it.
  void Stop(int wait_ms = 60000);

 private:
  void Run();
  void Poll();

  SessionCore& core_;
  Event stop_;
  Event ended_;
  Thread thread_;
};

}  // namespace tarn

#endif  // TARN_STATUS_STATUS_LISTENER_H_
