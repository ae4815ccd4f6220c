#include "platform/http_client.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/clock.h"
#include "platform/http_auth_memory.h"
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

// Challenge schemes offered by the 401 answers of one transfer.
enum Challenge : unsigned { kChallengeBasic = 1, kChallengeOther = 2 };

// Where the callbacks put what the answer in progress brings: its body and
// the challenges of its 401 answers.
struct BodySink {
  char* data;
  std::size_t limit;
  CURL* easy = nullptr;
  CURLU* origin = nullptr;  // the request's URL: the only host and port a redirect may go to
  std::size_t length = 0;
  bool truncated = false;
  // A status line can stand only at the start of an answer: first, or after
  // the header block of an answer that another follows (1xx, a redirect, an
  // authentication challenge). Anywhere else, in the trailer of a chunked
  // body for example, a line that begins with "HTTP/" is just a line.
  bool expect_status = true;
  int status = 0;                 // status of the answer whose headers are being read
  unsigned challenges = 0;        // Challenge bits of every 401 answer so far
  bool redirected = false;        // a redirect came: later answers may be another server's
  bool refused_redirect = false;  // a redirect to another host or port ended the transfer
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

bool IsTokenChar(char c) { return c > ' ' && c < 127 && c != ',' && c != '=' && c != '"'; }

// The schemes named in one WWW-Authenticate value: a comma-separated list in
// which a scheme is a token followed by a space or the end, and a parameter
// a token followed by '='.
unsigned ChallengesIn(std::string_view value) {
  unsigned found = 0;
  while (!value.empty()) {
    std::size_t start = value.find_first_not_of(" \t,");
    if (start == std::string_view::npos) break;
    value.remove_prefix(start);
    std::size_t n = 0;
    while (n < value.size() && IsTokenChar(value[n])) ++n;
    std::size_t after = value.find_first_not_of(" \t", n);
    const bool scheme = n > 0 && (after == std::string_view::npos || value[after] != '=');
    if (scheme) {
      const bool basic = n == 5 && strncasecmp(value.data(), "Basic", 5) == 0;
      found |= basic ? kChallengeBasic : kChallengeOther;
    }
    // On to the next comma outside a quoted text.
    bool quoted = false;
    std::size_t i = n;
    for (; i < value.size(); ++i) {
      if (value[i] == '\\' && quoted) {
        ++i;
      } else if (value[i] == '"') {
        quoted = !quoted;
      } else if (value[i] == ',' && !quoted) {
        break;
      }
    }
    value.remove_prefix(std::min(i, value.size()));
  }
  return found;
}

// The status code of a status line such as "HTTP/1.1 401 Unauthorized"; 0
// when it has none.
int StatusOfLine(std::string_view line) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || line.size() - space < 4) return 0;
  int status = 0;
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    status = status * 10 + (line[i] - '0');
  }
  return status;
}

bool IsRedirect(int status) { return status >= 300 && status < 400; }

// Answers after which the library sends another request by itself.
bool AnotherAnswerFollows(int status) {
  return (status >= 100 && status < 200) || IsRedirect(status) || status == 401 || status == 407;
}

// The value of a "Location:" header line; false for any other line.
bool LocationOf(std::string_view line, std::string* location) {
  constexpr std::string_view kName = "Location:";
  if (line.size() < kName.size() || strncasecmp(line.data(), kName.data(), kName.size()) != 0) return false;
  line.remove_prefix(kName.size());
  const std::size_t begin = line.find_first_not_of(" \t");
  const std::size_t end = line.find_last_not_of(" \t\r\n");
  *location = begin == std::string_view::npos ? std::string() : std::string(line.substr(begin, end - begin + 1));
  return true;
}

std::string UrlPart(CURLU* url, CURLUPart part, unsigned int flags) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

