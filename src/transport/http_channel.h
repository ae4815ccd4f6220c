// One HTTP GET exchange at a time with one device: time-out, retries with a
// cancellable pause, and cancellation from another thread. Results are 0 or a
// three-digit detail of the message table.
//
// Use: construct; SetParams; Open; then SetPath, Run and, after a Run that
// returned 0, BodyLength and CopyBody, as often as needed; Close or destroy.
// Cancel may be called from any thread at any time; every other member
// belongs to the thread that owns the channel.
#ifndef TARN_TRANSPORT_HTTP_CHANNEL_H_
#define TARN_TRANSPORT_HTTP_CHANNEL_H_

#include <cstdint>
#include <memory>
#include <string>

#include "transport/exchange_detail.h"

namespace tarn {

class HttpAuthMemory;

class HttpChannel {
 public:
  static constexpr int32_t kBodyLimit = kExchangeBodyLimit;

  HttpChannel();
  virtual ~HttpChannel();
  HttpChannel(const HttpChannel&) = delete;
  HttpChannel& operator=(const HttpChannel&) = delete;

  uint32_t SetParams(const char* host, int32_t port, int32_t timeout_seconds, int32_t access_type,
                     const char* proxy_host, int32_t proxy_port, int32_t retry_count, int32_t retry_pause_seconds);
  // A path of more than 1000 characters is refused with 703; Run then fails
  // with 703 and sends nothing until a path that fits is set.
  uint32_t SetPath(const char* path);
  uint32_t Open(const char* user_name, const char* password);
  uint32_t Run();
  int32_t BodyLength() const;
  // Copies min(BodyLength(), size) bytes; adds no terminating zero.
  uint32_t CopyBody(char* destination, int32_t size) const;
  uint32_t Cancel(int abort);
  uint32_t Close();
  // The body as a text (empty after a failed or empty exchange).
  std::string BodyText() const;
  // Shares what the channels of one session have learnt about the device's
  // authentication (so that Basic goes with the first request once the
  // device has asked for it). Without it the channel learns for itself.
  // Not while a Run is in progress.
  void SetAuthMemory(std::shared_ptr<HttpAuthMemory> memory);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace tarn

#endif  // TARN_TRANSPORT_HTTP_CHANNEL_H_
