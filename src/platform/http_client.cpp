#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include "platform/clock.h"
#include "platform/http_url.h"

namespace tarn {

namespace {

constexpr char kUserAgent[] = "Vudovazur-Avu";
constexpr long kMaxRedirects = 5;

bool GlobalInit() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

// Where the write callback puts the body of the answer in progress.
struct BodySink {
  char* data;
  std::size_t limit;
  std::size_t length = 0;
  bool truncated = false;
};

size_t OnBody(char* bytes, size_t size, size_t count, void* context) {
  auto* sink = static_cast<BodySink*>(context);
  const size_t n = size * count;
  const size_t take = std::min(n, sink->limit - sink->length);
  if (take > 0) std::memcpy(sink->data + sink->length, bytes, take);
  sink->length += take;
  if (take < n) {
    // Returning less than offered makes the library stop the transfer.
    sink->truncated = true;
    return take;
  }
  return n;
}

size_t OnHeader(char* bytes, size_t size, size_t count, void* context) {
  const size_t n = size * count;
  // A new status line starts a new answer (after a challenge or a
  // redirect): only the body of the last answer is kept.
  if (n >= 5 && std::memcmp(bytes, "HTTP/", 5) == 0) {
    auto* sink = static_cast<BodySink*>(context);
    sink->length = 0;
    sink->truncated = false;
  }
  return n;
}

// Applies the options of one exchange; false when any of them is refused.
bool Configure(CURL* easy, const HttpRequest& request, const std::string& url, curl_slist* headers, BodySink* sink) {
  bool ok = true;
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
  set(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  set(curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L));
  set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http"));
  set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects));
  set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http"));
  // Credentials stay with the host they were given for.
  set(curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L));
  set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout_ms)));
  set(curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent));
  set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers));
  set(curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L));
  set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody));
  set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, sink));
  set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader));
  set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, sink));
  if (!request.user.empty() || !request.password.empty()) {
    set(curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str()));
    // With more than one scheme allowed, the first request goes without
    // credentials and the server's challenge picks the scheme.
    set(curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST)));
  }
  return ok;
}

// The proxy options of an access type; false when the type or the proxy
// address cannot be used.
bool ConfigureProxy(CURL* easy, const HttpRequest& request, std::string* proxy) {
  switch (request.access) {
    case kHttpAccessSystem:
      return true;  // the library reads http_proxy, all_proxy and no_proxy
    case kHttpAccessDirect:
      return curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_NOPROXY, "*") == CURLE_OK;
    case kHttpAccessProxy:
      if (!FormatProxyAddress(request.proxy_host, request.proxy_port, proxy)) return false;
      // An empty exception list keeps no_proxy from bypassing the proxy given.
      return curl_easy_setopt(easy, CURLOPT_PROXY, proxy->c_str()) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_NOPROXY, "") == CURLE_OK;
    default:
      return false;
  }
}

bool IsRedirect(int status) { return status >= 300 && status < 400; }

HttpFailure FailureOf(CURLcode code, const BodySink& sink, int status) {
  switch (code) {
    case CURLE_OK:
      return HttpFailure::kNone;
    case CURLE_WRITE_ERROR:
      if (sink.truncated) return HttpFailure::kNone;
      break;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::kTimeout;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
      // A redirect that is not followed (too many hops, not http): the
      // redirect answer itself is the result.
      if (IsRedirect(status)) return HttpFailure::kNone;
      break;
    default:
      break;
  }
  return status > 0 ? HttpFailure::kBodyRead : HttpFailure::kConnect;
}

}  // namespace

HttpClient::HttpClient() {
  if (!GlobalInit()) return;
  curl_slist* headers = curl_slist_append(nullptr, "Connection: Close");
  if (headers == nullptr) return;
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) {
    curl_slist_free_all(headers);
    return;
  }
  headers_ = headers;
  multi_ = multi;
}

HttpClient::~HttpClient() {
  if (multi_ != nullptr) curl_multi_cleanup(static_cast<CURLM*>(multi_));
  if (headers_ != nullptr) curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

void HttpClient::Abort() {
  aborted_.store(true);
  if (multi_ != nullptr) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::ResetAbort() { aborted_.store(false); }

HttpResult HttpClient::Get(const HttpRequest& request, char* body, std::size_t body_limit) {
  HttpResult result;
  if (multi_ == nullptr) return result;  // kInit
  if (aborted_.load()) {
    result.failure = HttpFailure::kAborted;
    return result;
  }
  // A time-out of zero or less has run out before the exchange starts.
  if (request.timeout_ms <= 0) {
    result.failure = HttpFailure::kTimeout;
    return result;
  }
  std::string url;
  if (!FormatHttpUrl(request.host, request.port, request.target, &url)) {
    result.failure = HttpFailure::kConnect;
    return result;
  }
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return result;  // kInit

  BodySink sink{body, body == nullptr ? 0 : body_limit};
  std::string proxy;
  if (!Configure(easy, request, url, static_cast<curl_slist*>(headers_), &sink)) {
    curl_easy_cleanup(easy);
    return result;  // kInit
  }
  if (!ConfigureProxy(easy, request, &proxy)) {
    curl_easy_cleanup(easy);
    result.failure = HttpFailure::kConnect;
    return result;
  }
  auto* multi = static_cast<CURLM*>(multi_);
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    return result;  // kInit
  }

  const int64_t deadline = MonotonicMs() + request.timeout_ms;
  bool done = false;
  CURLcode code = CURLE_OK;
  HttpFailure failure = HttpFailure::kNone;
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
    const int64_t remaining = deadline - MonotonicMs();
    if (remaining <= 0) {
      failure = HttpFailure::kTimeout;
      break;
    }
    // Returns on socket activity, the library's own timers, a wake-up from
    // Abort, or the time left.
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<int64_t>(remaining, INT_MAX)), nullptr);
  }

  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);

  result.status = static_cast<int>(status);
  result.failure = done ? FailureOf(code, sink, result.status) : failure;
  if (result.failure == HttpFailure::kNone) {
    result.body_length = sink.length;
    result.truncated = sink.truncated;
  }
  return result;
}

}  // namespace tarn
