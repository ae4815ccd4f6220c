/*
 * Keeps a libmosquitto client whose network thread collects messages while a test thread looks
 * through them. The constructor registers the callbacks, Connect starts the network thread and
 * waits for the broker to acknowledge the subscription, and from then on the message callback
 * appends to messages_ under mu_ and wakes waiters on arrived_. The lookups take the same mutex
 * and return copies, so a result outlives Forget. The two free functions at the end pick one
 * member out of a JSON payload.
 */
#include "mqtt_client.h"

#include <mosquitto.h>

#include <unistd.h>

#include <atomic>
#include <nlohmann/json.hpp>

namespace tarn::bridge_test {
namespace {

std::atomic<int> g_client_number{0};

struct Library {
  Library() { mosquitto_lib_init(); }
};

}  // namespace

MqttClient::MqttClient() {
  // Made once, by the first client, because mosquitto_lib_init has to run before mosquitto_new.
  static Library library;
  // A broker drops the older of two connections with the same client id, so the process id and a
  // counter keep parallel test runs and clients apart.
  const std::string id = "bridge-test-" + std::to_string(getpid()) + "-" + std::to_string(++g_client_number);
  client_ = mosquitto_new(id.c_str(), true, this);
  mosquitto_message_callback_set(client_, &MqttClient::OnMessage);
  mosquitto_subscribe_callback_set(client_, &MqttClient::OnSubscribe);
}

MqttClient::~MqttClient() {
  // The disconnect ends the network thread's loop; stopping it by force would
  // cancel the thread wherever it is, possibly holding one of the client's locks.
  mosquitto_disconnect(client_);
  // Without force this joins the thread, which must have ended before destroy frees the client it
  // uses.
  mosquitto_loop_stop(client_, false);
  mosquitto_destroy(client_);
}

bool MqttClient::Connect(int port, const std::string& filter) {
  if (mosquitto_connect(client_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) return false;
  if (mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS) return false;
  if (mosquitto_subscribe(client_, nullptr, filter.c_str(), 1) != MOSQ_ERR_SUCCESS) return false;
  std::unique_lock<std::mutex> lock(mu_);
  // The flag is tested before sleeping, so an acknowledgement that arrived before this wait still
  // counts.
  return arrived_.wait_for(lock, std::chrono::seconds(5), [this] { return subscribed_; });
}

void MqttClient::Publish(const std::string& topic, const std::string& payload) {
  mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, false);
}

void MqttClient::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
  auto* c = static_cast<MqttClient*>(self);
  std::lock_guard<std::mutex> lock(c->mu_);
  c->subscribed_ = true;
  c->arrived_.notify_all();
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
  auto* c = static_cast<MqttClient*>(self);
  // The library frees its message after the callback returns, so topic and payload are copied,
  // before the lock is taken.
  Message message;
  message.topic = m->topic;
  message.payload.assign(static_cast<const char*>(m->payload), m->payloadlen > 0 ? m->payloadlen : 0);
  message.retained = m->retain;
  message.at = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(c->mu_);
  c->messages_.push_back(std::move(message));
  c->arrived_.notify_all();
}

std::optional<Message> MqttClient::WaitFor(const std::string& topic,
                                           const std::function<bool(const std::string&)>& match, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  std::optional<Message> found;
  // Messages already received are scanned first, oldest to newest. match runs with mu_ held and
  // must not call back into this client.
  arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    for (const Message& m : messages_) {
      if (m.topic == topic && match(m.payload)) {
        found = m;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::optional<Message> MqttClient::Last(const std::string& topic) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
    if (it->topic == topic) return *it;
  }
  return std::nullopt;
}

std::vector<Message> MqttClient::Messages() {
  std::lock_guard<std::mutex> lock(mu_);
  return messages_;
}

void MqttClient::Forget() {
  std::lock_guard<std::mutex> lock(mu_);
  messages_.clear();
}

std::optional<std::string> Member(const std::string& payload, const std::string& key) {
  // With exceptions off, malformed text gives a discarded value, which is no object and so ends in
  // the next line.
  const nlohmann::json j = nlohmann::json::parse(payload, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  const auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  return it->dump();
}

}  // namespace tarn::bridge_test

namespace tarn::bridge_test {

std::string TextMember(const std::string& payload, const std::string& key) {
  const nlohmann::json j = nlohmann::json::parse(payload, nullptr, false);
  if (!j.is_object()) return {};
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace tarn::bridge_test
