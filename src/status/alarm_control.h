// Alarm reset and trigger, and the alarm indication of the device.
#ifndef TARN_STATUS_ALARM_CONTROL_H_
#define TARN_STATUS_ALARM_CONTROL_H_

#include "core/async_operations.h"
#include "core/session_core.h"
#include "kivara/kivara.h"

namespace tarn {

class AlarmControl {
 public:
  AlarmControl(SessionCore& core, AsyncOperations& async) : core_(core), async_(async) {}

  long Operate(const KivaraAlarmOpeInfo& info, int async, IAppDeviceCB* callback);
  long Status(long* status);

 private:
  SessionCore& core_;
  AsyncOperations& async_;
};

}  // namespace tarn

#endif  // TARN_STATUS_ALARM_CONTROL_H_
