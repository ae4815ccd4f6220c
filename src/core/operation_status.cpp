#include "core/operation_status.h"

namespace tarn {

void OperationStatusQueue::Push(int32_t channel, int32_t status) {
  std::lock_guard<std::mutex> lock(mu_);
  pairs_.emplace_back(channel, status);
}

bool OperationStatusQueue::Pop(int32_t* channel, int32_t* status) {
  std::lock_guard<std::mutex> lock(mu_);
  if (pairs_.empty()) return false;
  *channel = pairs_.front().first;
  *status = pairs_.front().second;
  pairs_.pop_front();
  return true;
}

void OperationStatusRelay::Stop() { executor_.Stop(); }

void OperationStatusRelay::Report(int32_t channel, int32_t status) {
  if (channel < 0 || channel >= kChannelSlots) return;
  {
    std::lock_guard<std::mutex> lock(table_mu_);
    if (table_[channel] == status) return;
    queue_.Push(channel, status);
    table_[channel] = status;
  }
  Kick();
}

int32_t OperationStatusRelay::Status(int32_t channel) const {
  if (channel < 0 || channel >= kChannelSlots) return 0;
  std::lock_guard<std::mutex> lock(table_mu_);
  return table_[channel];
}

void OperationStatusRelay::Kick() {
  // While not logged in, or before the login has turned notifications on,
  // the queued pairs wait: a pair is taken from the queue only when it can
  // be delivered, and the login that turns them on kicks again.
  if (core_.State() != kLoggedIn || !core_.Notifying()) return;
  if (queued_.exchange(true)) return;
  if (!executor_.Post([this] { Deliver(); })) queued_.store(false);
}

void OperationStatusRelay::Deliver() {
  // From here on a new pair queues a delivery of its own.
  queued_.store(false);
  for (;;) {
    if (core_.State() != kLoggedIn || !core_.Notifying()) return;
    int32_t channel = 0;
    int32_t status = 0;
    if (!queue_.Pop(&channel, &status)) return;
    // A pair that cannot be delivered (no listener, or the login ended
    // meanwhile) is dropped.
    try {
      core_.listeners().operation_status.Report([this](IKivaraListener*) { return core_.Notifying(); },
                                                [&](IKivaraListener* l) { l->OnOperationStatus(channel, status); });
    } catch (...) {
      // A listener that throws does not end the deliveries.
      core_.Notify(Lead::k1, Stage::k2, Fn::kSetOnOperationStatusListener, 999);
    }
  }
}

}  // namespace tarn
