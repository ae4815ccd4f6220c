// CamOperation and GetCamOperationStatus: automatic modes, presets, back
// focus and image mode of a camera, directly or through a recorder channel,
// run on the caller's thread or on a worker that calls the application back.
#ifndef TARN_CAMERA_CAMERA_OPERATIONS_H_
#define TARN_CAMERA_CAMERA_OPERATIONS_H_

#include <cstdint>
#include <functional>
#include <string>

#include "camera/camera_exchange.h"
#include "core/async_operations.h"
#include "core/session_core.h"
#include "kivara/kivara.h"

namespace tarn {

class CameraOperations {
 public:
  // report_status sets a channel's operation status (queuing a change for
  // the listener); read_status reads it.
  using StatusReporter = std::function<void(int32_t channel, int32_t status)>;
  using StatusReader = std::function<int32_t(int32_t channel)>;
  CameraOperations(SessionCore& core, AsyncOperations& async, StatusReporter report_status, StatusReader read_status)
      : core_(core), async_(async), report_status_(std::move(report_status)), read_status_(std::move(read_status)) {}

  long CamOperation(const KivaraCamOpeInfo& info, int async, IAppDeviceCB* callback);
  long GetCamOperationStatus(long channel, long* status);

  // The stop routine's step: a port-forwarding lookup in progress is
  // cancelled, and its operation fails without sending anything.
  void Stop() { lookups_.StopAll(); }

 private:
  // What the worker sends: slot 1, then (when not empty) slot 2, to the
  // session's host at port, or at the session's port when port is 0.
  struct Plan {
    int32_t channel = 0;
    int32_t kind = 0;
    std::string slot1;
    std::string slot2;
    int32_t port = 0;
  };
  // The checks in their order; 0 or the error number to record.
  int32_t Check(const KivaraCamOpeInfo& info, int async, IAppDeviceCB* callback);
  // Builds the plan; false (with any error already recorded) when slot 1
  // stays empty.
  bool BuildPlan(const KivaraCamOpeInfo& info, Plan* plan);
  // The forwarded port of the channel's camera from the recorder's
  // port-forwarding page; records its failures. 0 or less: not forwarded.
  bool LookupForwardedPort(long channel, int64_t* port);
  // The requests of the plan; 0 or the error number. With a record, its
  // channel is published for the stop routine.
  int32_t Work(const Plan& plan, AsyncRecord* record);

  SessionCore& core_;
  AsyncOperations& async_;
  StatusReporter report_status_;
  StatusReader read_status_;
  ExchangeRegistry lookups_;
};

}  // namespace tarn

#endif  // TARN_CAMERA_CAMERA_OPERATIONS_H_
