/*
 * Sets up what a bridge test needs on the loopback address: a mosquitto broker, simulated devices,
 * the bridge as a child process and an MQTT client that watches it. The broker has to run and the
 * devices have to be added before the config is written, since its text takes their ports; the
 * bridge starts from that config. Config files and logs share one temporary directory, which is
 * removed after a passing test and kept, with the logs printed, after a failed one.
 * CommandRequests cuts a device's request log down to the requests that are neither polls nor
 * logins.
 */
#include "bridge_environment.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

namespace tarn::bridge_test {
namespace {

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
}

const char* FamilyKey(sim::Family f) { return sim::FamilyName(f); }

// The library's background polls and the login, which the commands' checks
// leave out.
bool IsPollOrLogin(const std::string& path) {
  // The whole path must match, without the query. A further path that the library polls has to be
  // added here, or tests that expect one request for a command would count it.
  for (const char* p : {"/cgi-bin/status.cgi", "/cgi-bin/hdrinfo.cgi", "/cgi-bin/getinfo.cgi", "/cgi-bin/netinfo.cgi", "/cgi-bin/getinfo",
                        "/cgi-bin/start.cgi", "/cgi-bin/ulogin.cgi", "/cgi-bin/settimeout.cgi"}) {
    if (path == p) return true;
  }
  return false;
}

}  // namespace

