#include "sim/sim_device.h"

#include <httplib.h>

#include <stdexcept>

namespace tarn::sim {

SimDevice::SimDevice(const DeviceConfig& config, const std::string& address, int port) : model_(config) {
  auto serve = [this](const ReceivedRequest& request, httplib::Response& response) {
    PageAnswer answer = model_.Handle(request);
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    response.set_content(answer.body, answer.content_type);
  };
  if (!server_.Start(serve, address, port)) {
    throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
  }
}

SimDevice::~SimDevice() { server_.Stop(); }

ConnectionParams SimDevice::connection() const {
  const DeviceIdentity& id = model_.identity();
  return ConnectionParams{static_cast<int32_t>(id.family), address(), port(), id.user, id.password};
}

}  // namespace tarn::sim
