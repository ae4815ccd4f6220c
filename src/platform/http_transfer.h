// One HTTP GET exchange on a transfer handle of the HTTP library, set up as
// every exchange of the library is (agent name, "Connection: Close", the
// device's challenge answered, redirects only to the device itself, the body
// kept up to a limit), and read back once the library has ended it. What the
// blocking HttpClient and the EventLoop, which drives many at once, share:
// neither knows the other's way of waiting.
//
// Use: Begin; hand handle() to a multi handle and drive it; when the library
// reports the transfer done, take the handle out of the multi handle and
// call Finish with its result code. Finish either completes the exchange
// (result() holds the outcome) or sets the handle up once more (the server
// asked for another scheme than the one sent at once): drive it again. End
// completes an exchange the library did not end (aborted, out of time).
//
// The handle is kept from exchange to exchange; its set-up for a server
// (options, proxy, credentials, and the scheme the server picked) is made
// once and kept while the server stays the same.
//
// Thread-safety: none; one thread at a time, the one that drives it.
#ifndef TARN_PLATFORM_HTTP_TRANSFER_H_
#define TARN_PLATFORM_HTTP_TRANSFER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/http_client.h"

namespace tarn {

class HttpAuthMemory;

class HttpTransfer {
 public:
  HttpTransfer();
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Where the body goes: at most limit bytes into data, or, with text, the
  // text is cleared and the body appended to it (its capacity is reused).
  struct Body {
    char* data = nullptr;
    std::string* text = nullptr;
    std::size_t limit = 0;
  };

  // False when the fixed request headers could not be had: every exchange
  // then fails with kInit.
  bool Ready() const { return headers_ != nullptr; }

  // Sets the handle up for request, to end by deadline (MonotonicMs). False
  // when the exchange cannot start: result() then holds why (kInit,
  // kConnect, or kTimeout for a time-out of zero or less). The request is
  // read until the exchange is complete: it must live that long.
  bool Begin(const HttpRequest& request, Body body, int64_t deadline);
  // The library's transfer handle (a CURL*), valid from Begin on.
  void* handle() const { return easy_; }
  int64_t deadline() const { return deadline_; }

  // The library has ended the transfer with code (a CURLcode); the handle is
  // no longer in any multi handle. True when the exchange is complete; false
  // when the handle has been set up to be performed once more.
  bool Finish(int code);
  // Completes the exchange without the library's result (the handle is no
  // longer in any multi handle).
  void End(HttpFailure failure);
  const HttpResult& result() const { return result_; }

  // Forgets what the exchanges so far taught about the servers (the scheme
  // of the handle, the transfer's own memory of Basic challenges).
  void Forget();
  // Whether the handle may hold what a server's challenge taught (an
  // exchange went without credentials up front since the handle was last
  // set up), or the transfer remembers challenges itself: only then is
  // there anything to forget.
  bool Learnt() const { return learnt_ || own_memory_ != nullptr; }
  // Whether the handle is set up for request's server, proxy and
  // credentials, so that an exchange with it sets nothing up anew.
  bool PreparedFor(const HttpRequest& request) const;

  struct Sink;  // what the library's callbacks fill; defined in the .cpp

 private:
  enum class Auth { kNone, kChallenge, kBasicAtOnce };
  bool Prepare(const HttpRequest& request);
  // Sets the per-exchange options and resets the sink; false when refused.
  bool Arm();
  Auth AuthFor(HttpAuthMemory& memory) const;
  HttpAuthMemory& Memory();
  void Complete(HttpFailure failure);

  void* easy_ = nullptr;     // kept while the server stays the same
  void* headers_ = nullptr;  // the fixed request headers
  HttpRequest prepared_;     // what easy_ is set up for (server, proxy, credentials)
  bool prepared_ok_ = false;
  // The exchange in progress.
  const HttpRequest* request_ = nullptr;
  std::string url_;
  std::string proxy_;
  Body body_;
  int64_t deadline_ = 0;
  Auth auth_ = Auth::kNone;
  bool restarted_ = false;
  bool learnt_ = false;
  std::unique_ptr<Sink> sink_;
  std::unique_ptr<HttpAuthMemory> own_memory_;  // used when a request names no memory
  HttpResult result_;
};

// Initialises the HTTP library once for the process; false when it could
// not be.
bool HttpLibraryReady();

}  // namespace tarn

#endif  // TARN_PLATFORM_HTTP_TRANSFER_H_
