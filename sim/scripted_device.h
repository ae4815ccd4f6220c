// A device for tests whose answers are scripted per path: fixed answers,
// sequences, handlers, optional Basic authentication, and faults (no answer,
// delay, a connection closed in mid-body, a trickled body). Every request is
// logged with its path, query and headers.
//
// Thread-safety: every member may be called from any thread; handlers run on
// the server's threads, without the device's lock held.
#ifndef TARN_SIM_SCRIPTED_DEVICE_H_
#define TARN_SIM_SCRIPTED_DEVICE_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/http_server.h"

namespace tarn::sim {

enum class Fault {
  kNone,
  kNoAnswer,      // hold the request, unanswered, until the device is destroyed
  kDelay,         // wait delay_ms, then answer
  kCloseMidBody,  // announce the whole body's length, send half of it, close
  kTrickle,       // send the body in pieces of piece_bytes with delay_ms between them
};

struct ScriptedAnswer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  Fault fault = Fault::kNone;
  int delay_ms = 0;
  std::size_t piece_bytes = 64;  // kTrickle only
};

class ScriptedDevice {
 public:
  using Handler = std::function<ScriptedAnswer(const ReceivedRequest&)>;

  // Starts serving on address (an ephemeral port); ready when constructed.
  // ok() tells whether the address could be bound. threads: as for
  // HttpServer::Start (0: the default); a request waits for a free one.
  explicit ScriptedDevice(const std::string& address = "127.0.0.1", std::size_t threads = 0);
  // Releases held and delayed requests, stops and joins the server.
  ~ScriptedDevice();
  ScriptedDevice(const ScriptedDevice&) = delete;
  ScriptedDevice& operator=(const ScriptedDevice&) = delete;

  bool ok() const { return ok_; }
  int port() const { return server_.port(); }

  // Paths are matched without the query. The latest call for a path wins
  // over earlier ones of any kind.
  void SetAnswer(const std::string& path, ScriptedAnswer answer);
  // Answers in turn; the last one repeats.
  void SetAnswerSequence(const std::string& path, std::vector<ScriptedAnswer> sequence);
  void SetHandler(const std::string& path, Handler handler);
  // For paths without a script; initially 404 "Not Found".
  void SetDefaultAnswer(ScriptedAnswer answer);
  // Requests without these credentials get 401 with a Basic challenge.
  void RequireBasicAuth(const std::string& user, const std::string& password);

  std::vector<ReceivedRequest> Requests() const;
  void ClearRequests();
  // "path?query" of each request in order, as the request line carried it.
  std::vector<std::string> Targets() const;
  // True once at least n requests have arrived (since the last ClearRequests).
  bool WaitForRequests(std::size_t n, int timeout_ms) const;

 private:
  struct Script {
    std::vector<ScriptedAnswer> sequence;
    std::size_t next = 0;
    Handler handler;
  };

  void Serve(const ReceivedRequest& request, httplib::Response& response);
  ScriptedAnswer Choose(const ReceivedRequest& request);
  bool Authorized(const ReceivedRequest& request) const;
  // Waits up to ms; false when the device is stopping.
  bool Pause(int ms);
  void Answer(const ScriptedAnswer& answer, httplib::Response& response);

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool stopping_ = false;
  std::map<std::string, Script> scripts_;
  ScriptedAnswer default_answer_;
  bool auth_required_ = false;
  std::string auth_expected_;  // the expected Authorization value
  HttpServer server_;
  bool ok_ = false;
};

}  // namespace tarn::sim

#endif  // TARN_SIM_SCRIPTED_DEVICE_H_
