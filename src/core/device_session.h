// The implementation behind one CKivara: owns the session core and one object
// per subsystem, and runs the operations the facade forwards.
#ifndef TARN_CORE_DEVICE_SESSION_H_
#define TARN_CORE_DEVICE_SESSION_H_

#include <memory>

#include "core/operation_status.h"
#include "core/session_core.h"
#include "kivara/kivara.h"
#include "status/status_listener.h"

namespace tarn {

class DeviceSession {
 public:
  DeviceSession();
  virtual ~DeviceSession();
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  long SetParameter(const KivaraNetworkParam& param);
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

  SessionCore& core() { return core_; }

 private:
  SessionCore core_;
  OperationStatusRelay operation_status_;
  StatusListener status_listener_;
};

}  // namespace tarn

#endif  // TARN_CORE_DEVICE_SESSION_H_
