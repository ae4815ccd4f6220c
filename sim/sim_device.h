// A running simulated device: a device model behind its own HTTP server.
// Serving from the end of construction until destruction, which stops the
// server and joins its threads.
#ifndef TARN_SIM_SIM_DEVICE_H_
#define TARN_SIM_SIM_DEVICE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

  // Port 0 picks a free port. Throws std::invalid_argument for a bad
  // configuration, std::runtime_error when the address cannot be bound.
  explicit SimDevice(const DeviceConfig& config, const std::string& address = "127.0.0.1", int port = 0);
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

 private:
  DeviceModel model_;  // outlives the servers, whose threads use it
  HttpServer server_;
  std::vector<std::unique_ptr<HttpServer>> forwarded_;  // Cobalt: the cameras' forwarded ports
};

}  // namespace tarn::sim

#endif  // TARN_SIM_SIM_DEVICE_H_
