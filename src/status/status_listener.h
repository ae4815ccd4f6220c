// The session's status listener thread: wakes every second and, while the
// session is logged in and notifying, polls the device's alarm, recording and
// camera-connection state and reports changes to the listeners.
#ifndef TARN_STATUS_STATUS_LISTENER_H_
#define TARN_STATUS_STATUS_LISTENER_H_

#include <functional>
#include <string>

#include "core/device_request.h"
#include "core/session_core.h"
#include "core/session_thread.h"
#include "identity/device_info.h"
#include "status/status_value.h"

namespace tarn {

class StatusListener {
 public:
  static constexpr int kPollIntervalMs = 1000;

  StatusListener(SessionCore& core, DeviceInfoService& info) : core_(core), info_(info) {}
  ~StatusListener() { Stop(); }

  // keep_alive: held by the thread while it runs (see SessionThread).
  bool Start(std::shared_ptr<void> keep_alive = nullptr);
  // Signals the thread, cancels a poll in flight and waits until the thread
  // has ended, a listener call in progress included, however long that
  // call blocks. From the thread itself (a listener call) it returns at
  // once. See SessionThread::Stop.
  void Stop();

 private:
  void Run(SessionThread::Run& run);
  void Poll(SessionThread::Run& run);
  // Each returns false when the poll failed and notifications were stopped.
  bool PollRecorder(SessionThread::Run& run);
  void PollCamera();
  void PollConnections(SessionThread::Run& run);
  void ReportAlarm(const AlarmValues& alarm, const std::function<std::string()>& time_text);
  bool Failed(SessionThread::Run& run, int32_t code);
  // The notification epoch the poll in progress belongs to; thread-owned.
  uint64_t poll_epoch_ = 0;

  SessionCore& core_;
  DeviceInfoService& info_;
  SessionThread thread_;
  // The thread's own connected-camera records, kept from poll to poll.
  KivaraConnectedCamInfo records_[kChannelSlots] = {};
};

// The status pages of a recorder.
std::string AsStatusUrl(const std::string& uid);
std::string SdkStatusUrl(const std::string& uid);

}  // namespace tarn

#endif  // TARN_STATUS_STATUS_LISTENER_H_
