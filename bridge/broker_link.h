// The bridge's one connection to the MQTT broker (libmosquitto), on a thread
// of its own that does every MQTT call: connects, and after a loss
// reconnects with a growing pause; on each connection subscribes to the
// command topics, marks the bridge online and sends every retained topic
// again; then sends what the outbox holds, keeping at most a bounded number
// of messages unacknowledged, and hands each received message to the
// handler.
#ifndef TARN_BRIDGE_BROKER_LINK_H_
#define TARN_BRIDGE_BROKER_LINK_H_

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge/bridge_config.h"
#include "bridge/outbox.h"
#include "bridge/secret.h"

struct mosquitto;
struct mosquitto_message;

namespace tarn::bridge {

class BrokerLink {
 public:
  // Called on the link's thread; must not block.
  using MessageHandler = std::function<void(const std::string& topic, std::string_view payload)>;

  struct Setup {
    BrokerConfig broker;
    Secret password;
    std::string will_topic;  // the bridge's availability: set to will_payload
    std::string will_payload;
    std::vector<std::string> subscriptions;
  };

  BrokerLink(Setup setup, Outbox& outbox, MessageHandler on_message);
  ~BrokerLink();
  BrokerLink(const BrokerLink&) = delete;
  BrokerLink& operator=(const BrokerLink&) = delete;

  // Prepares the client (TLS files are read here) and starts the thread,
  // which connects. False, with the reason, when the client cannot be set up.
  bool Start(std::string* error);
  // Sends what waits in the outbox and is unacknowledged, for at most
  // flush_timeout, then disconnects cleanly and joins the thread.
  void Stop(std::chrono::milliseconds flush_timeout);

  bool connected() const { return connected_.load(); }
  // Makes the thread look at the outbox; any thread.
  void Wake();

 private:
  static void OnConnect(mosquitto* m, void* self, int rc);
  static void OnDisconnect(mosquitto* m, void* self, int rc);
  static void OnPublish(mosquitto* m, void* self, int mid);
  static void OnMessage(mosquitto* m, void* self, const mosquitto_message* message);

  void Run();
  void TryConnect();
  void Lost(const std::string& why);
  void LogRefusal(int rc);
  void SendWaiting();
  std::chrono::milliseconds NextDelay();

  Setup setup_;
  Outbox& outbox_;
  MessageHandler on_message_;
  mosquitto* client_ = nullptr;
  int wake_fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> connected_{false};
  std::chrono::steady_clock::time_point flush_deadline_{};

  // The thread's own state.
  bool socket_open_ = false;  // connecting or connected
  int failed_attempts_ = 0;
  std::chrono::steady_clock::time_point next_attempt_{};
  int unacknowledged_ = 0;
};

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_BROKER_LINK_H_
