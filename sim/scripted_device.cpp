/*
 * Serves answers set by path from an HTTP server on its own threads. Each request goes through
 * Serve, which wakes waiters, lets Choose pick an answer, plays out a fault that holds the answer
 * back, and leaves the response to Answer. Scripts, the default answer, the credentials and the
 * stopping flag share one mutex. Its condition variable serves both WaitForRequests and the pauses
 * of faults, so each wait tests its own condition again when woken.
 */
#include "sim/scripted_device.h"

#include <httplib.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "sim/basic_auth.h"

namespace tarn::sim {

namespace {

// The path of a target, also of an absolute-form one ("http://host:port/p?q")
// as a proxy receives it.
std::string OriginPath(const std::string& path) {
  for (const char* scheme : {"http://", "https://"}) {
    if (strncasecmp(path.c_str(), scheme, strlen(scheme)) == 0) {
      std::size_t slash = path.find('/', strlen(scheme));
      return slash == std::string::npos ? "/" : path.substr(slash);
    }
  }
  return path;
}

std::string ContentType(const ScriptedAnswer& answer) {
  for (const auto& [key, value] : answer.headers) {
    if (strcasecmp(key.c_str(), "Content-Type") == 0) return value;
  }
  return "text/plain";
}

}  // namespace

ScriptedDevice::ScriptedDevice(const std::string& address, std::size_t threads) {
  // Set before the server starts, because a request may arrive as soon as it listens.
  default_answer_.status = 404;
  default_answer_.body = "Not Found";
  ok_ = server_.Start([this](const ReceivedRequest& request, httplib::Response& response) { Serve(request, response); },
                      address, 0, threads);
}

ScriptedDevice::~ScriptedDevice() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The flag is set and announced before the server is stopped, because a handler held in
    // Pause(-1) returns only once it sees stopping_.
    stopping_ = true;
  }
  cv_.notify_all();
  server_.Stop();
}

void ScriptedDevice::SetAnswer(const std::string& path, ScriptedAnswer answer) {
  SetAnswerSequence(path, {std::move(answer)});
}

void ScriptedDevice::SetAnswerSequence(const std::string& path, std::vector<ScriptedAnswer> sequence) {
  std::lock_guard<std::mutex> lock(mu_);
  // Replaces whatever the path had, a handler included, and starts again at the first answer.
  scripts_[path] = Script{std::move(sequence), 0, nullptr};
}

void ScriptedDevice::SetHandler(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(mu_);
  scripts_[path] = Script{{}, 0, std::move(handler)};
}

void ScriptedDevice::SetDefaultAnswer(ScriptedAnswer answer) {
  std::lock_guard<std::mutex> lock(mu_);
  default_answer_ = std::move(answer);
}

void ScriptedDevice::RequireBasicAuth(const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> lock(mu_);
  auth_required_ = true;
  auth_expected_ = "Basic " + Base64Encode(user + ":" + password);
}

std::vector<ReceivedRequest> ScriptedDevice::Requests() const { return server_.Log(); }

void ScriptedDevice::ClearRequests() { server_.ClearLog(); }

std::vector<std::string> ScriptedDevice::Targets() const {
  std::vector<std::string> targets;
  for (const ReceivedRequest& r : server_.Log()) targets.push_back(r.target);
  return targets;
}

bool ScriptedDevice::WaitForRequests(std::size_t n, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return server_.Log().size() >= n; });
}

// Reads the credentials without locking, so the caller must hold mu_; Choose does.
bool ScriptedDevice::Authorized(const ReceivedRequest& request) const {
  return !auth_required_ || request.Header("Authorization") == auth_expected_;
}

