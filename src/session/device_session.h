// The implementation behind one CKivara: owns the session core and one object
// per subsystem, and runs the operations the facade forwards.
#ifndef TARN_SESSION_DEVICE_SESSION_H_
#define TARN_SESSION_DEVICE_SESSION_H_

#include <memory>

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
#include "search/search_service.h"
#include "status/alarm_control.h"
#include "status/rec_control.h"
#include "status/status_listener.h"

namespace tarn {

class DeviceSession {
 public:
  DeviceSession();
  virtual ~DeviceSession();
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  long SetParameter(const KivaraNetworkParam& param);
  long Login();
  long Logout();
  long SetUID(const char* uid);
  // The stop routine: internal is false when the application asks for it.
  long StopConnection(bool internal);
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

  // Members whose operations this release does not provide: the state check
  // (601 when not logged in), then 604.
  long Unavailable(Fn fn);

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
  long BeginSession(Fn fn, std::unique_ptr<HttpChannel>* channel);
  // The end that Login and SetUID share once logged in: channel count and
  // channel models, the channel destroyed, the reported values reset and the
  // notification flag raised as the very last step. Returns 0.
  long FinishSession(std::unique_ptr<HttpChannel>* channel);
  // Values the status listener thread compares against, reset at login.
  void ResetReportedStatus();

  SessionCore core_;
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
