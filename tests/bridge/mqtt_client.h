// The tests' view of the broker: a libmosquitto client that subscribes to
// everything and keeps every message it receives, and publishes commands.
#ifndef TARN_TESTS_BRIDGE_MQTT_CLIENT_H_
#define TARN_TESTS_BRIDGE_MQTT_CLIENT_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace tarn::bridge_test {

struct Message {
  std::string topic;
  std::string payload;
  bool retained = false;
  std::chrono::steady_clock::time_point at;
};

class MqttClient {
 public:
  MqttClient();
  ~MqttClient();
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  // Connects and subscribes to filter; false when that fails within 5 s.
  bool Connect(int port, const std::string& filter = "#");
  void Publish(const std::string& topic, const std::string& payload);

  // Waits for a message on topic (received since the last Forget) whose
  // payload matches; gives it, or nothing after timeout_ms.
  std::optional<Message> WaitFor(const std::string& topic, const std::function<bool(const std::string&)>& match,
                                 int timeout_ms);
  std::optional<Message> WaitFor(const std::string& topic, int timeout_ms) {
    return WaitFor(topic, [](const std::string&) { return true; }, timeout_ms);
  }
  // The last message on topic so far.
  std::optional<Message> Last(const std::string& topic);
  std::vector<Message> Messages();
  void Forget();

 private:
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
  static void OnSubscribe(mosquitto*, void* self, int, int, const int*);

  mosquitto* client_ = nullptr;
  std::mutex mu_;
  std::condition_variable arrived_;
  std::vector<Message> messages_;
  bool subscribed_ = false;
};

// The value of a JSON member of payload as text ("true", "3", "\"x\""), or
// nothing when payload is no JSON object or lacks it.
std::optional<std::string> Member(const std::string& payload, const std::string& key);
// The value of a text member of payload, unescaped ("" when there is none).
std::string TextMember(const std::string& payload, const std::string& key);

}  // namespace tarn::bridge_test

#endif  // TARN_TESTS_BRIDGE_MQTT_CLIENT_H_
