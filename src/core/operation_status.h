// Operation status per channel: the change filter, the queue of changes and
// their delivery to the operation-status listener, one call at a time on an
// executor of the session (core/serial_executor.h).
#ifndef TARN_CORE_OPERATION_STATUS_H_
#define TARN_CORE_OPERATION_STATUS_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "core/serial_executor.h"
#include "core/session_core.h"

namespace tarn {

// First-in first-out queue of (channel, status) pairs.
class OperationStatusQueue {
 public:
  void Push(int32_t channel, int32_t status);
  // Takes the oldest pair; false when empty.
  bool Pop(int32_t* channel, int32_t* status);

 private:
  std::mutex mu_;
  std::deque<std::pair<int32_t, int32_t>> pairs_;
};

class OperationStatusRelay {
 public:
  explicit OperationStatusRelay(SessionCore& core) : core_(core), executor_(&core.Owner()) {}
  ~OperationStatusRelay() { Stop(); }

  // Ends the deliveries: none begins after it, and the one in progress is
  // waited for (unless this is it: a listener call that destroys the
  // session). See SerialExecutor::Stop.
  void Stop();

  // Queues (channel, status) when it differs from the channel's last status,
  // then stores it. Channels outside 0 to 64 are ignored. Never calls the
  // listener on the caller's thread.
  void Report(int32_t channel, int32_t status);
  int32_t Status(int32_t channel) const;
  // The session is logged in and notifying again: the pairs queued
  // meanwhile are delivered.
  void Kick();

 private:
  void Deliver();

  SessionCore& core_;
  mutable std::mutex table_mu_;
  int32_t table_[kChannelSlots] = {};
  OperationStatusQueue queue_;
  // A delivery is queued on the executor and has not yet begun.
  std::atomic<bool> queued_{false};
  SerialExecutor executor_;
};

}  // namespace tarn

#endif  // TARN_CORE_OPERATION_STATUS_H_
