/*
 * Serves HTTP on a port that the socket keeps, and takes each request along one path: it is
 * stamped, split into path and query, counted, logged, shown to the observers and then answered by
 * the handler. A new httplib server is made whenever listening resumes, while the handler and
 * thread count stay from Start. run_mu_ guards starting and stopping; Receive does not take it, so
 * requests can finish while Stop waits for them.
 */
#include "sim/http_server.h"

#include <httplib.h>
#include <strings.h>

#include <chrono>

#include "sim/adopting_server.h"

#if defined(__SANITIZE_THREAD__)
// The packaged cpp-httplib is a shared library built without ThreadSanitizer.
// Its function-local statics are initialised behind an inline guard check the
// sanitizer cannot see, so a second serving thread reading them is reported
// as a race. The sanitizer skips the checks of calls made from that library
// only; code it calls back (the handlers) is still checked.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  return "called_from_lib:libcpp-httplib.so\n";
}
#endif

namespace tarn::sim {

std::string ReceivedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

namespace {
// Finds key=value in an undecoded query; returns npos when absent.
std::size_t FindQueryKey(const std::string& query, const std::string& key) {
  // A match must begin a pair and end at '=' or at the pair's end. In "AB=1&B=2" the key A fails
  // at 0, because a B follows it, and the key B is found at 5.
  std::size_t pos = 0;
  while (pos <= query.size()) {
    std::size_t end = query.find('&', pos);
    if (end == std::string::npos) end = query.size();
    std::size_t after = pos + key.size();
    if (after <= end && query.compare(pos, key.size(), key) == 0 && (after == end || query[after] == '=')) {
      return pos;
    }
    pos = end + 1;
  }
  return std::string::npos;
}
}  // namespace

std::string ReceivedRequest::QueryValue(const std::string& key) const {
  std::size_t pos = FindQueryKey(query, key);
  if (pos == std::string::npos) return {};
  std::size_t start = pos + key.size();
  // A key without '=' gives an empty value just as an absent key does; HasQueryKey tells the two
  // apart.
  if (start >= query.size() || query[start] != '=') return {};
  ++start;
  std::size_t end = query.find('&', start);
  return query.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool ReceivedRequest::HasQueryKey(const std::string& key) const {
  return FindQueryKey(query, key) != std::string::npos;
}

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Receive(const httplib::Request& req, httplib::Response& res) {
  ReceivedRequest received;
  received.received_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  received.method = req.method;
  received.target = req.target;
  std::size_t q = req.target.find('?');
  received.path = req.target.substr(0, q);
  if (q != std::string::npos) received.query = req.target.substr(q + 1);
  for (const auto& [key, value] : req.headers) received.headers.emplace(key, value);
  request_count_.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(log_mu_);
    // Makes room before the new entry is added: with 5 entries and a limit lowered to 3, 3 are
    // erased and the push brings the log back to 3.
    if (log_limit_ != 0 && log_.size() >= log_limit_) {
      const auto excess = static_cast<std::ptrdiff_t>(log_.size() - log_limit_ + 1);
      log_.erase(log_.begin(), log_.begin() + excess);
    }
    log_.push_back(received);
  }
  {
    std::lock_guard<std::mutex> lock(observers_mu_);
    // Observers run with observers_mu_ held, so one that calls AddObserver would deadlock, and a
    // slow one holds up other requests too.
    for (const Observer& observer : observers_) observer(received);
  }
  handler_(received, res);
}

bool HttpServer::Start(Handler handler, const std::string& address, int port, std::size_t threads) {
  std::lock_guard<std::mutex> lock(run_mu_);
  if (socket_.is_open()) return false;
  error_.clear();
  // Stored before serving begins, because a request may arrive at once; SetListening relies on
  // both values again later.
  handler_ = std::move(handler);
  threads_ = threads;
  if (!socket_.Open(address, port, &error_)) return false;
  address_ = address;
  port_ = socket_.port();
  if (!StartServing()) {
    error_ = "cannot serve on " + address;
    socket_.Close();
    return false;
  }
  return true;
}

bool HttpServer::StartServing() {
  auto server = std::make_unique<AdoptingServer>();
  if (threads_ > 0) server->new_task_queue = [threads = threads_] { return new httplib::ThreadPool(threads); };
  // One request for each connection, so an idle kept-alive connection does not occupy a serving
  // thread.
  server->set_keep_alive_max_count(1);
  server->set_read_timeout(5, 0);
  server->set_write_timeout(5, 0);
  auto serve = [this](const httplib::Request& req, httplib::Response& res) { Receive(req, res); };
  server->Get(".*", serve);
  server->Post(".*", serve);
  server->Put(".*", serve);
  server->Delete(".*", serve);
  // The server gets a duplicate descriptor, so socket_ still holds the port after the server has
  // closed its own. If the duplicate fails, server_ stays null.
  const int fd = socket_.Share();
  if (fd < 0) return false;
  thread_ = server->ServeInBackground(fd);
  server_ = std::move(server);
  return true;
}

void HttpServer::StopServing() {
  if (!server_) return;
  server_->stop();
  // The thread works inside the server object, so it must end before the object is destroyed.
  // Callers hold run_mu_ during this wait, so a handler must not call Stop, SetListening or
  // listening.
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

void HttpServer::Stop() {
  std::lock_guard<std::mutex> lock(run_mu_);
  StopServing();
  socket_.Close();
}

bool HttpServer::SetListening(bool on) {
  std::lock_guard<std::mutex> lock(run_mu_);
  if (!socket_.is_open()) return false;
  if (!on) {
    StopServing();
    socket_.StopListening();
    return true;
  }
  if (server_) return true;
  return socket_.Listen() && StartServing();
}

bool HttpServer::listening() const {
  std::lock_guard<std::mutex> lock(run_mu_);
  return server_ != nullptr;
}

void HttpServer::AddObserver(Observer observer) {
  std::lock_guard<std::mutex> lock(observers_mu_);
  observers_.push_back(std::move(observer));
}

std::vector<ReceivedRequest> HttpServer::Log() const {
  std::lock_guard<std::mutex> lock(log_mu_);
  return log_;
}

void HttpServer::SetLogLimit(std::size_t max_entries) {
  std::lock_guard<std::mutex> lock(log_mu_);
  // Nothing is erased here; a log above the new limit is cut when the next request arrives.
  log_limit_ = max_entries;
}

void HttpServer::ClearLog() {
  std::lock_guard<std::mutex> lock(log_mu_);
  log_.clear();
}

}  // namespace tarn::sim
