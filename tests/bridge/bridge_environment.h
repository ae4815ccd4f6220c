// Everything a broker test runs against, in a folder of its own: a
// Mosquitto broker on a free loopback port with a generated configuration,
// simulated devices in this process, kivara-bridge with a generated
// configuration, and a client that sees every message. All of it stops when
// the environment goes away, or when the test process dies (Child); on a
// failed test the bridge's and the broker's logs are printed.
#ifndef TARN_TESTS_BRIDGE_BRIDGE_ENVIRONMENT_H_
#define TARN_TESTS_BRIDGE_BRIDGE_ENVIRONMENT_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child.h"
#include "mqtt_client.h"
#include "sim/sim_device.h"

namespace tarn::bridge_test {

// The prefix of the bridges' topics in the tests.
inline constexpr const char kPrefix[] = "kivara";

class Broker {
 public:
  explicit Broker(std::string dir) : dir_(std::move(dir)) {}
  // Starts on port (0: a free one) with the extra configuration lines; waits
  // until it takes connections.
  bool Start(int port = 0, const std::string& extra_config = "");
  void Stop();  // SIGTERM, then the end
  void Kill();  // SIGKILL
  int port() const { return port_; }
  std::string Log() const { return process_.Log(); }

 private:
  std::string dir_;
  int port_ = 0;
  Child process_;
};

struct DeviceEntry {
  std::string name;
  sim::Family family;
  std::string model;       // empty: the family's default
  std::string extra_toml;  // more keys of its [[device]] table
};

class BridgeEnvironment {
 public:
  BridgeEnvironment();
  ~BridgeEnvironment();

  const std::string& dir() const { return dir_; }
  Broker& broker() { return broker_; }
  MqttClient& client() { return *client_; }
  sim::SimDevice& device(const std::string& name) { return *devices_.at(name); }

  // A simulated device and its entry in the bridge's configuration.
  void AddDevice(const DeviceEntry& entry);
  struct ConfigOptions {
    std::string id = "test";
    std::string top;           // keys before the first table
    std::string bridge_extra;  // more keys of [bridge]
    double stop_timeout = 5;
    int broker_port = 0;       // 0: the broker's
    std::string broker_tables;  // tables after [broker], e.g. [broker.tls]
    bool devices = true;        // the [[device]] tables
    std::vector<std::string> only;  // of those only these (empty: all)
    std::string more_tables;        // tables after the devices'
  };
  // The configuration file: [bridge] with the test's short pauses, [broker]
  // on the broker's port, the devices; gives its path.
  std::string WriteConfig(const std::string& file, const ConfigOptions& options);
  std::string WriteConfig() { return WriteConfig("bridge.toml", ConfigOptions{}); }
  // The [[device]] tables alone.
  std::string DeviceTables(const std::vector<std::string>& only = {}) const;
  // Starts kivara-bridge on the configuration file; false when it could not
  // be started.
  bool StartBridge(const std::string& config_path, Child* process = nullptr, const std::string& log_name = "bridge.log");
  Child& bridge() { return bridge_; }
  // A new client subscribed to everything (it also gets the retained
  // messages of that moment).
  bool ConnectClient();
  // Waits until every device's availability says online.
  bool WaitAllOnline(int timeout_ms);

  // Stops a device's server (connections are refused) and starts it again
  // on the same port, with a fresh state.
  void StopDevice(const std::string& name);
  void RestartDevice(const std::string& name);

  static std::string Topic(const std::string& device, const std::string& rest) {
    return std::string(kPrefix) + "/" + device + "/" + rest;
  }

 private:
  std::string dir_;
  Broker broker_;
  std::vector<DeviceEntry> entries_;
  std::map<std::string, std::unique_ptr<sim::SimDevice>> devices_;
  std::map<std::string, int> ports_;
  Child bridge_;
  std::unique_ptr<MqttClient> client_;
};

// The text of a device's requests since the mark (the log's size then),
// without the library's background polls: what the bridge's commands sent.
std::vector<std::string> CommandRequests(const sim::SimDevice& device, std::size_t mark);

}  // namespace tarn::bridge_test

#endif  // TARN_TESTS_BRIDGE_BRIDGE_ENVIRONMENT_H_
