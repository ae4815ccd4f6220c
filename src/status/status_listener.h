// The session's status listener: every second, while the session is logged
// in and notifying, it polls the device's alarm, recording and
// camera-connection state and reports changes to the listeners. The polls
// run on the session's event loop; the listener calls on an executor of
// their own, one at a time and in the order of the changes.
#ifndef TARN_STATUS_STATUS_LISTENER_H_
#define TARN_STATUS_STATUS_LISTENER_H_

#include <memory>
#include <string>

#include "core/session_core.h"
#include "identity/device_info.h"
#include "platform/event_loop.h"

namespace tarn {

struct StatusPoller;

class StatusListener {
 public:
  static constexpr int kPollIntervalMs = 1000;

  StatusListener(SessionCore& core, DeviceInfoService& info) : core_(core), info_(info) {}
  ~StatusListener() { Stop(); }
  StatusListener(const StatusListener&) = delete;
  StatusListener& operator=(const StatusListener&) = delete;

  // Polls on loop from now on; false without a loop (the session then has
  // no status notifications).
  bool Start(EventLoop* loop);
  // Ends the polls for good: a fetch in progress is cancelled, no listener
  // call begins after it, and one in progress is waited for however long it
  // blocks, unless it is the caller's own (a listener that destroys the
  // session); see SerialExecutor::Stop. Between fetches it does not wait
  // for the loop: the loop drops the poller's timer later, and the poller
  // touches the session no more.
  void Stop();
  // The stop routine's step: the poll in progress is cancelled, so that
  // nothing of it is sent once this has returned; the polls go on once the
  // session is logged in again.
  void Quiesce();

 private:
  SessionCore& core_;
  DeviceInfoService& info_;
  std::shared_ptr<StatusPoller> poller_;  // set by Start
};

// The status pages of a recorder.
std::string AsStatusUrl(const std::string& uid);
std::string SdkStatusUrl(const std::string& uid);

}  // namespace tarn

#endif  // TARN_STATUS_STATUS_LISTENER_H_