// True when location, taken relative to the answer's own URL, names the
// scheme http and the host and port of the original request.
bool StaysWithTheDevice(const BodySink& sink, const std::string& location) {
  char* current = nullptr;
  if (curl_easy_getinfo(sink.easy, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK || current == nullptr) return false;
  CURLU* target = curl_url();
  if (target == nullptr) return false;
  bool same = false;
  if (curl_url_set(target, CURLUPART_URL, current, 0) == CURLUE_OK &&
      curl_url_set(target, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
    const std::string host = UrlPart(target, CURLUPART_HOST, 0);
    const std::string origin_host = UrlPart(sink.origin, CURLUPART_HOST, 0);
    same =
        UrlPart(target, CURLUPART_SCHEME, 0) == "http" && host.size() == origin_host.size() &&
        strcasecmp(host.c_str(), origin_host.c_str()) == 0 &&
        UrlPart(target, CURLUPART_PORT, CURLU_DEFAULT_PORT) == UrlPart(sink.origin, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  }
  curl_url_cleanup(target);
  return same;
}

size_t OnHeader(char* bytes, size_t size, size_t count, void* context) {
  const size_t n = size * count;
  auto* sink = static_cast<BodySink*>(context);
  const std::string_view line(bytes, n);
  if (sink->expect_status) {
    if (n >= 5 && std::memcmp(bytes, "HTTP/", 5) == 0) {
      // A new answer (after a challenge or a redirect): only the body of the
      // last answer is kept.
      sink->expect_status = false;
      sink->length = 0;
      sink->truncated = false;
      sink->status = StatusOfLine(line);
      if (IsRedirect(sink->status)) sink->redirected = true;
    }
    return n;
  }
  if (line == "\r\n" || line == "\n") {
    // The end of a header block, or of the trailer after a chunked body.
    sink->expect_status = AnotherAnswerFollows(sink->status);
    return n;
  }
  std::string location;
  if (IsRedirect(sink->status) && LocationOf(line, &location) && !StaysWithTheDevice(*sink, location)) {
    // Redirects stay with the device: this one is not followed, and the
    // redirect answer is the result.
    sink->refused_redirect = true;
    return 0;
  }
  constexpr char kName[] = "WWW-Authenticate:";
  constexpr size_t kNameLength = sizeof(kName) - 1;
  if (sink->status == 401 && n > kNameLength && strncasecmp(bytes, kName, kNameLength) == 0) {
    sink->challenges |= ChallengesIn(std::string_view(bytes + kNameLength, n - kNameLength));
  }
  return n;
}

// The options that stay the same while the server, the proxy and the
// credentials do; false when any of them is refused.
bool ConfigureServer(CURL* easy, const HttpRequest& request, curl_slist* headers) {
  bool ok = true;
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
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
  set(curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent));
  set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers));
  set(curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L));
  set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody));
  set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader));
  if (!request.user.empty() || !request.password.empty()) {
    set(curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str()));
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

