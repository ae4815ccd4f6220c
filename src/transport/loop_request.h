// The exchange of HttpChannel::Run (time-out, retries after a pause, the same
// details and trace lines) as a step of an event loop's work: no thread of
// its own, no blocking. The transfer handle and the body buffer come from
// the loop's caches for the time of the exchange.
//
// Thread-safety: the loop's thread only, destruction included (or after the
// loop has ended).
#ifndef TARN_TRANSPORT_LOOP_REQUEST_H_
#define TARN_TRANSPORT_LOOP_REQUEST_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/event_loop.h"
#include "platform/http_client.h"

namespace tarn {

class HttpAuthMemory;

// What HttpChannel's SetParams and Open take: the server, the way to it, the
// credentials, the time-out and the retries.
struct ExchangeSettings {
  HttpRequest request;  // everything but the target
  int32_t retry_count = 2;
  int32_t retry_pause_seconds = 10;
  std::shared_ptr<HttpAuthMemory> auth_memory;
};

class LoopRequest : private TransferClient {
 public:
  // detail: 0 (the body is in body()) or a detail of the message table.
  using Done = std::function<void(uint32_t detail)>;

  explicit LoopRequest(EventLoop& loop);
  ~LoopRequest();
  LoopRequest(const LoopRequest&) = delete;
  LoopRequest& operator=(const LoopRequest&) = delete;

  // Sends target with settings; done runs on the loop once the exchange has
  // ended, unless Cancel comes first; the settings are read until then.
  // Returns 0, or the detail of a request that cannot start (an empty host
  // 203, an access type other than 0 to 2 202, a target of more than 1000
  // characters 703), without calling done.
  uint32_t Start(const ExchangeSettings& settings, std::string_view target, Done done);
  // The checks of Start on the settings alone (as HttpChannel::Open makes
  // them): 0, 203 or 202.
  static uint32_t CheckSettings(const ExchangeSettings& settings);
  // Ends the exchange at once; done is not called.
  void Cancel();
  bool Active() const { return active_; }

  // The body of the exchange that has ended with 0, during done; empty
  // otherwise.
  const std::string& body() const { return body_; }
  // Trades the body for other's text, so that a caller keeps it past the
  // next exchange.
  void SwapBody(std::string* other) { body_.swap(*other); }

 private:
  void Attempt();
  void OnTimer();
  // Ends the attempt whose transfer could not start, from the loop.
  void EndSoon();
  void OnTransferDone(int code) override;
  // The attempt has ended with result; retries or finishes.
  void Ended(const HttpResult& result);
  void Finish(uint32_t detail);
  // Gives the body buffer back to the loop.
  void Release();

  EventLoop& loop_;
  const ExchangeSettings* settings_ = nullptr;
  HttpRequest request_;  // the settings' request with the target; its texts keep their capacity
  Done done_;
  bool active_ = false;
  int attempt_ = 0;
  bool ending_ = false;  // the timer ends the attempt instead of starting one
  uint32_t result_ = 0;
  std::unique_ptr<HttpTransfer> transfer_;  // while an attempt runs
  std::string body_;
  LoopTimer pause_;
};

}  // namespace tarn

#endif  // TARN_TRANSPORT_LOOP_REQUEST_H_
