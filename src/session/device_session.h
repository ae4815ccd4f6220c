// The implementation behind one CKivara: owns the session core and one object
// per subsystem, and runs the operations the facade forwards.
#ifndef TARN_SESSION_DEVICE_SESSION_H_
#define TARN_SESSION_DEVICE_SESSION_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "camera/camera_operations.h"
#include "camera/camera_setup.h"
#include "camera/continuous_control.h"
#include "core/async_operations.h"
#include "core/operation_status.h"
#include "core/session_core.h"
#include "identity/device_info.h"
#include "identity/health_check.h"
#include "info/current_info.h"
#include "info/device_log.h"
#include "kivara/kivara.h"
#include "platform/event_loops.h"
#include "search/search_service.h"
#include "status/alarm_control.h"
#include "status/rec_control.h"
#include "status/status_listener.h"

namespace tarn {

class DeviceSession {
 public:
  // A session whose background work holds it alive while it runs:
  // the form the facade uses. The last reference, an application's or a
  // background thread's, frees it.
  static std::shared_ptr<DeviceSession> Create();
  // A session owned by its creator alone (tests build it on the stack).
  DeviceSession();
  struct DeferStart {};
  explicit DeviceSession(DeferStart);
  virtual ~DeviceSession();
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  long SetParameter(const KivaraNetworkParam& param);
  long Login();
  long Logout();
  long SetUID(const char* uid);
  // The stop routine: internal is false when the application asks for it.
  // Also cancels a Login, SetUID or Logout in progress on another thread.
  long StopConnection(bool internal);
  // Ends everything the session runs: its threads and the stop routine. Run
  // when the application's last CKivara goes, on whichever thread that is
  // (a listener call on a library thread included); again, as a no-op, by
  // the destructor.
  void Shutdown();
  long GetUID(char* uid, long size);
  long GetLastError(long* code, char* text, long size);

  long SetOnErrorListener(IKivaraListener* listener);
  long SetOnDeviceStatusListener(IKivaraListener* listener);
  long SetOnOperationStatusListener(IKivaraListener* listener);
  long SetOnAlarmStatusListener(IKivaraListener* listener);
  long SetOnRecCtrlStatusListener(IKivaraListener* listener);
  void SetOnPortStatusListener(IKivaraListener* listener);

  // Operation status changes reported by camera operations.
  long ReportOperationStatus(int32_t channel, int32_t status);

  DeviceInfoService& info() { return info_; }
  HealthCheck& health_check() { return health_; }
  AlarmControl& alarm() { return alarm_; }
  RecControl& rec() { return rec_; }
  DeviceLog& log() { return log_; }
  SearchService& search() { return search_; }
  CurrentInfo& current_info() { return current_info_; }
  AsyncOperations& async_operations() { return async_; }
  CameraSetup& camera_setup() { return camera_setup_; }
  CameraOperations& camera_operations() { return camera_operations_; }
  ContinuousControl& continuous_control() { return continuous_control_; }
  SessionCore& core() { return core_; }

 private:
  // The start that Login and SetUID share: the state check, the operation's
  // channel, opened, and the identification of the device through it. On
  // failure the error is recorded and the channel destroyed.
  long BeginSession(Fn fn, uint64_t since, std::unique_ptr<HttpChannel>* channel);
  // The end that Login and SetUID share once logged in: channel count and
  // channel models, the channel destroyed, the reported values reset and the
  // notification flag raised as the very last step. Returns 0, or -1 when a
  // stop came meanwhile.
  long FinishSession(Fn fn, uint64_t since, std::unique_ptr<HttpChannel>* channel, bool health_started);
  // One request of a login: not sent once a stop came since `since`.
  int32_t Step(HttpChannel& channel, const std::string& path, Fn fn, uint64_t since, std::string* body);
  // Withdraws the operation's channel from StopConnection's reach and
  // destroys it.
  void DropChannel(std::unique_ptr<HttpChannel>* channel);
  // Values the status listener thread compares against, reset at login.
  void ResetReportedStatus();
  // Joins the process's event loops and starts the status polls on the
  // session's loop.
  void StartThreads();
  // The count of stops so far; a Login, SetUID or Logout that began at
  // count `since` has been stopped when it differs.
  uint64_t Stops() const { return stops_.load(std::memory_order_acquire); }
  bool StoppedSince(uint64_t since) const { return Stops() != since; }
  // The two commits of a login, each refused (false) once a stop came since
  // `since`: the logged-in state, then the notification flag.
  bool CommitState(uint64_t since);
  bool RaiseNotifying(uint64_t since);

  // The process's event loops, held while the session lives (released
  // after every subsystem has ended), and the one the session's periodic
  // work runs on; null when no loop could be started.
  std::shared_ptr<EventLoops> loops_;
  EventLoop* loop_ = nullptr;
  SessionCore core_;
  // Where Login, SetUID and Logout publish their channel for StopConnection.
  CancelSlot session_requests_;
  // Orders a login's commit against a stop.
  std::mutex commit_mu_;
  std::atomic<uint64_t> stops_{0};
  AsyncOperations async_;
  DeviceInfoService info_;
  HealthCheck health_;
  OperationStatusRelay operation_status_;
  StatusListener status_listener_;
  AlarmControl alarm_;
  RecControl rec_;
  CameraSetup camera_setup_;
  CameraOperations camera_operations_;
  DeviceLog log_;
  ContinuousControl continuous_control_;
  SearchService search_;
  CurrentInfo current_info_;
};

}  // namespace tarn

#endif  // TARN_SESSION_DEVICE_SESSION_H_
