#include "core/operation_status.h"

#include "platform/debug_trace.h"

namespace tarn {

void OperationStatusQueue::Push(int32_t channel, int32_t status) {
  std::lock_guard<std::mutex> lock(mu_);
  pairs_.emplace_back(channel, status);
  event_.Set();
}

bool OperationStatusQueue::Pop(int32_t* channel, int32_t* status) {
  std::lock_guard<std::mutex> lock(mu_);
  if (pairs_.empty()) {
    event_.Reset();
    return false;
  }
  *channel = pairs_.front().first;
  *status = pairs_.front().second;
  pairs_.pop_front();
  event_.Set();
  return true;
}

bool OperationStatusRelay::Start(std::shared_ptr<void> keep_alive) {
  return thread_.Start([this](SessionThread::Run& run) { Run(run); }, std::move(keep_alive));
}

void OperationStatusRelay::Stop() { thread_.Stop(); }

void OperationStatusRelay::Report(int32_t channel, int32_t status) {
  if (channel < 0 || channel >= kChannelSlots) return;
  std::lock_guard<std::mutex> lock(table_mu_);
  if (table_[channel] != status) queue_.Push(channel, status);
  table_[channel] = status;
}

int32_t OperationStatusRelay::Status(int32_t channel) const {
  if (channel < 0 || channel >= kChannelSlots) return 0;
  std::lock_guard<std::mutex> lock(table_mu_);
  return table_[channel];
}

void OperationStatusRelay::Run(SessionThread::Run& run) {
  Trace("OpeStatusListenerThread_START");
  for (;;) {
    // While not logged in, or before the login has turned notifications on,
    // the queued pairs wait: a pair is taken from the queue only when it can
    // be delivered. The thread sleeps until that holds or it is stopped.
    if (core_.State() != kLoggedIn) {
      if (WaitAny({&run.stop, &core_.LoggedInEvent()}, -1) == 0) break;
      continue;
    }
    if (!core_.Notifying()) {
      if (WaitAny({&run.stop, &core_.NotifyingEvent()}, -1) == 0) break;
      continue;
    }
    if (WaitAny({&run.stop, &queue_.event()}, -1) == 0) break;
    if (core_.State() != kLoggedIn || !core_.Notifying()) continue;
    int32_t channel = 0;
    int32_t status = 0;
    if (!queue_.Pop(&channel, &status)) continue;
    // A pair that cannot be delivered (no listener, or the login ended
    // meanwhile) is dropped.
    try {
      core_.listeners().operation_status.Report([this](IKivaraListener*) { return core_.Notifying(); },
                                                [&](IKivaraListener* l) { l->OnOperationStatus(channel, status); });
    } catch (...) {
      // A listener that throws does not end the thread.
      core_.Notify(Lead::k1, Stage::k2, Fn::kSetOnOperationStatusListener, 999);
    }
  }
  Trace("OpeStatusListenerThread_END\n");
}

}  // namespace tarn
