#include "sim/sim_device.h"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>

namespace tarn::sim {

namespace {

void Send(const PageAnswer& answer, httplib::Response& response) {
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.set_header(name, value);
  response.set_content(answer.body, answer.content_type);
}

}  // namespace

SimDevice::SimDevice(const DeviceConfig& config, const std::string& address, int port) : model_(config) {
  auto serve = [this](const ReceivedRequest& request, httplib::Response& response) {
    Send(model_.Handle(request), response);
  };
  if (!server_.Start(serve, address, port)) {
    throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
  }
  // A Cobalt recorder forwards a port of its own to the cameras of its first
  // channels, each on an ephemeral port of the same address.
  if (model_.identity().family == Family::kCobalt) {
    const int channels = std::min(model_.identity().channel_count, kForwardedCameras);
    for (int ch = 1; ch <= channels; ++ch) {
      auto server = std::make_unique<HttpServer>();
      auto forwarded = [this, ch](const ReceivedRequest& request, httplib::Response& response) {
        Send(model_.HandleForwarded(ch, request), response);
      };
      if (!server->Start(forwarded, address, 0)) throw std::runtime_error("cannot listen on " + address);
      model_.SetForwardedPort(ch, server->port());
      forwarded_.push_back(std::move(server));
    }
  }
}

SimDevice::~SimDevice() {
  for (auto& server : forwarded_) server->Stop();
  server_.Stop();
}

ConnectionParams SimDevice::connection() const {
  const DeviceIdentity& id = model_.identity();
  return ConnectionParams{static_cast<int32_t>(id.family), address(), port(), id.user, id.password};
}

}  // namespace tarn::sim
