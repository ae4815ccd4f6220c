// Recording on and off, and the recording state of a channel.
#ifndef TARN_STATUS_REC_CONTROL_H_
#define TARN_STATUS_REC_CONTROL_H_

#include "core/async_operations.h"
#include "core/session_core.h"
#include "kivara/kivara.h"

namespace tarn {

class RecControl {
 public:
  RecControl(SessionCore& core, AsyncOperations& async) : core_(core), async_(async) {}

  long Control(const KivaraRecCtlInfo& info, int async, IAppDeviceCB* callback);
  long Status(long channel, long* status);

 private:
  SessionCore& core_;
  AsyncOperations& async_;
};

}  // namespace tarn

#endif  // TARN_STATUS_REC_CONTROL_H_
