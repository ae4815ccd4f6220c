#include "sim/web_view.h"

#include <arpa/inet.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>

#include "sim/adopting_server.h"
#include "sim/web_assets.h"
#include "sim/web_state.h"

namespace tarn::sim {
namespace {

using Json = nlohmann::json;

// How often a stream looks for a changed state: a turning camera moves
// smoothly enough at this pace, and an idle page costs nearly nothing.
constexpr auto kStatePace = std::chrono::milliseconds(250);
// A flood of requests is sent on in batches at most this often.
constexpr auto kShortestGap = std::chrono::milliseconds(50);
// A stream with nothing new says so this often, so that a closed page is
// noticed and its thread freed.
constexpr auto kKeepAlive = std::chrono::seconds(15);
// Log entries a page gets when it opens, and at most per event.
constexpr std::size_t kLogBacklog = 200;
constexpr std::size_t kLongestCommandBody = 4096;

bool IsLoopback(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return address == "::1" || address == "localhost";
}

std::string_view TypeOf(std::string_view name) {
  auto ends = [name](std::string_view tail) {
    return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".png")) return "image/png";
  if (ends(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

void SetCommonHeaders(httplib::Response& res) {
  // The page loads only its own files and talks only to this server; no
  // other site may frame it.
  res.set_header("Content-Security-Policy",
                 "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'; "
                 "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Cache-Control", "no-store");
}

void Refuse(httplib::Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content(why + "\n", "text/plain; charset=utf-8");
}

// Ends its stream's claim on a slot when the last copy of the stream's
// provider goes.
struct StreamSlot {
  explicit StreamSlot(std::shared_ptr<std::atomic<int>> count) : count(std::move(count)) {}
  ~StreamSlot() { --*count; }
  std::shared_ptr<std::atomic<int>> count;
};

}  // namespace

WebView::WebView(SimConsole& console, const ScenarioRunner* runner) : console_(console), runner_(runner) {}

WebView::~WebView() { Stop(); }

bool WebView::Start(const std::string& address, int port, std::string* error) {
  if (server_) return false;
  if (!socket_.Open(address, port, error)) return false;
  address_ = address;
  loopback_ = IsLoopback(address);
  server_ = std::make_unique<AdoptingServer>();
  // Streams hold a thread each; the rest is for files and commands.
  server_->new_task_queue = [] { return new httplib::ThreadPool(kMostStreams + 4); };
  server_->set_keep_alive_max_count(20);
  server_->set_read_timeout(5, 0);
  server_->set_write_timeout(5, 0);
  server_->set_payload_max_length(kLongestCommandBody);
  AddRoutes();
  for (std::size_t i = 0; i < console_.devices().size(); ++i) {
    std::shared_ptr<RequestFeed> feed = feed_;
    const int number = static_cast<int>(i) + 1;
    console_.devices()[i]->AddRequestObserver(
        [feed, number](const ReceivedRequest& request) { feed->Add(number, request); });
  }
  const int fd = socket_.Share();
  if (fd < 0) {
    *error = "cannot serve on " + address;
    server_.reset();
    socket_.Close();
    return false;
  }
  thread_ = server_->ServeInBackground(fd);
  return true;
}

void WebView::Stop() {
  if (!server_) return;
  feed_->Close();  // streams end at their next look
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
  socket_.Close();
}

std::string WebView::Url() const {
  const bool v6 = address_.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port()) + "/";
}

bool WebView::HostAllowed(const std::string& host) const {
  // Bound elsewhere by the user's choice, the server has names this
  // program cannot know; on a loopback address only these reach it.
  if (!loopback_) return true;
  const std::string port = ":" + std::to_string(this->port());
  for (const std::string& name : {std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]"),
                                  address_.find(':') != std::string::npos ? "[" + address_ + "]" : address_}) {
    if (host == name + port) return true;
  }
  return false;
}

void WebView::AddRoutes() {
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    SetCommonHeaders(res);
    if (!HostAllowed(req.get_header_value("Host"))) {
      Refuse(res, 403, "unknown Host");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server_->Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"state\":" + WebStateJson(console_.devices(), runner_) +
                        ",\"log\":" + FeedJson(feed_->Since(0, kLogBacklog)) + "}",
                    "application/json");
  });

  server_->Get("/api/events", [this](const httplib::Request&, httplib::Response& res) {
    if (++*streams_ > kMostStreams) {
      --*streams_;
      Refuse(res, 503, "too many open views");
      return;
    }
    auto slot = std::make_shared<StreamSlot>(streams_);
    struct Cursor {
      uint64_t after = 0;
      std::string state;
      std::chrono::steady_clock::time_point last_sent = std::chrono::steady_clock::now();
      std::chrono::steady_clock::time_point last_look{};
      bool started = false;
    };
    auto cursor = std::make_shared<Cursor>();
    res.set_chunked_content_provider("text/event-stream", [this, slot, cursor](std::size_t, httplib::DataSink& sink) {
      if (cursor->started) {
        const auto since = std::chrono::steady_clock::now() - cursor->last_look;
        if (since < kShortestGap) {
          feed_->WaitClosed(std::chrono::duration_cast<std::chrono::milliseconds>(kShortestGap - since));
        } else {
          feed_->WaitBeyond(cursor->after, kStatePace);
        }
      }
      cursor->last_look = std::chrono::steady_clock::now();
      if (feed_->closed()) {
        sink.done();
        return true;
      }
      std::string out;
      if (!cursor->started) out += "retry: 1000\n\n";  // the browser reconnects after a second
      cursor->started = true;
      std::string state = WebStateJson(console_.devices(), runner_);
      if (state != cursor->state) {
        out += "event: state\ndata: " + state + "\n\n";
        cursor->state = std::move(state);
      }
      const std::vector<FeedEntry> entries = feed_->Since(cursor->after, kLogBacklog);
      if (!entries.empty()) {
        out += "event: log\ndata: " + FeedJson(entries) + "\n\n";
        cursor->after = entries.back().number;
      }
      const auto now = std::chrono::steady_clock::now();
      if (out.empty() && now - cursor->last_sent < kKeepAlive) return true;
      if (out.empty()) out = ": still here\n\n";
      cursor->last_sent = now;
      return sink.write(out.data(), out.size());
    });
  });

  server_->Post("/api/command", [this](const httplib::Request& req, httplib::Response& res) {
    // A page of another site can send a form without asking, but JSON only
    // after a preflight that this server never answers; the Origin, when
    // the browser sends one, must be this server.
    const std::string type = req.get_header_value("Content-Type");
    if (type.rfind("application/json", 0) != 0) return Refuse(res, 415, "commands come as application/json");
    const std::string origin = req.get_header_value("Origin");
    if (!origin.empty() && origin != "http://" + req.get_header_value("Host")) {
      return Refuse(res, 403, "commands come from this server's own page");
    }
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    if (!site.empty() && site != "same-origin" && site != "none") {
      return Refuse(res, 403, "commands come from this server's own page");
    }
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("command") || !body["command"].is_string()) {
      return Refuse(res, 400, "{\"command\": \"...\"} expected");
    }
    const std::string command = body["command"].get<std::string>();
    std::string first;
    std::istringstream(command) >> first;
    SimConsole::Reply reply;
    if (first == "quit" || first == "exit") {
      reply = {"the web view cannot stop kivara-sim\n", false, false};
    } else {
      reply = console_.Execute(command);
    }
    res.set_content(Json{{"ok", reply.ok}, {"reply", reply.text}}.dump(-1, ' ', false, Json::error_handler_t::replace),
                    "application/json");
  });

  server_->Get("/", [](const httplib::Request&, httplib::Response& res) {
    const WebAsset* page = FindWebAsset("index.html");
    if (page == nullptr) return Refuse(res, 404, "no page");
    res.set_content(page->body.data(), page->body.size(), std::string(TypeOf(page->name)));
  });
  server_->Get("/([a-z0-9_-]+\\.(js|css|png|svg))", [](const httplib::Request& req, httplib::Response& res) {
    const WebAsset* file = FindWebAsset(req.matches[1].str());
    if (file == nullptr) return Refuse(res, 404, "no such file");
    res.set_content(file->body.data(), file->body.size(), std::string(TypeOf(file->name)));
  });
}

}  // namespace tarn::sim