HttpFailure FailureOf(CURLcode code, const BodySink& sink, int status) {
  switch (code) {
    case CURLE_OK:
      return HttpFailure::kNone;
    case CURLE_WRITE_ERROR:
      if (sink.truncated || sink.refused_redirect) return HttpFailure::kNone;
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

bool HasCredentials(const HttpRequest& request) { return !request.user.empty() || !request.password.empty(); }

// Whether two requests go to the same server the same way with the same
// credentials, so that one set-up of the transfer handle serves both.
bool SameServer(const HttpRequest& a, const HttpRequest& b) {
  return a.port == b.port && a.access == b.access && a.proxy_port == b.proxy_port && a.host == b.host &&
         a.proxy_host == b.proxy_host && a.user == b.user && a.password == b.password;
}

}  // namespace

// The outcome of one transfer.
struct HttpClient::Transfer {
  explicit Transfer(BodySink sink) : sink(sink) {}
  BodySink sink;
  bool done = false;  // the library ended the transfer; code is its result
  CURLcode code = CURLE_OK;
  HttpFailure failure = HttpFailure::kNone;  // when not done
  int status = 0;
};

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
  if (easy_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(easy_));
  if (multi_ != nullptr) curl_multi_cleanup(static_cast<CURLM*>(multi_));
  if (headers_ != nullptr) curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

void HttpClient::Abort() {
  aborted_.store(true);
  if (multi_ != nullptr) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::ResetAbort() { aborted_.store(false); }

void HttpClient::Forget() {
  // The next exchange resets the transfer handle before it sets it up.
  prepared_ok_ = false;
  own_memory_.reset();
}

bool HttpClient::Prepare(const HttpRequest& request) {
  auto* easy = static_cast<CURL*>(easy_);
  if (easy != nullptr && prepared_ok_ && SameServer(request, prepared_)) return true;
  if (easy == nullptr) {
    easy = curl_easy_init();
    if (easy == nullptr) return false;
    easy_ = easy;
  } else {
    // Another server, other credentials, or a scheme to forget: nothing of
    // the old set-up stays, the scheme the server picked included.
    curl_easy_reset(easy);
  }
  prepared_ = request;
  prepared_.target.clear();
  prepared_.auth_memory = nullptr;
  prepared_ok_ = ConfigureServer(easy, request, static_cast<curl_slist*>(headers_));
  return prepared_ok_;
}

HttpClient::Auth HttpClient::AuthFor(const HttpRequest& request, HttpAuthMemory& memory) const {
  if (!HasCredentials(request)) return Auth::kNone;
  return memory.BasicAsked(request.host, request.port) ? Auth::kBasicAtOnce : Auth::kChallenge;
}

void HttpClient::Perform(const HttpRequest& request, Auth auth, int64_t deadline, Transfer* t) {
  auto* easy = static_cast<CURL*>(easy_);
  auto* multi = static_cast<CURLM*>(multi_);
  bool ok = true;
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_URL, url_.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(deadline - MonotonicMs(), 1))));
  set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t->sink));
  set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t->sink));
  if (auth != Auth::kNone) {
    // With Basic alone the credentials go with the first request. With more
    // than one scheme the first request goes without them and the server's
    // challenge picks the scheme; a scheme picked before (on this handle)
    // is answered at once.
    const unsigned long schemes = auth == Auth::kBasicAtOnce ? CURLAUTH_BASIC : CURLAUTH_BASIC | CURLAUTH_DIGEST;
    set(curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(schemes)));
  }
  if (!ok) {
    t->failure = HttpFailure::kInit;
    return;
  }
  std::string proxy;
  if (!ConfigureProxy(easy, request, &proxy)) {
    t->failure = HttpFailure::kConnect;
    return;
  }
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    t->failure = HttpFailure::kInit;
    return;
  }
  while (!t->done) {
    if (aborted_.load()) {
      t->failure = HttpFailure::kAborted;
      break;
    }
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      t->failure = HttpFailure::kConnect;
      break;
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
        t->code = msg->data.result;
        t->done = true;
      }
    }
    if (t->done) break;
    const int64_t remaining = deadline - MonotonicMs();
    if (remaining <= 0) {
      t->failure = HttpFailure::kTimeout;
      break;
    }
    // Returns on socket activity, the library's own timers, a wake-up from
    // Abort, or the time left.
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<int64_t>(remaining, INT_MAX)), nullptr);
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(multi, easy);
  t->status = static_cast<int>(status);
}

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
  if (!FormatHttpUrl(request.host, request.port, request.target, &url_)) {
    result.failure = HttpFailure::kConnect;
    return result;
  }
  if (!Prepare(request)) return result;  // kInit
  HttpAuthMemory* memory = request.auth_memory;
  if (memory == nullptr) {
    if (!own_memory_) own_memory_ = std::make_unique<HttpAuthMemory>();
    memory = own_memory_.get();
  }

  // The request's own URL, which redirects are compared against.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> origin(curl_url(), &curl_url_cleanup);
  if (!origin || curl_url_set(origin.get(), CURLUPART_URL, url_.c_str(), 0) != CURLUE_OK) return result;  // kInit

  const int64_t deadline = MonotonicMs() + request.timeout_ms;
  BodySink fresh_sink{body, body == nullptr ? 0 : body_limit};
  fresh_sink.easy = static_cast<CURL*>(easy_);
  fresh_sink.origin = origin.get();
  Auth auth = AuthFor(request, *memory);
  Transfer t(fresh_sink);
  Perform(request, auth, deadline, &t);
  // What the server's challenges say about its scheme; an answer that came
  // from elsewhere after a redirect says nothing about this server.
  auto heard = [&t, &auth] { return t.done && !t.sink.redirected && auth != Auth::kNone && t.sink.challenges != 0; };
  if (heard() && auth == Auth::kBasicAtOnce && t.status == 401 && t.sink.challenges != kChallengeBasic) {
    // The server asks for another scheme now: the exchange starts again as
    // with a server never heard from, on a handle that has forgotten Basic.
    memory->Forget(request.host, request.port);
    prepared_ok_ = false;
    if (!Prepare(request)) return result;  // kInit
    auth = Auth::kChallenge;
    t = Transfer(fresh_sink);
    Perform(request, auth, deadline, &t);
  }
  if (heard()) {
    if (t.sink.challenges == kChallengeBasic) {
      memory->NoteBasic(request.host, request.port);
    } else {
      memory->Forget(request.host, request.port);
    }
  }

  result.status = t.status;
  result.failure = t.done ? FailureOf(t.code, t.sink, t.status) : t.failure;
  if (result.failure == HttpFailure::kNone) {
    result.body_length = t.sink.length;
    result.truncated = t.sink.truncated;
  }
  return result;
}

}  // namespace tarn
