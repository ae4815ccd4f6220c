// The daemon: reads the configuration, keeps the broker link and one
// DeviceWorker per device of its share, routes command messages to them,
// reloads the device list on SIGHUP and stops cleanly on SIGTERM or SIGINT.
#ifndef TARN_BRIDGE_BRIDGE_H_
#define TARN_BRIDGE_BRIDGE_H_

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge_config.h"
#include "bridge/broker_link.h"
#include "bridge/device_worker.h"
#include "bridge/outbox.h"
#include "bridge/topic_names.h"
#include "bridge/work_pool.h"

namespace tarn::bridge {

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // could not run (a system call failed)
inline constexpr int kExitConfig = 2;   // the command line or the configuration is wrong

class Bridge {
 public:
  Bridge(std::string config_path, BridgeConfig config);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Serves until SIGTERM or SIGINT arrives on signal_fd (a signalfd for
  // those and SIGHUP, blocked in every thread); returns the exit status.
  int Run(int signal_fd);

 private:
  void OnMessage(const std::string& topic, std::string_view payload);
  void Reload();
  void StartDevice(const DeviceConfig& config, std::set<std::string> inherited);
  bool ReadDevicePassword(const DeviceConfig& config, Secret* password);
  void Shutdown();

  const std::string config_path_;
  BridgeConfig config_;
  TopicNames topics_;
  Outbox outbox_;
  WorkPool pool_;
  DeviceContext context_;
  std::unique_ptr<BrokerLink> link_;

  std::mutex devices_mu_;
  std::map<std::string, std::shared_ptr<DeviceWorker>> devices_;
  bool stopping_ = false;
};

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_BRIDGE_H_
