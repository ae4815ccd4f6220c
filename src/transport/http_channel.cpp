#include "transport/http_channel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "platform/debug_trace.h"
#include "platform/event.h"
#include "platform/http_auth_memory.h"
#include "platform/http_client.h"
#include "transport/exchange_detail.h"
#include "transport/request_trace.h"
#include "transport/transport_pool.h"

// The channel has no worker thread: the client bounds every exchange by the
// time-out itself and can be aborted from another thread, so Run performs the
// exchange on the caller's thread and Cancel reaches it through the client.

namespace tarn {

namespace {

constexpr std::size_t kMaxHostLength = 256;
constexpr std::size_t kMaxPathLength = 1000;

constexpr uint32_t kOk = kDetailOk;
constexpr uint32_t kBadAccessType = kDetailBadAccessType;
constexpr uint32_t kEmptyHost = kDetailEmptyHost;
constexpr uint32_t kAlreadyOpen = kDetailAlreadyOpen;
constexpr uint32_t kRequestNotCreated = kDetailRequestNotCreated;
constexpr uint32_t kSendFailed = kDetailSendFailed;
constexpr uint32_t kReadFailed = kDetailReadFailed;
constexpr uint32_t kNotAllowed = kDetailNotAllowed;

int ClampMs(int64_t seconds) { return ClampSecondsToMs(seconds); }

// Stores text when it fits in max_length characters; a null text is empty.
void StoreIfFits(const char* text, std::size_t max_length, std::string* out) {
  if (text == nullptr) text = "";
  std::size_t length = strnlen(text, max_length + 1);
  if (length <= max_length) out->assign(text, length);
}

}  // namespace

struct HttpChannel::Impl {
  // The client and the body buffer: taken from the pool by the first Open,
  // given back on destruction. Cancel reads it from other threads through
  // the atomic copy, which is set once and cleared only by the destructor.
  std::unique_ptr<Transport> transport;
  std::atomic<Transport*> cancel_view{nullptr};
  HttpRequest request;  // host, port, time-out, access, proxy, credentials, path
  int32_t retry_count = 2;
  int32_t retry_pause_seconds = 10;
  bool opened = false;
  bool path_refused = false;  // the last SetPath was refused
  // Written by Cancel from other threads as well as by Run.
  std::atomic<int32_t> body_length{0};
  // True while no Run is in progress or the running one has been cancelled.
  std::atomic<bool> idle{true};
  Event pause;  // the retry pause of the Run in progress; Cancel(1) sets it
  // What the session's channels learnt of the device's authentication;
  // null: the client's own.
  std::shared_ptr<HttpAuthMemory> auth_memory;

  ~Impl() { TransportPool::Shared().Give(std::move(transport)); }

  HttpClient& client() { return transport->client; }
  const char* body() const { return transport ? transport->body.get() : nullptr; }

