/*
 * Runs the MQTT client from a single poll loop on its own thread, which carries publications from
 * the outbox to the broker and received messages to the handler. Start sets the client up before
 * the thread exists; from then on the client, its callbacks and the plain counters belong to that
 * thread. Other threads reach it only through the atomics and the eventfd written by Wake. The
 * callbacks run inside mosquitto_loop and move the state that Run acts on: OnConnect opens the way
 * for SendWaiting, and Lost closes it and sets the time of the next attempt. Stop sets a deadline,
 * lets the loop drain and joins it.
 */
#include "bridge/broker_link.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "bridge/log.h"

namespace tarn::bridge {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// Messages sent but not yet acknowledged by the broker at most; the rest
// waits in the outbox, where a retained topic that changes again is sent
// only once.
constexpr int kMostUnacknowledged = 1000;
// Publications handed to the client before the socket is served again.
constexpr int kPublishBatch = 200;
// The longest the thread sleeps: the client's keep-alive needs a look now
// and then.
constexpr int kLongestPollMs = 1000;

// MOSQ_ERR_ERRNO only says that the cause is in errno, so the system's text is used for it.
std::string MosquittoError(int rc) {
  if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
  return mosquitto_strerror(rc);
}

// As a function-local static in Start it is set up once, at the first Start, however many links
// there are, and cleaned up at program exit.
struct LibraryInit {
  LibraryInit() { mosquitto_lib_init(); }
  ~LibraryInit() { mosquitto_lib_cleanup(); }
};

}  // namespace

BrokerLink::BrokerLink(Setup setup, Outbox& outbox, MessageHandler on_message)
    : setup_(std::move(setup)), outbox_(outbox), on_message_(std::move(on_message)) {}

// The order matters: the thread uses both the client and the descriptor, so it is joined before
// either is released. This also cleans up after a Start that failed halfway.
BrokerLink::~BrokerLink() {
  Stop(milliseconds(0));
  if (client_ != nullptr) mosquitto_destroy(client_);
  if (wake_fd_ >= 0) close(wake_fd_);
}

// To be called once for a link. On failure no thread runs, and what was already created stays for
// the destructor.
bool BrokerLink::Start(std::string* error) {
  static LibraryInit init;
  const BrokerConfig& b = setup_.broker;
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) {
    *error = std::string("eventfd: ") + std::strerror(errno);
    return false;
  }
  // true asks for a clean session: the broker forgets the subscriptions at a disconnect, so
  // OnConnect makes them anew. this comes back as the callbacks' self.
  client_ = mosquitto_new(b.client_id.c_str(), true, this);
  if (client_ == nullptr) {
    *error = "cannot create the MQTT client: " + std::string(std::strerror(errno));
    return false;
  }
  mosquitto_connect_callback_set(client_, &BrokerLink::OnConnect);
  mosquitto_disconnect_callback_set(client_, &BrokerLink::OnDisconnect);
  mosquitto_publish_callback_set(client_, &BrokerLink::OnPublish);
  mosquitto_message_callback_set(client_, &BrokerLink::OnMessage);
  int rc = MOSQ_ERR_SUCCESS;
  if (!b.user.empty()) {
    rc = mosquitto_username_pw_set(client_, b.user.c_str(),
                                   setup_.password.value().empty() ? nullptr : setup_.password.value().c_str());
    if (rc != MOSQ_ERR_SUCCESS) {
      *error = "broker user: " + MosquittoError(rc);
      return false;
    }
  }
  if (b.tls.enabled()) {
    // The library takes null for "not given"; an empty string would be taken as a path.
    auto file = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    rc = mosquitto_tls_set(client_, file(b.tls.ca_file), file(b.tls.ca_path), file(b.tls.cert_file),
                           file(b.tls.key_file), nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
      *error = "broker TLS files: " + MosquittoError(rc);
      return false;
    }
    mosquitto_tls_insecure_set(client_, b.tls.insecure);
  }
  // The will travels with the connection request, so it has to be set before connecting. It is
  // retained, so a client that subscribes after the bridge has died still learns of it.
  rc = mosquitto_will_set(client_, setup_.will_topic.c_str(), static_cast<int>(setup_.will_payload.size()),
                          setup_.will_payload.data(), b.qos, true);
  if (rc != MOSQ_ERR_SUCCESS) {
    *error = "last will: " + MosquittoError(rc);
    return false;
  }
  // Set last, when no step can fail any more, so the outbox does not call into a link that never
  // started.
  outbox_.SetWakeup([this] { Wake(); });
  thread_ = std::thread([this] { Run(); });
  return true;
}

