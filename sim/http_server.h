// A small HTTP server for the simulated devices: binds an address (127.0.0.1
// by default) on a given or ephemeral port that it owns alone, hands every
// request to one handler, keeps a log of what it received, can stop and
// resume listening while it keeps the port, and stops and joins its threads
// on destruction.
#ifndef TARN_SIM_HTTP_SERVER_H_
#define TARN_SIM_HTTP_SERVER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/listen_socket.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tarn::sim {

// What the server received. Header names keep the case the client sent.
struct ReceivedRequest {
  std::string method;
  std::string target;  // path and query as sent, e.g. "/cgi-bin/x.cgi?A=1&B=2"
  std::string path;    // without the query
  std::string query;   // after '?', undecoded; empty when none
  std::multimap<std::string, std::string> headers;
  // When the request arrived, in milliseconds of a monotonic clock.
  int64_t received_ms = 0;
  // Value of a header, compared without regard to case; empty when absent.
  std::string Header(const std::string& name) const;
  // Value of a query key (first occurrence, undecoded); empty when absent.
  std::string QueryValue(const std::string& key) const;
  bool HasQueryKey(const std::string& key) const;
};

class HttpServer {
 public:
  // Called on one of the server's threads for every request. The handler
  // fills the httplib response (status, body, headers or a content provider).
  using Handler = std::function<void(const ReceivedRequest&, httplib::Response&)>;
  // Told of every request as it arrives, before the handler runs, on the
  // server's thread; it must return quickly and not call back into the
  // server.
  using Observer = std::function<void(const ReceivedRequest&)>;

  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts serving. port 0 picks a free port. Returns false when
  // the address cannot be bound (a port in use included; error() says why).
  // Requests are accepted once Start returns. Requests are served by
  // `threads` threads (0: the server library's default, about one per
  // core); more for devices that hold many slow answers at once.
  bool Start(Handler handler, const std::string& address = "127.0.0.1", int port = 0, std::size_t threads = 0);
  // Stops accepting, waits for the serving threads. Called by the destructor.
  void Stop();
  // Off: stops serving (waiting for the requests being answered) and refuses
  // connections, keeping the port; on: serves again. False when serving
  // cannot resume, or before Start.
  bool SetListening(bool on);
  bool listening() const;

  int port() const { return port_; }
  const std::string& address() const { return address_; }
  // Why the last Start failed.
  const std::string& error() const { return error_; }

  // Observers are kept for the server's life; any thread may add one.
  void AddObserver(Observer observer);

  std::vector<ReceivedRequest> Log() const;
  void ClearLog();
  // Keeps only the latest `max_entries` requests (0, the default: all), for
  // servers that run for long.
  void SetLogLimit(std::size_t max_entries);
  // Requests received since the start, whatever the log keeps.
  uint64_t RequestCount() const { return request_count_.load(std::memory_order_relaxed); }

 private:
  void Receive(const httplib::Request& req, httplib::Response& res);
  // Serving on the socket by a fresh httplib server and thread; with
  // run_mu_ held.
  bool StartServing();
  void StopServing();

  mutable std::mutex run_mu_;  // the socket, the httplib server and its thread
  ListenSocket socket_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  Handler handler_;
  std::size_t threads_ = 0;
  std::string address_;
  int port_ = 0;
  std::string error_;
  std::mutex observers_mu_;
  std::vector<Observer> observers_;
  mutable std::mutex log_mu_;
  std::vector<ReceivedRequest> log_;
  std::size_t log_limit_ = 0;
  std::atomic<uint64_t> request_count_{0};
};

}  // namespace tarn::sim

#endif  // TARN_SIM_HTTP_SERVER_H_
