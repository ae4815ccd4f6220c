// What a channel needs for its exchanges, kept from one channel to the next.
// Most operations make a channel for a single request; without the pool each
// would set up and tear down the HTTP library's handles (and their wake-up
// sockets) and take a fresh body buffer of 100 KiB.
//
// A transport keeps what its client learnt about a device's authentication
// only for channels of the session that learnt it: a channel of another
// session, or one that shares no session memory, starts from a client that
// has forgotten everything (see HttpChannel::Open).
//
// Thread-safety: Take and Give may be called from any thread; a transport
// belongs to one channel between the two.
#ifndef TARN_TRANSPORT_TRANSPORT_POOL_H_
#define TARN_TRANSPORT_TRANSPORT_POOL_H_

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/http_auth_memory.h"
#include "platform/http_client.h"

namespace tarn {

struct Transport {
  HttpClient client;
  std::unique_ptr<char[]> body;  // taken on first use
  // The session memory the client last worked with; empty: none.
  std::weak_ptr<HttpAuthMemory> learnt_with;
};

// Whether the transport's client last worked with this session memory (never
// for a null memory).
bool LearntWith(const Transport& transport, const std::shared_ptr<HttpAuthMemory>& memory);

class TransportPool {
 public:
  // Idle transports kept at most; beyond that they are released.
  static constexpr std::size_t kMaxIdle = 16;

  // The process's pool; it lives until the process ends, so that channels
  // destroyed during static destruction can still give theirs back.
  static TransportPool& Shared();

  // An idle transport, the last one that worked for the given session memory
  // if there is one, or a new one. Throws std::bad_alloc.
  std::unique_ptr<Transport> Take(const std::shared_ptr<HttpAuthMemory>& memory);
  // Keeps the transport for a later Take, unless enough are idle.
  void Give(std::unique_ptr<Transport> transport);

  std::size_t IdleCount();

 private:
  TransportPool();

  std::mutex mu_;
  std::vector<std::unique_ptr<Transport>> idle_;  // under mu_
};

}  // namespace tarn

#endif  // TARN_TRANSPORT_TRANSPORT_POOL_H_
