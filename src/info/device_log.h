// GetLog: one of a recorder's four logs read into the caller's records.
#ifndef TARN_INFO_DEVICE_LOG_H_
#define TARN_INFO_DEVICE_LOG_H_

#include "core/session_core.h"
#include "kivara/kivara.h"

namespace tarn {

class DeviceLog {
 public:
  explicit DeviceLog(SessionCore& core) : core_(core) {}

  // kind 0 access, 1 network, 2 error, 3 event; entries has count records.
  long Get(long kind, long count, KivaraLogInfo* entries);

 private:
  SessionCore& core_;
};

}  // namespace tarn

#endif  // TARN_INFO_DEVICE_LOG_H_
