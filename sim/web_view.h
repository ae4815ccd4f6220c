// kivara-sim's web view: a page that shows every simulated device live
// (server-sent events), with controls that act through the console, so that
// the page can do only what the console can (less: it cannot stop the
// program).
//
// It listens on a loopback address unless told otherwise. Requests whose
// Host is not this server's (a page of another site reaching it through a
// name that resolves to the loopback address) are refused; a command must
// come as JSON from a page of this server itself.
//
// Thread-safety: Start and Stop on one thread; the rest runs on the
// server's threads.
#ifndef TARN_SIM_WEB_VIEW_H_
#define TARN_SIM_WEB_VIEW_H_

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "sim/listen_socket.h"
#include "sim/request_feed.h"
#include "sim/scenario_runner.h"
#include "sim/sim_console.h"

namespace tarn::sim {

class AdoptingServer;

class WebView {
 public:
  // The console and the runner (which may be null) must outlive the view.
  WebView(SimConsole& console, const ScenarioRunner* runner);
  // Stops: every stream ends, the threads are joined.
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Listens on address:port (0: a free port); false with *error set when it
  // cannot. The devices' requests are observed from here on.
  bool Start(const std::string& address, int port, std::string* error);
  void Stop();

  int port() const { return socket_.port(); }
  std::string Url() const;

  // At most this many live streams at once; each holds a server thread.
  static constexpr int kMostStreams = 4;

 private:
  void AddRoutes();
  bool HostAllowed(const std::string& host) const;

  SimConsole& console_;
  const ScenarioRunner* runner_;
  std::string address_;
  bool loopback_ = true;
  // Shared with the devices' observers, which outlive the view.
  std::shared_ptr<RequestFeed> feed_ = std::make_shared<RequestFeed>();
  ListenSocket socket_;
  std::unique_ptr<AdoptingServer> server_;
  std::thread thread_;
  std::shared_ptr<std::atomic<int>> streams_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace tarn::sim

#endif  // TARN_SIM_WEB_VIEW_H_
