/*
 * Runs one HTTP exchange on the calling thread, through a multi handle whose wait another thread
 * can break. Get has the transfer set up, Perform drives it until it ends, fails, times out or is
 * aborted, and the result is read back from the transfer. An abort stays in force for later calls
 * until ResetAbort.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>

#include "platform/clock.h"
#include "platform/http_transfer.h"

namespace tarn {

HttpClient::HttpClient() : transfer_(std::make_unique<HttpTransfer>()) {
  if (HttpLibraryReady() && transfer_->Ready()) multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  transfer_.reset();
  if (multi_ != nullptr) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::Abort() {
  // Stored before the wake-up, so that Perform finds the flag set when its poll returns.
  aborted_.store(true);
  if (multi_ != nullptr) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::ResetAbort() { aborted_.store(false); }

void HttpClient::Forget() { transfer_->Forget(); }

void HttpClient::Perform() {
  auto* multi = static_cast<CURLM*>(multi_);
  auto* easy = static_cast<CURL*>(transfer_->handle());
  for (;;) {
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
      transfer_->End(HttpFailure::kInit);
      return;
    }
    HttpFailure failure = HttpFailure::kNone;
    bool done = false;
    CURLcode code = CURLE_OK;
    while (!done) {
      if (aborted_.load()) {
        failure = HttpFailure::kAborted;
        break;
      }
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        failure = HttpFailure::kConnect;
        break;
      }
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
          code = msg->data.result;
          done = true;
        }
      }
      if (done) break;
      // Get passes the deadline as a point in time, so the poll gets only what is left: with 5000
      // ms allowed and 3000 used, 2000.
      const int64_t remaining = transfer_->deadline() - MonotonicMs();
      if (remaining <= 0) {
        failure = HttpFailure::kTimeout;
        break;
      }
      // Returns on socket activity, the library's own timers, a wake-up from
      // Abort, or the time left.
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<int64_t>(remaining, INT_MAX)), nullptr);
    }
    // Taken off on success and failure alike: Finish may ask for another pass, and libcurl refuses
    // to add a handle that is still added.
    curl_multi_remove_handle(multi, easy);
    if (!done) {
      transfer_->End(failure);
      return;
    }
    if (transfer_->Finish(code)) return;
    // Set up once more (another scheme): performed again.
  }
}

HttpResult HttpClient::Get(const HttpRequest& request, char* body, std::size_t body_limit) {
  if (multi_ == nullptr) return HttpResult{};  // kInit
  if (aborted_.load()) {
    HttpResult result;
    result.failure = HttpFailure::kAborted;
    return result;
  }
  HttpTransfer::Body sink;
  sink.data = body;
  sink.limit = body == nullptr ? 0 : body_limit;
  if (transfer_->Begin(request, sink, MonotonicMs() + request.timeout_ms)) Perform();
  return transfer_->result();
}

}  // namespace tarn