ScriptedAnswer ScriptedDevice::Choose(const ReceivedRequest& request) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!Authorized(request)) {
      ScriptedAnswer challenge;
      challenge.status = 401;
      challenge.body = "Unauthorized";
      challenge.headers = {{"WWW-Authenticate", "Basic realm=\"device\""}};
      return challenge;
    }
    auto it = scripts_.find(OriginPath(request.path));
    if (it == scripts_.end()) return default_answer_;
    Script& script = it->second;
    if (!script.handler) {
      if (script.sequence.empty()) return default_answer_;
      // The last answer repeats once the sequence is used up: with A and B set, requests get A, B,
      // B and so on. next stops at the size of the sequence.
      std::size_t i = std::min(script.next, script.sequence.size() - 1);
      if (script.next < script.sequence.size()) ++script.next;
      return script.sequence[i];
    }
    // The handler is copied and called after the lock is released, so it may call SetAnswer on
    // this device, and a slow one does not hold up other requests.
    handler = script.handler;
  }
  return handler(request);
}

// True when the full time has passed, false when the device is stopping. A negative ms waits for
// the stop alone, so it always ends in false.
bool ScriptedDevice::Pause(int ms) {
  std::unique_lock<std::mutex> lock(mu_);
  if (ms < 0) {
    cv_.wait(lock, [this] { return stopping_; });
    return false;
  }
  return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void ScriptedDevice::Serve(const ReceivedRequest& request, httplib::Response& response) {
  // The server logged the request before calling here. Taking the lock
  // orders this wake-up after a waiter's check of the log.
  { std::lock_guard<std::mutex> lock(mu_); }
  cv_.notify_all();
  ScriptedAnswer answer = Choose(request);
  switch (answer.fault) {
    case Fault::kNoAnswer:
      Pause(-1);
      response.status = 503;  // only reached when the device stops
      return;
    case Fault::kDelay:
      if (!Pause(answer.delay_ms)) {
        response.status = 503;
        return;
      }
      // After its delay the answer goes out in the ordinary way, through the default case of
      // Answer.
      break;
    default:
      break;
  }
  Answer(answer, response);
}

void ScriptedDevice::Answer(const ScriptedAnswer& answer, httplib::Response& response) {
  response.status = answer.status;
  for (const auto& [key, value] : answer.headers) {
    // The content type is passed along with the body below; setting it here as well would add the
    // header twice.
    if (strcasecmp(key.c_str(), "Content-Type") != 0) response.set_header(key, value);
  }
  const std::string type = ContentType(answer);
  // The content providers run after this method has returned, so they share ownership of a copy of
  // the body.
  auto body = std::make_shared<std::string>(answer.body);
  switch (answer.fault) {
    case Fault::kCloseMidBody: {
      // Announces the whole length (at least 1), sends half, then fails the
      // provider so that the server closes the connection.
      std::size_t announced = std::max<std::size_t>(body->size(), 1);
      auto sent = std::make_shared<bool>(false);
      response.set_content_provider(announced, type, [body, sent](size_t, size_t, httplib::DataSink& sink) {
        if (*sent) return false;
        *sent = true;
        std::size_t half = body->size() / 2;
        // A body of 5 bytes is announced as 5, sends 2, and the next call fails. An empty body is
        // announced as 1 byte; the first call sends nothing and the second fails.
        return half == 0 || sink.write(body->data(), half);
      });
      return;
    }
    case Fault::kTrickle: {
      std::size_t piece = std::max<std::size_t>(answer.piece_bytes, 1);
      int delay_ms = answer.delay_ms;
      response.set_content_provider(
          body->size(), type, [this, body, piece, delay_ms](size_t offset, size_t length, httplib::DataSink& sink) {
            // The first piece goes out at once and each later one waits first: 10 bytes in pieces
            // of 4 go as 4, 4 and 2 with two pauses. A stop during a pause breaks the body off.
            if (offset > 0 && !Pause(delay_ms)) return false;
            return sink.write(body->data() + offset, std::min(piece, length));
          });
      return;
    }
    default:
      // Responses with status 204 or 304 have no body in HTTP, so a scripted one is left out.
      if (answer.status != 204 && answer.status != 304) response.set_content(*body, type.c_str());
      return;
  }
}

}  // namespace tarn::sim