  uint32_t Attempt(int attempt) {
    request.auth_memory = auth_memory.get();
    HttpResult r = client().Get(request, transport->body.get(), kBodyLimit);
    if (TraceEnabled()) Trace(RequestTraceLine(request.target, r, attempt).c_str());
    uint32_t detail = DetailForResult(r);
    // A 204 answer has no body: the length is 0 whatever came before.
    bool has_body = detail == kOk && r.status != 204;
    body_length.store(has_body ? static_cast<int32_t>(r.body_length) : 0);
    return detail;
  }
};

HttpChannel::HttpChannel() : impl_(new Impl) {}

HttpChannel::~HttpChannel() {
  Cancel(1);
  Close();
  delete impl_;
}

uint32_t HttpChannel::SetParams(const char* host, int32_t port, int32_t timeout_seconds, int32_t access_type,
                                const char* proxy_host, int32_t proxy_port, int32_t retry_count,
                                int32_t retry_pause_seconds) {
  Impl& c = *impl_;
  if (c.opened) return kNotAllowed;
  StoreIfFits(host, kMaxHostLength, &c.request.host);
  c.request.port = port;
  c.request.timeout_ms = ClampMs(timeout_seconds);
  c.request.access = access_type;
  StoreIfFits(proxy_host, kMaxHostLength, &c.request.proxy_host);
  c.request.proxy_port = proxy_port;
  c.retry_count = retry_count;
  c.retry_pause_seconds = retry_pause_seconds;
  return kOk;
}

uint32_t HttpChannel::SetPath(const char* path) {
  // A path that does not fit fails, and so does every Run until a path that
  // fits is set: the previous path is never sent in its place.
  const char* text = path == nullptr ? "" : path;
  if (strnlen(text, kMaxPathLength + 1) > kMaxPathLength) {
    impl_->request.target.clear();
    impl_->path_refused = true;
    return kRequestNotCreated;
  }
  impl_->request.target.assign(text);
  impl_->path_refused = false;
  return kOk;
}

uint32_t HttpChannel::Open(const char* user_name, const char* password) {
  Impl& c = *impl_;
  if (c.request.host.empty()) return kEmptyHost;
  if (c.request.access < kHttpAccessSystem || c.request.access > kHttpAccessProxy) {
    return kBadAccessType;
  }
  if (c.opened) return kAlreadyOpen;
  if (!c.transport) {
    try {
      c.transport = TransportPool::Shared().Take(c.auth_memory);
    } catch (const std::bad_alloc&) {
      return kAlreadyOpen;  // as when the HTTP library cannot be set up
    }
    c.cancel_view.store(c.transport.get());
  }
  if (!c.client().Ready()) return kAlreadyOpen;  // the HTTP library could not be set up
  c.request.user = user_name != nullptr ? user_name : "";
  c.request.password = password != nullptr ? password : "";
  // A client that comes from a channel of another session (or of none)
  // forgets what it learnt there: only the session that heard a device's
  // challenge answers it at once.
  if (!LearntWith(*c.transport, c.auth_memory)) c.client().Forget();
  c.transport->learnt_with = c.auth_memory;
  c.opened = true;
  return kOk;
}

uint32_t HttpChannel::Run() {
  Impl& c = *impl_;
  if (!c.opened) return kNotAllowed;
  if (c.path_refused) {
    c.body_length.store(0);
    return kRequestNotCreated;
  }
  if (!c.transport->body) {
    c.transport->body.reset(new (std::nothrow) char[kBodyLimit]);
    if (!c.transport->body) return kReadFailed;
  }
  // The Run is marked in progress first, then an abort that came while no
  // Run was in progress is forgotten. Cancel(1) marks the Run cancelled
  // before it raises the abort, so a cancel from here on is seen either by
  // the exchange or by the checks of the mark below.
  c.pause.Reset();
  c.idle.store(false);
  c.client().ResetAbort();

  const int pause_ms = ClampMs(c.retry_pause_seconds);
  // At least one attempt, even with a negative retry count.
  const int64_t attempts = std::max<int64_t>(c.retry_count, 0) + 1;
  // A Run cancelled before its first attempt fails as an aborted send.
  uint32_t result = kSendFailed;
  for (int64_t n = 0; n < attempts; ++n) {
    if (n > 0) {
      if (c.pause.Wait(pause_ms)) break;  // cancelled during the pause
      c.client().ResetAbort();
    }
    if (c.idle.load()) break;  // cancelled before this attempt began
    result = c.Attempt(static_cast<int>(n + 1));
    if (result == kOk) break;
    c.body_length.store(0);
  }
  c.idle.store(true);
  return result;
}

int32_t HttpChannel::BodyLength() const { return impl_->body_length.load(); }

uint32_t HttpChannel::CopyBody(char* destination, int32_t size) const {
  const int32_t length = impl_->body_length.load();
  if (destination == nullptr || length < 1 || impl_->body() == nullptr) return kNotAllowed;
  // A size of zero or less copies nothing.
  const int32_t n = std::min(length, size);
  if (n > 0) std::memcpy(destination, impl_->body(), static_cast<std::size_t>(n));
  return kOk;
}

uint32_t HttpChannel::Cancel(int abort) {
  Impl& c = *impl_;
  if (abort == 1) {
    bool running = false;
    if (c.idle.compare_exchange_strong(running, true)) c.pause.Set();
  }
  // The body goes before the abort: once the exchange in progress has been
  // aborted, the next attempt of the same Run (Cancel(0)) may already be
  // filling in a body that must stay.
  c.body_length.store(0);
  if (Transport* t = c.cancel_view.load()) t->client.Abort();
  return kOk;
}

uint32_t HttpChannel::Close() {
  impl_->opened = false;
  return kOk;
}

void HttpChannel::SetAuthMemory(std::shared_ptr<HttpAuthMemory> memory) { impl_->auth_memory = std::move(memory); }

std::string HttpChannel::BodyText() const {
  const int32_t length = impl_->body_length.load();
  if (length < 1 || impl_->body() == nullptr) return {};
  return std::string(impl_->body(), static_cast<std::size_t>(length));
}

}  // namespace tarn
