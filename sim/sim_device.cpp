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

SimDevice::SimDevice(const DeviceConfig& config, const std::string& address, int port, std::size_t server_threads)
    : model_(config) {
  auto serve = [this](const ReceivedRequest& request, httplib::Response& response) { Serve(0, request, response); };
  if (!server_.Start(serve, address, port, server_threads)) throw std::runtime_error(server_.error());
  // A Cobalt recorder forwards a port of its own to the cameras of its first
  // channels, each on an ephemeral port of the same address.
  if (model_.identity().family == Family::kCobalt) {
    const int channels = std::min(model_.identity().channel_count, kForwardedCameras);
    for (int ch = 1; ch <= channels; ++ch) {
      auto server = std::make_unique<HttpServer>();
      auto forwarded = [this, ch](const ReceivedRequest& request, httplib::Response& response) {
        Serve(ch, request, response);
      };
      if (!server->Start(forwarded, address, 0, server_threads)) throw std::runtime_error(server->error());
      model_.SetForwardedPort(ch, server->port());
      forwarded_.push_back(std::move(server));
    }
  }
}

SimDevice::SimDevice(const DeviceConfig& config, OfflineTag) : model_(config), offline_(true) {}

std::unique_ptr<SimDevice> SimDevice::Offline(const DeviceConfig& config) {
  return std::unique_ptr<SimDevice>(new SimDevice(config, OfflineTag{}));
}

SimDevice::~SimDevice() {
  {
    std::lock_guard<std::mutex> lock(control_mu_);
    CancelReboot();
  }
  // Requests held by a stall or a slow answer must not hold up the stop.
  faults_.SetBypass(true);
  for (auto& server : forwarded_) server->Stop();
  server_.Stop();
}

void SimDevice::Serve(int channel, const ReceivedRequest& request, httplib::Response& response) {
  // The arrival is known to the millisecond below it; counting from the one
  // above, an answer is never earlier than promised.
  const AnswerFaults::Clock::time_point arrived{std::chrono::milliseconds(request.received_ms + 1)};
  if (const int status = faults_.BeforeAnswer(arrived, request.path); status != 0) {
    Send(StatusAnswer(status, "HTTP " + std::to_string(status)), response);
    return;
  }
  Send(channel == 0 ? model_.Handle(request) : model_.HandleForwarded(channel, request), response);
}

ConnectionParams SimDevice::connection() const {
  const DeviceIdentity& id = model_.identity();
  return ConnectionParams{static_cast<int32_t>(id.family), address(), port(), id.user, id.password};
}

bool SimDevice::SetListening(bool on) {
  if (offline_) return true;
  if (!on) faults_.SetBypass(true);  // the stop waits for the requests being answered
  bool ok = server_.SetListening(on);
  for (auto& server : forwarded_) ok = server->SetListening(on) && ok;
  faults_.SetBypass(false);
  return ok;
}

void SimDevice::CancelReboot() {
  {
    std::lock_guard<std::mutex> lock(reboot_mu_);
    reboot_waiting_ = false;
  }
  reboot_cv_.notify_all();
  if (reboot_thread_.joinable()) reboot_thread_.join();
}

bool SimDevice::Down() {
  std::lock_guard<std::mutex> lock(control_mu_);
  CancelReboot();
  reach_ = Reach::kDown;
  return SetListening(false);
}

bool SimDevice::Up() {
  std::lock_guard<std::mutex> lock(control_mu_);
  CancelReboot();
  if (!SetListening(true)) return false;
  reach_ = Reach::kUp;
  return true;
}

bool SimDevice::Reboot(int down_ms) {
  std::lock_guard<std::mutex> lock(control_mu_);
  CancelReboot();
  reach_ = Reach::kRebooting;
  SetListening(false);
  model_.ExpireSessions();
  if (offline_) return true;
  {
    std::lock_guard<std::mutex> wait(reboot_mu_);
    reboot_waiting_ = true;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, down_ms));
  // Coming up is this thread's last act; whoever ends the wait joins it
  // before touching the servers.
  reboot_thread_ = std::thread([this, until] {
    std::unique_lock<std::mutex> wait(reboot_mu_);
    if (!reboot_cv_.wait_until(wait, until, [this] { return !reboot_waiting_; })) {
      reboot_waiting_ = false;
      wait.unlock();
      reach_ = Reach::kUp;  // up as soon as it serves
      if (!SetListening(true)) reach_ = Reach::kDown;
    }
  });
  return true;
}

}  // namespace tarn::sim
