// A running simulated device: a device model behind its own HTTP server.
// Serving from the end of construction until destruction, which stops the
// server and joins its threads. Between the two it can go away and come
// back (down, up, reboot) and misbehave in answering (AnswerFaults).
//
// Thread-safety: every member may be called from any thread.
#ifndef TARN_SIM_SIM_DEVICE_H_
#define TARN_SIM_SIM_DEVICE_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/answer_faults.h"
#include "sim/device_model.h"
#include "sim/http_server.h"

namespace tarn::sim {

// The connection parameters with which a client reaches the device.
struct ConnectionParams {
  int32_t device_type = 0;
  std::string http_url;  // the host
  int http_port = 0;
  std::string user_name;
  std::string password;
};

class SimDevice {
 public:
  // Cobalt recorders forward a port to the cameras of this many channels.
  static constexpr int kForwardedCameras = 4;

  // Whether the device takes connections.
  enum class Reach { kUp, kDown, kRebooting };

  // Port 0 picks a free port. Throws std::invalid_argument for a bad
  // configuration, std::runtime_error when the address cannot be bound
  // (its text says why, e.g. that the port is in use).
  // server_threads: the threads that answer the device's requests, on each
  // of its ports (0: the HTTP server's default, one less than the
  // processors and at least 8).
  explicit SimDevice(const DeviceConfig& config, const std::string& address = "127.0.0.1", int port = 0,
                     std::size_t server_threads = 0);
  // A device that serves nothing: the model and the controls only, for
  // trying commands out before devices run.
  static std::unique_ptr<SimDevice> Offline(const DeviceConfig& config);
  ~SimDevice();
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  int port() const { return server_.port(); }
  const std::string& address() const { return server_.address(); }
  ConnectionParams connection() const;

  DeviceModel& model() { return model_; }
  const DeviceModel& model() const { return model_; }

  // Every request received, in order of arrival.
  std::vector<ReceivedRequest> RequestLog() const { return server_.Log(); }
  void ClearRequestLog() { server_.ClearLog(); }
  // Keeps only the latest requests; for devices that run for long.
  void SetRequestLogLimit(std::size_t max_entries) { server_.SetLogLimit(max_entries); }
  uint64_t RequestCount() const { return server_.RequestCount(); }
  // Told of every request to the device's own port as it arrives (see
  // HttpServer::AddObserver).
  void AddRequestObserver(HttpServer::Observer observer) { server_.AddObserver(std::move(observer)); }

  // Down: connections to the device and its forwarded ports are refused
  // (the ports stay held); up: it serves again. A reboot goes down, drops
  // every session and comes up by itself after down_ms. Each ends a reboot
  // that is still waiting. False when the device cannot serve again.
  bool Down();
  bool Up();
  bool Reboot(int down_ms);
  Reach reach() const { return reach_.load(); }

  AnswerFaults& faults() { return faults_; }
  const AnswerFaults& faults() const { return faults_; }

 private:
  struct OfflineTag {};
  SimDevice(const DeviceConfig& config, OfflineTag);

  void Serve(int channel, const ReceivedRequest& request, httplib::Response& response);
  // Every port of the device on or off; with control_mu_ held.
  bool SetListening(bool on);
  // Ends a reboot's wait and joins its thread; with control_mu_ held.
  void CancelReboot();

  DeviceModel model_;  // outlives the servers, whose threads use it
  AnswerFaults faults_;
  HttpServer server_;
  std::vector<std::unique_ptr<HttpServer>> forwarded_;  // Cobalt: the cameras' forwarded ports
  const bool offline_ = false;

  std::mutex control_mu_;  // Down, Up and Reboot, one at a time
  std::atomic<Reach> reach_{Reach::kUp};
  std::mutex reboot_mu_;
  std::condition_variable reboot_cv_;
  bool reboot_waiting_ = false;  // guarded by reboot_mu_
  std::thread reboot_thread_;
};

}  // namespace tarn::sim

#endif  // TARN_SIM_SIM_DEVICE_H_