void BrokerLink::Wake() {
  if (wake_fd_ < 0) return;
  const uint64_t one = 1;
  // A full counter still wakes the thread; nothing is lost.
  [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
}

void BrokerLink::Stop(milliseconds flush_timeout) {
  if (!thread_.joinable()) return;
  // Written before stop_: the thread reads the deadline only after it has seen stop_ true, and the
  // atomic store makes the earlier write visible to it.
  flush_deadline_ = SteadyClock::now() + flush_timeout;
  stop_.store(true);
  Wake();
  thread_.join();
  outbox_.SetWakeup(nullptr);
}

// Doubles the pause with each failure up to the maximum: with 1 and 60 seconds it gives 1, 2, 4,
// 8, 16, 32, 60, 60. Callers count the failure first, so failed_attempts_ is at least 1. The
// exponent stops at 30 to keep the power small through a long outage.
milliseconds BrokerLink::NextDelay() {
  const BrokerConfig& b = setup_.broker;
  const double seconds =
      std::min(b.reconnect_max_s, b.reconnect_min_s * std::pow(2.0, std::min(failed_attempts_ - 1, 30)));
  return milliseconds(static_cast<long long>(seconds * 1000));
}

void BrokerLink::TryConnect() {
  const BrokerConfig& b = setup_.broker;
  // Starts the connection without waiting for it (the name is looked up
  // here, though); the loop below completes it.
  const int rc = mosquitto_connect_async(client_, b.host.c_str(), static_cast<int>(b.port),
                                         static_cast<int>(b.keepalive_s));
  // socket_open_ stays false here, so Run comes back once next_attempt_ has passed.
  if (rc != MOSQ_ERR_SUCCESS) {
    ++failed_attempts_;
    const milliseconds delay = NextDelay();
    next_attempt_ = SteadyClock::now() + delay;
    LogWarning("broker " + b.host + ":" + std::to_string(b.port) + ": " + MosquittoError(rc) + "; next attempt in " +
               std::to_string(delay.count()) + " ms");
    return;
  }
  socket_open_ = true;
}

void BrokerLink::Lost(const std::string& why) {
  // The client reports a loss both through its callback and its result.
  if (!socket_open_) return;
  // Tells a broken connection from an attempt that never got through, which the log words
  // differently.
  const bool was_connected = connected_.exchange(false);
  socket_open_ = false;
  unacknowledged_ = 0;
  // While stopping there is no next attempt to plan, and the loss is expected.
  if (stop_.load()) return;
  ++failed_attempts_;
  const milliseconds delay = NextDelay();
  next_attempt_ = SteadyClock::now() + delay;
  LogWarning(std::string(was_connected ? "lost the broker: " : "broker: ") + why + "; next attempt in " +
             std::to_string(delay.count()) + " ms");
}

void BrokerLink::OnConnect(mosquitto*, void* self, int rc) {
  auto* link = static_cast<BrokerLink*>(self);
  if (rc != 0) {
    // The broker refused (credentials, client id); it closes the connection.
    link->LogRefusal(rc);
    return;
  }
  // Reset only once the broker has accepted. A broker that takes the socket but refuses the login
  // therefore still meets a growing pause.
  link->failed_attempts_ = 0;
  link->unacknowledged_ = 0;
  for (const std::string& topic : link->setup_.subscriptions) {
    const int s = mosquitto_subscribe(link->client_, nullptr, topic.c_str(), link->setup_.broker.qos);
    if (s != MOSQ_ERR_SUCCESS) LogError("cannot subscribe to " + topic + ": " + MosquittoError(s));
  }
  // Set after the subscriptions are requested, so publishing begins behind them; Run sends nothing
  // before this is true.
  link->connected_.store(true);
  LogInfo("connected to the broker " + link->setup_.broker.host + ":" + std::to_string(link->setup_.broker.port));
  if (const std::size_t dropped = link->outbox_.TakeDroppedEvents(); dropped > 0) {
    LogWarning(std::to_string(dropped) + " events (errors, results) were dropped while the broker was away");
  }
  link->outbox_.ResendRetained();
}

void BrokerLink::LogRefusal(int rc) {
  // These are the protocol's connection answers, a different numbering from the library's error
  // codes, so MosquittoError would give the wrong text.
  LogError("the broker refused the connection: " + std::string(mosquitto_connack_string(rc)));
}

void BrokerLink::OnDisconnect(mosquitto*, void* self, int rc) {
  auto* link = static_cast<BrokerLink*>(self);
  link->Lost(rc == 0 ? "disconnected" : MosquittoError(rc));
}

void BrokerLink::OnPublish(mosquitto*, void* self, int) {
  auto* link = static_cast<BrokerLink*>(self);
  // The count starts again from zero with each connection, so an acknowledgement of an earlier
  // message must not take it below zero.
  if (link->unacknowledged_ > 0) --link->unacknowledged_;
}

void BrokerLink::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* link = static_cast<BrokerLink*>(self);
  if (message == nullptr || message->topic == nullptr) return;
  // A view of the library's buffer, which is freed after the callback: a handler that keeps the
  // payload has to copy it. An empty message may have a null payload, hence the length 0.
  const std::string_view payload(static_cast<const char*>(message->payload),
                                 message->payloadlen > 0 ? static_cast<std::size_t>(message->payloadlen) : 0);
  link->on_message_(message->topic, payload);
}