// With port 0 each attempt takes a new free port, because another process can grab one between
// FreePort and the moment the broker listens. The broker counts as ready once it accepts a
// connection; that is tried up to 500 times, 10 ms apart, so for about 5 s, and given up early if
// the process ends.
bool Broker::Start(int port, const std::string& extra_config) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = port != 0 ? port : FreePort();
    const std::string conf = dir_ + "/mosquitto.conf";
    // Started as root, the broker would switch to its own user, and a change
    // of user clears the signal that ends it with the test (PR_SET_PDEATHSIG):
    // a test that crashed left its broker running. As root it stays root.
    const std::string user = geteuid() == 0 ? "user root\n" : "";
    WriteFile(conf, "listener " + std::to_string(port_) + " 127.0.0.1\nallow_anonymous true\npersistence false\n" + user +
                        extra_config);
    if (!process_.Start({MOSQUITTO_PATH, "-c", conf}, dir_ + "/mosquitto.log")) return false;
    for (int i = 0; i < 500; ++i) {
      if (!process_.running()) break;
      if (Accepts(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    process_.Kill();
    if (port != 0) return false;  // a given port is not changed
  }
  return false;
}

void Broker::Stop() {
  process_.Signal(SIGTERM);
  if (process_.Wait(5000) == -2) process_.Kill();
}

void Broker::Kill() { process_.Kill(); }

static std::string MakeTestDir() {
  std::string base = testing::TempDir() + "kivara-bridge-XXXXXX";
  // mkdtemp writes the chosen letters over the X's in base itself, so base then names the new
  // directory.
  return mkdtemp(base.data()) != nullptr ? base : testing::TempDir();
}

// The broker is given dir_, so dir_ has to be initialised before it.
BridgeEnvironment::BridgeEnvironment() : dir_(MakeTestDir()), broker_(dir_) {}

BridgeEnvironment::~BridgeEnvironment() {
  const bool failed = testing::Test::HasFailure();
  // The client and the bridge go first, then the broker and the devices they talk to.
  client_.reset();
  bridge_.Kill();
  broker_.Kill();
  devices_.clear();
  if (failed) {
    std::cerr << "---- kivara-bridge log (" << dir_ << ")\n" << bridge_.Log() << "---- mosquitto log\n"
              << broker_.Log() << "----\n";
  } else {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

void BridgeEnvironment::AddDevice(const DeviceEntry& entry) {
  sim::DeviceConfig config;
  config.family = entry.family;
  config.model_text = entry.model;
  // Devices of one family get MAC addresses of their own.
  config.mac = "02:00:5E:30:" + std::to_string(10 + entries_.size()) + ":01";
  // On a port outside the ephemeral range, so that a restart gets it back.
  for (int attempt = 0; attempt < 20 && !devices_[entry.name]; ++attempt) {
    try {
      devices_[entry.name] = std::make_unique<sim::SimDevice>(config, "127.0.0.1", FreePort());
    } catch (const std::runtime_error&) {
      // Taken in the meantime: another one.
    }
  }
  // Kept apart from the device object, which StopDevice destroys, because RestartDevice and the
  // config text still need the port.
  ports_[entry.name] = devices_[entry.name]->port();
  entries_.push_back(entry);
}

// The name stays in the map with a null pointer; at() throws for a name that was never added.
void BridgeEnvironment::StopDevice(const std::string& name) { devices_.at(name).reset(); }

void BridgeEnvironment::RestartDevice(const std::string& name) {
  for (const DeviceEntry& entry : entries_) {
    if (entry.name != name) continue;
    sim::DeviceConfig config;
    config.family = entry.family;
    config.model_text = entry.model;
    // The old device must give up its port before a new one can bind to it, and the port has to
    // stay the same because the bridge's config names it.
    devices_[name].reset();
    // The port was just given up; a moment's retry covers a slow close.
    for (int i = 0; i < 100 && !devices_[name]; ++i) {
      try {
        devices_[name] = std::make_unique<sim::SimDevice>(config, "127.0.0.1", ports_[name]);
      } catch (const std::runtime_error&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
}

std::string BridgeEnvironment::DeviceTables(const std::vector<std::string>& only) const {
  std::string toml;
  for (const DeviceEntry& entry : entries_) {
    // An empty list selects all devices.
    if (!only.empty() && std::find(only.begin(), only.end(), entry.name) == only.end()) continue;
    toml += "\n[[device]]\nname = \"" + entry.name + "\"\nfamily = \"" + FamilyKey(entry.family) +
            "\"\nhost = \"127.0.0.1\"\nport = " + std::to_string(ports_.at(entry.name)) + "\n" + entry.extra_toml + "\n";
  }
  return toml;
}

std::string BridgeEnvironment::WriteConfig(const std::string& file, const ConfigOptions& o) {
  // Port 0 means the port of this environment's own broker, which must have been started by then.
  const int port = o.broker_port != 0 ? o.broker_port : broker_.port();
  // The order of the pieces matters, as a TOML key belongs to the last table header above it:
  // o.top has to come before [bridge], and o.bridge_extra before [broker]. The short relogin and
  // reconnect times keep waits after a lost connection brief.
  std::string toml = o.top + "\n[bridge]\nid = \"" + o.id +
                     "\"\nrelogin_min = 0.2\nrelogin_max = 1\nstop_timeout = " + std::to_string(o.stop_timeout) +
                     "\nlog_level = \"debug\"\n" +
                     o.bridge_extra + "\n[broker]\nhost = \"127.0.0.1\"\nport = " + std::to_string(port) +
                     "\nreconnect_min = 0.2\nreconnect_max = 0.5\nkeepalive = 5\n" + o.broker_tables +
                     "\n[device_defaults]\nuser = \"admin\"\npassword_env = \"KIVARA_TEST_PASSWORD\"\ntimeout = 2\n"
                     "retries = 0\n";
  if (o.devices) toml += DeviceTables(o.only);
  toml += o.more_tables;
  const std::string path = dir_ + "/" + file;
  WriteFile(path, toml);
  return path;
}

bool BridgeEnvironment::StartBridge(const std::string& config_path, Child* process, const std::string& log_name) {
  Child& child = process != nullptr ? *process : bridge_;
  // Sets the variable that password_env in the written config names.
  return child.Start({KIVARA_BRIDGE_PATH, "--config", config_path}, dir_ + "/" + log_name,
                     {"KIVARA_TEST_PASSWORD=admin"});
}

bool BridgeEnvironment::ConnectClient() {
  client_ = std::make_unique<MqttClient>();
  return client_->Connect(broker_.port());
}

bool BridgeEnvironment::WaitAllOnline(int timeout_ms) {
  for (const DeviceEntry& entry : entries_) {
    // The time limit counts anew for each device, so five devices with 10000 ms can take up to
    // about 50 s.
    const auto online = client_->WaitFor(
        Topic(entry.name, "availability"),
        [](const std::string& p) { return Member(p, "state") == "\"online\""; }, timeout_ms);
    if (!online) return false;
  }
  return true;
}

std::vector<std::string> CommandRequests(const sim::SimDevice& device, std::size_t mark) {
  std::vector<std::string> requests;
  const std::vector<sim::ReceivedRequest> log = device.RequestLog();
  for (std::size_t i = mark; i < log.size(); ++i) {
    if (!IsPollOrLogin(log[i].path)) requests.push_back(log[i].target);
  }
  return requests;
}

}  // namespace tarn::bridge_test
