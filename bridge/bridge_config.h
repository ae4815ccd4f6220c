// The bridge's configuration: a TOML file (a commented example is
// bridge/kivara-bridge.toml) with the bridge's own settings, the broker and
// the devices, optionally with the device list in a file of its own that
// several bridges share, each serving its share of it.
#ifndef TARN_BRIDGE_BRIDGE_CONFIG_H_
#define TARN_BRIDGE_BRIDGE_CONFIG_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/log.h"
#include "bridge/secret.h"

namespace tarn::bridge {

struct TlsConfig {
  std::string ca_file;
  std::string ca_path;
  std::string cert_file;
  std::string key_file;
  bool insecure = false;  // no check of the broker's name against its certificate
  bool enabled() const { return !ca_file.empty() || !ca_path.empty(); }
  bool operator==(const TlsConfig&) const = default;
};

struct BrokerConfig {
  std::string host = "127.0.0.1";
  long port = 1883;
  std::string client_id;  // default "kivara-bridge-<bridge id>"
  std::string user;
  SecretSource password;
  int qos = 1;
  std::string topic_prefix = "kivara";
  std::string discovery_prefix = "homeassistant";  // empty: no discovery messages
  long keepalive_s = 30;
  double reconnect_min_s = 1;
  double reconnect_max_s = 60;
  TlsConfig tls;
  bool operator==(const BrokerConfig&) const = default;
};

struct DeviceConfig {
  std::string name;
  long family = 0;  // KivaraNetworkParam::DeviceType
  std::string host;
  long port = 80;
  std::string user = "admin";
  SecretSource password;
  long timeout_s = 5;
  long retries = 1;
  long retry_time_s = 1;
  bool health_check = false;
  std::vector<long> channels;  // the channels to publish; empty: all of the device's
  std::vector<long> presets;   // a recall button for each, on each published channel
  bool operator==(const DeviceConfig&) const = default;
};

struct BridgeSettings {
  std::string id = "main";
  int workers = 8;
  LogLevel log_level = LogLevel::kInfo;
  long share_index = 1;
  long share_count = 1;
  double relogin_min_s = 1;
  double relogin_max_s = 30;
  double stop_timeout_s = 15;
  long queued_commands = 16;  // per device; a further command is refused
  bool operator==(const BridgeSettings&) const = default;
};

struct BridgeConfig {
  BridgeSettings bridge;
  BrokerConfig broker;
  std::vector<DeviceConfig> devices;  // this bridge's share only
  std::size_t devices_listed = 0;     // in every share
};

// A configuration that cannot be used; the text names the file, the line
// and column where known, and what is wrong.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the file at path (and the devices file it names, relative to its
// folder). Throws ConfigError.
BridgeConfig LoadConfig(const std::string& path);
// The same from text; base_dir resolves a relative devices file.
BridgeConfig ParseConfig(std::string_view text, const std::string& source_name, const std::string& base_dir);

// The share of the device list (1 to count) that a device name falls into:
// the same on every machine and in every release.
long ShareOf(std::string_view device_name, long share_count);

// Device families by name (brisk, cobalt, camera, encoder, flint) and back.
bool ParseFamily(std::string_view name, long* family);
const char* FamilyName(long family);
// Brisk, Cobalt and Flint.
bool IsRecorderFamily(long family);

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_BRIDGE_CONFIG_H_
