#include "transport/transport_pool.h"

#include <utility>

namespace tarn {

TransportPool::TransportPool() { idle_.reserve(kMaxIdle); }

TransportPool& TransportPool::Shared() {
  static TransportPool* const pool = new TransportPool;
  return *pool;
}

bool LearntWith(const Transport& transport, const std::shared_ptr<HttpAuthMemory>& memory) {
  const std::weak_ptr<HttpAuthMemory>& learnt = transport.learnt_with;
  // Compared by owner: a memory that ended cannot come back at the same
  // place while the weak pointer keeps its control block.
  return memory && !learnt.expired() && !learnt.owner_before(memory) && !memory.owner_before(learnt);
}

std::unique_ptr<Transport> TransportPool::Take(const std::shared_ptr<HttpAuthMemory>& memory) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!idle_.empty()) {
      auto pick = idle_.end() - 1;
      for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
        if (LearntWith(**it, memory)) {
          pick = it.base() - 1;
          break;
        }
      }
      std::unique_ptr<Transport> transport = std::move(*pick);
      idle_.erase(pick);
      return transport;
    }
  }
  return std::make_unique<Transport>();
}

void TransportPool::Give(std::unique_ptr<Transport> transport) {
  // A client whose HTTP library could not be set up is not worth keeping.
  if (!transport || !transport->client.Ready()) return;
  std::lock_guard<std::mutex> lock(mu_);
  // Reserved up front: never allocates under the lock.
  if (idle_.size() < kMaxIdle) idle_.push_back(std::move(transport));
}

std::size_t TransportPool::IdleCount() {
  std::lock_guard<std::mutex> lock(mu_);
  return idle_.size();
}

}  // namespace tarn
