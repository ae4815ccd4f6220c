// One HTTP GET exchange at a time: a total time-out over the whole exchange,
// an abort that another thread can raise at any moment, authentication
// answered to the server's challenge (and Basic sent at once to a server that
// has asked for it before), redirects, proxies, and the body kept up to a
// limit. The client has no thread of its own; Get runs on the caller's
// thread. One transfer handle is kept from exchange to exchange, so that its
// set-up is done once and a scheme the server picked (Digest) stays known.
//
// Thread-safety: Abort may be called from any thread at any time; every other
// member belongs to the thread that owns the client.
#ifndef TARN_PLATFORM_HTTP_CLIENT_H_
#define TARN_PLATFORM_HTTP_CLIENT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarn {

class HttpAuthMemory;

// How the client reaches the server.
enum HttpAccess : int {
  kHttpAccessSystem = 0,  // the usual proxy environment variables
  kHttpAccessDirect = 1,  // no proxy, whatever the environment says
  kHttpAccessProxy = 2,   // through proxy_host:proxy_port
};

struct HttpRequest {
  std::string host;  // name or address; an IPv6 literal may come without brackets
  int port = 80;
  std::string target;      // path and query, sent as given (unsafe bytes are percent-encoded)
  int timeout_ms = 10000;  // bounds connect, send, wait and read together
  int access = kHttpAccessSystem;
  std::string proxy_host;
  int proxy_port = 80;
  // Given to the server only when it asks for Basic or Digest authentication.
  std::string user;
  std::string password;
  // Where the servers that asked for Basic are remembered, shared by the
  // clients of one session; null: each client remembers for itself.
  HttpAuthMemory* auth_memory = nullptr;
};

enum class HttpFailure {
  kNone,      // a status was received; see status and body
  kTimeout,   // the exchange did not end within timeout_ms
  kAborted,   // Abort ended it
  kConnect,   // could not connect or send (also: a host or port that cannot be used)
  kBodyRead,  // the status arrived, reading the body failed
  kInit,      // the client or the request could not be set up
};

struct HttpResult {
  HttpFailure failure = HttpFailure::kInit;
  int status = 0;               // status of the last answer received; 0 when none
  std::size_t body_length = 0;  // bytes of the body stored (at most the limit)
  bool truncated = false;       // the body was longer than the limit and was cut
};

class HttpTransfer;

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // False when the HTTP library could not be initialised; Get then fails
  // with kInit.
  bool Ready() const { return multi_ != nullptr; }

  // Performs one GET and stores up to body_limit bytes of the answer's body
  // in body. A longer body is cut at the limit and the transfer stopped; the
  // exchange still succeeds.
  HttpResult Get(const HttpRequest& request, char* body, std::size_t body_limit);

  // Ends the exchange in progress within a few milliseconds. The abort stays
  // raised until ResetAbort, so an exchange that starts after it returns at
  // once with kAborted.
  void Abort();
  void ResetAbort();
  // Forgets what the exchanges so far taught about the servers: the scheme
  // and Digest state of the transfer handle and the client's own memory of
  // Basic challenges, as if the client were new.
  void Forget();

 private:
  // Drives the transfer on the client's multi handle until the library
  // ends it, the abort is raised or the deadline passes.
  void Perform();

  void* multi_ = nullptr;  // the library's multi handle, kept for the client's life
  std::unique_ptr<HttpTransfer> transfer_;
  std::atomic<bool> aborted_{false};
};

}  // namespace tarn

#endif  // TARN_PLATFORM_HTTP_CLIENT_H_
