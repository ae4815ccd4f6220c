#include "platform/http_transfer.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/clock.h"
#include "platform/http_auth_memory.h"
#include "platform/http_url.h"

namespace tarn {

namespace {

constexpr char kUserAgent[] = "Vudovazur-Avu";
constexpr long kMaxRedirects = 5;

// Challenge schemes offered by the 401 answers of one transfer.
enum Challenge : unsigned { kChallengeBasic = 1, kChallengeOther = 2 };

}  // namespace

// Where the callbacks put what the answer in progress brings: its body and
// the challenges of its 401 answers.
struct HttpTransfer::Sink {
  Body body;
  CURL* easy = nullptr;
  const std::string* url = nullptr;  // the request's URL: the only host and port a redirect may go to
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

  void ClearBody() {
    length = 0;
    truncated = false;
    if (body.text != nullptr) body.text->clear();
  }
};

namespace {

using Sink = HttpTransfer::Sink;

size_t OnBody(char* bytes, size_t size, size_t count, void* context) {
  auto* sink = static_cast<Sink*>(context);
  const size_t n = size * count;
  const size_t take = std::min(n, sink->body.limit - sink->length);
  if (take > 0) {
    if (sink->body.text != nullptr) {
      sink->body.text->append(bytes, take);
    } else {
      std::memcpy(sink->body.data + sink->length, bytes, take);
    }
  }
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

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// True when location, taken relative to the answer's own URL, names the
// scheme http and the host and port of the original request. The request's
// URL is parsed here, only when a redirect has come.
bool StaysWithTheDevice(const Sink& sink, const std::string& location) {
  char* current = nullptr;
  if (curl_easy_getinfo(sink.easy, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK || current == nullptr) return false;
  UrlHandle origin(curl_url(), &curl_url_cleanup);
  UrlHandle target(curl_url(), &curl_url_cleanup);
  if (!origin || !target || curl_url_set(origin.get(), CURLUPART_URL, sink.url->c_str(), 0) != CURLUE_OK) return false;
  if (curl_url_set(target.get(), CURLUPART_URL, current, 0) != CURLUE_OK ||
      curl_url_set(target.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  const std::string host = UrlPart(target.get(), CURLUPART_HOST, 0);
  const std::string origin_host = UrlPart(origin.get(), CURLUPART_HOST, 0);
  return UrlPart(target.get(), CURLUPART_SCHEME, 0) == "http" && host.size() == origin_host.size() &&
         strcasecmp(host.c_str(), origin_host.c_str()) == 0 &&
         UrlPart(target.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT) ==
             UrlPart(origin.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

size_t OnHeader(char* bytes, size_t size, size_t count, void* context) {
  const size_t n = size * count;
  auto* sink = static_cast<Sink*>(context);
  const std::string_view line(bytes, n);
  if (sink->expect_status) {
    if (n >= 5 && std::memcmp(bytes, "HTTP/", 5) == 0) {
      // A new answer (after a challenge or a redirect): only the body of the
      // last answer is kept.
      sink->expect_status = false;
      sink->ClearBody();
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

HttpFailure FailureOf(CURLcode code, const Sink& sink, int status) {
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

int StatusOf(CURL* easy) {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return static_cast<int>(status);
}

}  // namespace

bool HttpLibraryReady() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

HttpTransfer::HttpTransfer() : sink_(std::make_unique<Sink>()) {
  if (!HttpLibraryReady()) return;
  headers_ = curl_slist_append(nullptr, "Connection: Close");
}

HttpTransfer::~HttpTransfer() {
  if (easy_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(easy_));
  if (headers_ != nullptr) curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

void HttpTransfer::Forget() {
  // The next exchange resets the transfer handle before it sets it up.
  prepared_ok_ = false;
  own_memory_.reset();
}

bool HttpTransfer::PreparedFor(const HttpRequest& request) const {
  return easy_ != nullptr && prepared_ok_ && SameServer(request, prepared_);
}

bool HttpTransfer::Prepare(const HttpRequest& request) {
  auto* easy = static_cast<CURL*>(easy_);
  if (PreparedFor(request)) return true;
  learnt_ = false;
  if (easy == nullptr) {
    easy = curl_easy_init();
    if (easy == nullptr) return false;
    easy_ = easy;
  } else {
    // Another server, other credentials, or a scheme to forget: nothing of
    // the old set-up stays, the scheme the server picked included.
    curl_easy_reset(easy);
  }
  prepared_.host = request.host;
  prepared_.port = request.port;
  prepared_.access = request.access;
  prepared_.proxy_host = request.proxy_host;
  prepared_.proxy_port = request.proxy_port;
  prepared_.user = request.user;
  prepared_.password = request.password;
  prepared_ok_ = ConfigureServer(easy, request, static_cast<curl_slist*>(headers_));
  return prepared_ok_;
}

HttpAuthMemory& HttpTransfer::Memory() {
  if (request_->auth_memory != nullptr) return *request_->auth_memory;
  if (!own_memory_) own_memory_ = std::make_unique<HttpAuthMemory>();
  return *own_memory_;
}

HttpTransfer::Auth HttpTransfer::AuthFor(HttpAuthMemory& memory) const {
  if (!HasCredentials(*request_)) return Auth::kNone;
  return memory.BasicAsked(request_->host, request_->port) ? Auth::kBasicAtOnce : Auth::kChallenge;
}

void HttpTransfer::Complete(HttpFailure failure) {
  result_.failure = failure;
  request_ = nullptr;
}

bool HttpTransfer::Begin(const HttpRequest& request, Body body, int64_t deadline) {
  result_ = HttpResult{};
  request_ = &request;
  body_ = body;
  deadline_ = deadline;
  restarted_ = false;
  if (headers_ == nullptr) {
    Complete(HttpFailure::kInit);
    return false;
  }
  // A time-out of zero or less has run out before the exchange starts.
  if (request.timeout_ms <= 0) {
    Complete(HttpFailure::kTimeout);
    return false;
  }
  if (!FormatHttpUrl(request.host, request.port, request.target, &url_)) {
    Complete(HttpFailure::kConnect);
    return false;
  }
  if (!Prepare(request)) {
    Complete(HttpFailure::kInit);
    return false;
  }
  auth_ = AuthFor(Memory());
  if (auth_ == Auth::kChallenge) learnt_ = true;
  return Arm();
}

bool HttpTransfer::Arm() {
  auto* easy = static_cast<CURL*>(easy_);
  *sink_ = Sink{};
  sink_->body = body_;
  sink_->easy = easy;
  sink_->url = &url_;
  if (body_.text != nullptr) body_.text->clear();
  bool ok = true;
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_URL, url_.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(deadline_ - MonotonicMs(), 1))));
  set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, sink_.get()));
  set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, sink_.get()));
  set(curl_easy_setopt(easy, CURLOPT_PRIVATE, this));
  if (auth_ != Auth::kNone) {
    // With Basic alone the credentials go with the first request. With more
    // than one scheme the first request goes without them and the server's
    // challenge picks the scheme; a scheme picked before (on this handle)
    // is answered at once.
    const unsigned long schemes = auth_ == Auth::kBasicAtOnce ? CURLAUTH_BASIC : CURLAUTH_BASIC | CURLAUTH_DIGEST;
    set(curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(schemes)));
  }
  if (!ok) {
    Complete(HttpFailure::kInit);
    return false;
  }
  if (!ConfigureProxy(easy, *request_, &proxy_)) {
    Complete(HttpFailure::kConnect);
    return false;
  }
  return true;
}

bool HttpTransfer::Finish(int code) {
  auto* easy = static_cast<CURL*>(easy_);
  const int status = StatusOf(easy);
  const Sink& sink = *sink_;
  HttpAuthMemory& memory = Memory();
  // What the server's challenges say about its scheme; an answer that came
  // from elsewhere after a redirect says nothing about this server.
  const bool heard = !sink.redirected && auth_ != Auth::kNone && sink.challenges != 0;
  if (heard && !restarted_ && auth_ == Auth::kBasicAtOnce && status == 401 && sink.challenges != kChallengeBasic) {
    // The server asks for another scheme now: the exchange starts again as
    // with a server never heard from, on a handle that has forgotten Basic.
    memory.Forget(request_->host, request_->port);
    prepared_ok_ = false;
    if (!Prepare(*request_)) {
      Complete(HttpFailure::kInit);
      return true;
    }
    auth_ = Auth::kChallenge;
    learnt_ = true;
    restarted_ = true;
    return !Arm();
  }
  if (heard) {
    if (sink.challenges == kChallengeBasic) {
      memory.NoteBasic(request_->host, request_->port);
    } else {
      memory.Forget(request_->host, request_->port);
    }
  }
  result_.status = status;
  const HttpFailure failure = FailureOf(static_cast<CURLcode>(code), sink, status);
  if (failure == HttpFailure::kNone) {
    result_.body_length = sink.length;
    result_.truncated = sink.truncated;
  }
  Complete(failure);
  return true;
}

void HttpTransfer::End(HttpFailure failure) {
  if (easy_ != nullptr) result_.status = StatusOf(static_cast<CURL*>(easy_));
  Complete(failure);
}

}  // namespace tarn
