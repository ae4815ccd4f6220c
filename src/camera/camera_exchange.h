// The channel of one synchronous camera or settings operation, run on the
// caller's thread, and the registry through which the stop routine reaches
// every such operation in progress: its request is cancelled and its timed
// waits end at once.
#ifndef TARN_CAMERA_CAMERA_EXCHANGE_H_
#define TARN_CAMERA_CAMERA_EXCHANGE_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/error_code.h"
#include "core/session_core.h"
#include "platform/event.h"
#include "transport/http_channel.h"

namespace tarn {

class CameraExchange;

class ExchangeRegistry {
 public:
  // Cancels the request of every exchange registered now and ends its waits;
  // each of them fails from then on.
  void StopAll();

 private:
  friend class CameraExchange;
  void Add(CameraExchange* exchange);
  void Remove(CameraExchange* exchange);

  std::mutex mu_;
  std::vector<CameraExchange*> running_;
};

// Error numbers are returned, not recorded: the operation records them.
// A stopped exchange fails with 704 (leading 2, stage 2), the number of a
// request aborted before it was sent.
class CameraExchange {
 public:
  // With needs_login, an exchange that begins after the session left the
  // logged-in state counts as stopped.
  CameraExchange(SessionCore& core, ExchangeRegistry& registry, Fn fn, bool needs_login = true);
  ~CameraExchange();
  CameraExchange(const CameraExchange&) = delete;
  CameraExchange& operator=(const CameraExchange&) = delete;

  // Creates the channel (failure: creation_failure) and opens it with the
  // session's parameters (failure: the channel's detail, leading 2, stage 2).
  int32_t Open(int32_t creation_failure);
  // One GET whose answer is not examined.
  int32_t Get(const std::string& path);
  // One GET whose answer is wanted: an empty one is 639 (leading 2, stage 2),
  // one that cannot be copied is 999 with copy_lead and stage 2.
  int32_t Fetch(const std::string& path, std::string* body, Lead copy_lead = Lead::k1);
  // Waits ms milliseconds; false at once when the exchange is stopped.
  bool Wait(int ms);

 private:
  friend class ExchangeRegistry;
  // Under the registry's lock.
  void StopLocked();
  bool Stopped();

  SessionCore& core_;
  ExchangeRegistry& registry_;
  const Fn fn_;
  std::unique_ptr<HttpChannel> channel_;
  Event stop_;
  bool stopped_ = false;  // guarded by the registry's lock
};

}  // namespace tarn

#endif  // TARN_CAMERA_CAMERA_EXCHANGE_H_
