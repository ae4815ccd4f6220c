// Operation status per channel: the change filter, the queue of changes and
// the thread that delivers them to the operation-status listener.
#ifndef TARN_CORE_OPERATION_STATUS_H_
#define TARN_CORE_OPERATION_STATUS_H_

#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "core/session_core.h"
#include "core/session_thread.h"
#include "platform/event.h"

namespace tarn {

// First-in first-out queue of (channel, status) pairs. Its event is signalled
// while the queue may be non-empty.
class OperationStatusQueue {
 public:
  void Push(int32_t channel, int32_t status);
  // Takes the oldest pair; false (and the event reset) when empty.
  bool Pop(int32_t* channel, int32_t* status);
  Event& event() { return event_; }

 private:
  std::mutex mu_;
  std::deque<std::pair<int32_t, int32_t>> pairs_;
  Event event_;
};

class OperationStatusRelay {
 public:
  explicit OperationStatusRelay(SessionCore& core) : core_(core) {}
  ~OperationStatusRelay() { Stop(); }

  // Starts the delivering thread, which holds keep_alive while it runs;
  // false when it cannot be started.
  bool Start(std::shared_ptr<void> keep_alive = nullptr);
  // Signals the thread to end and waits for it (from the thread itself, a
  // listener call, it returns at once).
  void Stop();

  // Queues (channel, status) when it differs from the channel's last status,
  // then stores it. Channels outside 0 to 64 are ignored.
  void Report(int32_t channel, int32_t status);
  int32_t Status(int32_t channel) const;

 private:
  void Run(SessionThread::Run& run);

  SessionCore& core_;
  mutable std::mutex table_mu_;
  int32_t table_[kChannelSlots] = {};
  OperationStatusQueue queue_;
  SessionThread thread_;
};

}  // namespace tarn

#endif  // TARN_CORE_OPERATION_STATUS_H_
