#include "transport/loop_request.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/debug_trace.h"
#include "platform/http_auth_memory.h"
#include "platform/http_transfer.h"
#include "transport/exchange_detail.h"
#include "transport/request_trace.h"

namespace tarn {
namespace {

constexpr std::size_t kMaxHostLength = 256;
constexpr std::size_t kMaxPathLength = 1000;

}  // namespace

LoopRequest::LoopRequest(EventLoop& loop) : loop_(loop), pause_([this] { OnTimer(); }) {}

void LoopRequest::OnTimer() {
  if (!ending_) {
    Attempt();
    return;
  }
  ending_ = false;
  Ended(transfer_->result());
}

void LoopRequest::EndSoon() {
  // Never within Start: done runs from the loop, as for any exchange.
  ending_ = true;
  loop_.Schedule(&pause_, MonotonicMs());
}

LoopRequest::~LoopRequest() { Cancel(); }

uint32_t LoopRequest::CheckSettings(const ExchangeSettings& settings) {
  const HttpRequest& given = settings.request;
  if (given.host.empty() || given.host.size() > kMaxHostLength) return kDetailEmptyHost;
  if (given.access < kHttpAccessSystem || given.access > kHttpAccessProxy) return kDetailBadAccessType;
  return kDetailOk;
}

uint32_t LoopRequest::Start(const ExchangeSettings& settings, std::string_view target, Done done) {
  Cancel();
  // The checks of HttpChannel::Open and SetPath, in their order.
  if (uint32_t detail = CheckSettings(settings); detail != 0) return detail;
  if (target.size() > kMaxPathLength) return kDetailRequestNotCreated;
  const HttpRequest& given = settings.request;
  settings_ = &settings;
  request_.host.assign(given.host);
  request_.port = given.port;
  request_.target.assign(target);
  request_.timeout_ms = given.timeout_ms;
  request_.access = given.access;
  request_.proxy_host.assign(given.proxy_host);
  request_.proxy_port = given.proxy_port;
  request_.user.assign(given.user);
  request_.password.assign(given.password);
  request_.auth_memory = settings.auth_memory.get();
  done_ = std::move(done);
  active_ = true;
  attempt_ = 0;
  // A request stopped before its first attempt fails as an aborted send.
  result_ = kDetailSendFailed;
  if (body_.capacity() == 0) body_ = loop_.TakeBuffer();
  Attempt();
  return 0;
}

void LoopRequest::Attempt() {
  ++attempt_;
  transfer_ = loop_.TakeTransfer(request_, settings_->auth_memory);
  HttpTransfer::Body body;
  body.text = &body_;
  body.limit = static_cast<std::size_t>(kExchangeBodyLimit);
  if (!transfer_->Begin(request_, body, MonotonicMs() + request_.timeout_ms)) {
    EndSoon();
    return;
  }
  if (!loop_.Add(transfer_->handle(), this)) {
    transfer_->End(HttpFailure::kInit);
    EndSoon();
  }
}

void LoopRequest::OnTransferDone(int code) {
  if (!transfer_->Finish(code)) {
    // Set up once more (the server asked for another scheme).
    if (loop_.Add(transfer_->handle(), this)) return;
    transfer_->End(HttpFailure::kInit);
  }
  Ended(transfer_->result());
}

void LoopRequest::Ended(const HttpResult& result) {
  if (TraceEnabled()) Trace(RequestTraceLine(request_.target, result, attempt_).c_str());
  result_ = DetailForResult(result);
  // A 204 answer has no body: the length is 0 whatever came before.
  const bool has_body = result_ == kDetailOk && result.status != 204;
  if (!has_body) body_.clear();
  loop_.GiveTransfer(std::move(transfer_), settings_->auth_memory);
  const int64_t attempts = std::max<int64_t>(settings_->retry_count, 0) + 1;
  if (result_ == kDetailOk || attempt_ >= attempts) {
    Finish(result_);
    return;
  }
  // The next attempt after the pause; the timer calls Attempt. Even a pause
  // of zero goes through the loop once, so that no exchange retries within
  // the call that ended the last one.
  loop_.Schedule(&pause_, MonotonicMs() + ClampSecondsToMs(settings_->retry_pause_seconds));
}

void LoopRequest::Finish(uint32_t detail) {
  active_ = false;
  Done done = std::move(done_);
  done_ = nullptr;
  if (done) done(detail);
  // The body was the caller's to read during the call; unless a new exchange
  // began, the buffer goes back to the loop.
  if (!active_) Release();
}

void LoopRequest::Release() {
  if (body_.capacity() > 0) loop_.GiveBuffer(std::move(body_));
  body_ = std::string();
}

void LoopRequest::Cancel() {
  if (!active_) return;
  active_ = false;
  loop_.Cancel(&pause_);
  if (transfer_) {
    if (!ending_) loop_.Remove(transfer_->handle());
    ending_ = false;
    transfer_->End(HttpFailure::kAborted);
    loop_.GiveTransfer(std::move(transfer_), settings_->auth_memory);
  }
  done_ = nullptr;
  body_.clear();
  Release();
}

}  // namespace tarn
