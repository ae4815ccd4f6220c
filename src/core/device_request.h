// Running one request against the device over a channel configured with the
// session's connection parameters.
#ifndef TARN_CORE_DEVICE_REQUEST_H_
#define TARN_CORE_DEVICE_REQUEST_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/connection_params.h"
#include "core/error_code.h"
#include "transport/http_channel.h"
#include "transport/loop_request.h"

namespace tarn {

// A new channel, or null when none can be created.
std::unique_ptr<HttpChannel> NewChannel();

// SetParams with the session's parameters (retries as given), then Open with
// its credentials. Returns the channel's detail.
uint32_t OpenChannel(HttpChannel& channel, const ConnectionParams& params);
uint32_t OpenChannel(HttpChannel& channel, const ConnectionParams& params, int32_t retry_count, int32_t retry_time);

// What a request on an event loop is sent with: the session's parameters,
// as OpenChannel gives them to a channel (retries as given).
ExchangeSettings ExchangeSettingsOf(const ConnectionParams& params);
ExchangeSettings ExchangeSettingsOf(const ConnectionParams& params, int32_t retry_count, int32_t retry_time);

// SetPath and Run; returns the channel's detail.
uint32_t RunPath(HttpChannel& channel, const std::string& path);

// Where a background request publishes its channel so that a stop from
// another thread can cancel it. Once cancelled, it cancels every channel
// published afterwards too, until Rearm.
class CancelSlot {
 public:
  // False when the slot is cancelled: the request should not start.
  bool Publish(HttpChannel* channel);
  void Withdraw();
  void Cancel();
  void Rearm();
  bool Cancelled();

 private:
  std::mutex mu_;
  HttpChannel* channel_ = nullptr;
  bool cancelled_ = false;
};

// A GET of path over a channel of its own. On success returns 0 and the
// answer body in *body; otherwise the error number with fn: the channel's
// detail (leading 2, stage 2), 639 for an empty answer (leading 2, stage 2).
// Records nothing.
// With a slot, the channel is published there while it runs.
int32_t FetchPage(const ConnectionParams& params, const std::string& path, Fn fn, std::string* body,
                  CancelSlot* slot = nullptr);

// The current calendar time for the TEMP (and page) values of request paths.
long TempValue();

// snprintf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tarn

#endif  // TARN_CORE_DEVICE_REQUEST_H_