void BrokerLink::SendWaiting() {
  // Stops at whichever bound comes first: with 950 unacknowledged only 50 more go out, with none a
  // full batch of 200.
  for (int i = 0; i < kPublishBatch && unacknowledged_ < kMostUnacknowledged; ++i) {
    Publication p;
    if (!outbox_.Next(&p)) return;
    const int rc = mosquitto_publish(client_, nullptr, p.topic.c_str(), static_cast<int>(p.payload.size()),
                                     p.payload.data(), setup_.broker.qos, p.retain);
    if (rc == MOSQ_ERR_SUCCESS) {
      ++unacknowledged_;
      continue;
    }
    if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST) {
      // A retained topic goes out again after the reconnection anyway.
      if (!p.retain) outbox_.Requeue(std::move(p));
      return;
    }
    // Too long for the broker, or an invalid topic: nothing a retry mends.
    LogError("cannot publish to " + Printable(p.topic) + ": " + MosquittoError(rc));
  }
}

void BrokerLink::Run() {
  bool disconnect_sent = false;
  for (;;) {
    const auto now = SteadyClock::now();
    if (stop_.load()) {
      // Both are needed: a message leaves the outbox when it is handed to the client, well before
      // the broker confirms it.
      const bool drained = outbox_.waiting() == 0 && unacknowledged_ == 0;
      // Without a connection there is nothing to wait for, so what is still in the outbox is not
      // sent.
      if (!connected_.load() || drained || now >= flush_deadline_) {
        if (!socket_open_) return;
        if (!disconnect_sent) {
          mosquitto_disconnect(client_);
          // Sent once; the loop then keeps running so that the packet gets out and OnDisconnect
          // can clear socket_open_, which ends the thread above. If that does not happen, it gives
          // up one second after the deadline: with a flush of 5 s, after about 6 s.
          disconnect_sent = true;
        } else if (now >= flush_deadline_ + milliseconds(1000)) {
          return;
        }
      }
    } else if (!socket_open_ && now >= next_attempt_) {
      // next_attempt_ starts at the clock's epoch, so the first attempt is made at once.
      TryConnect();
    }
    if (connected_.load() && !disconnect_sent) SendWaiting();

    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {-1, 0, 0}};
    const int sock = socket_open_ ? mosquitto_socket(client_) : -1;
    // POLLOUT is asked for only while something waits to be written; an idle socket is nearly
    // always writable and would make poll return at once, over and over.
    if (sock >= 0) fds[1] = pollfd{sock, static_cast<short>(POLLIN | (mosquitto_want_write(client_) ? POLLOUT : 0)), 0};
    int timeout_ms = kLongestPollMs;
    if (!socket_open_ && !stop_.load()) {
      const auto wait = std::chrono::duration_cast<milliseconds>(next_attempt_ - SteadyClock::now()).count();
      // A time already past gives 0, and a pause of 60 s is slept in steps of at most 1 s.
      timeout_ms = static_cast<int>(std::clamp<long long>(wait, 0, kLongestPollMs));
    }
    // Keeps the flush deadline accurate to about 100 ms, as no event marks its passing.
    if (stop_.load()) timeout_ms = std::min(timeout_ms, 100);
    // Sending held back only by the broker's acknowledgements: their
    // arrival wakes the socket.
    const int n = poll(fds, sock >= 0 ? 2 : 1, timeout_ms);
    // A signal is no failure: revents are still 0 from the initialisation, so the pass goes on as
    // after a timeout.
    if (n < 0 && errno != EINTR) {
      LogError(std::string("poll: ") + std::strerror(errno));
      return;
    }
    if (fds[0].revents & POLLIN) {
      uint64_t count = 0;
      // Sets the counter back to 0, or poll would return at once from then on. Several Wake calls
      // before this count as one.
      [[maybe_unused]] const ssize_t r = read(wake_fd_, &count, sizeof count);
    }
    if (socket_open_) {
      // Reads, writes and the keep-alive; also completes the connection and
      // its TLS handshake.
      const int rc = mosquitto_loop(client_, 0, 1);
      // socket_open_ is looked at again because OnDisconnect may have run inside the call and
      // dealt with the loss already.
      if (rc != MOSQ_ERR_SUCCESS && socket_open_) {
        // After our own disconnect an error is just the end of the connection.
        if (disconnect_sent) return;
        Lost(MosquittoError(rc));
      }
    }
  }
}

}  // namespace tarn::bridge
