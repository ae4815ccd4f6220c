#include "identity/health_check.h"

#include "core/device_request.h"
#include "identity/status_text.h"
#include "platform/debug_trace.h"

namespace tarn {
namespace {
constexpr const char* kStatusUrl = "/cgi-bin/status.cgi?UID=%s&HTML=sdk_status.html&TEMP=%ld";
constexpr Fn kFn = Fn::kHealthCheck;
}  // namespace

long HealthCheck::Control(long mode) {
  if (busy_.load()) return core_.Fail(Lead::k2, Stage::k1, kFn, 611);
  if (mode != 0 && mode != 1) return core_.Fail(Lead::k2, Stage::k1, kFn, ArgDetail(1));
  busy_.store(true);
  if (mode == 0) {
    Stop();
    busy_.store(false);
    return 0;
  }
  if (running_.load()) {
    busy_.store(false);
    return core_.Fail(Lead::k2, Stage::k1, kFn, 602);
  }
  thread_.Join();  // a thread that ended by itself
  // The stop event is ready before the thread starts, so that a stop right
  // after the start is never lost.
  stop_.Reset();
  ended_.Reset();
  running_.store(true);
  if (!thread_.Start([this] { Run(); })) {
    running_.store(false);
    busy_.store(false);
    return core_.Fail(Lead::k1, Stage::k1, kFn, 902);
  }
  busy_.store(false);
  return 0;
}

void HealthCheck::Stop() {
  stop_.Set();
  // The cancel is repeated until the thread ends, so that a poll that was
  // just starting when the stop came is reached too.
  while (thread_.Joinable() && !ended_.IsSet()) {
    {
      std::lock_guard<std::mutex> lock(channel_mu_);
      if (channel_ != nullptr) channel_->Cancel(1);
    }
    ended_.Wait(100);
  }
  thread_.Join();
}

void HealthCheck::Run() {
  Trace("HealthCheckThread_START");
  try {
    Watch();
  } catch (...) {
    // Nothing escapes the thread; it ends as after a failed start.
    core_.Notify(Lead::k1, Stage::k2, kFn, 999);
  }
  running_.store(false);
  ended_.Set();
  Trace("HealthCheckThread_END\n");
}

void HealthCheck::Watch() {
  const ConnectionParams params = core_.Params();
  // The URL is formatted once: every poll sends the same TEMP value.
  const std::string url = Format(kStatusUrl, core_.Uid().c_str(), TempValue());
  HttpChannel channel;
  {
    std::lock_guard<std::mutex> lock(channel_mu_);
    channel_ = &channel;
  }
  struct Withdraw {
    HealthCheck* self;
    ~Withdraw() {
      std::lock_guard<std::mutex> lock(self->channel_mu_);
      self->channel_ = nullptr;
    }
  } withdraw{this};
  channel.SetPath(url.c_str());
  if (uint32_t detail = OpenChannel(channel, params, 1, 1); detail != 0) {
    core_.Notify(Lead::k2, Stage::k1, kFn, detail);
    return;
  }
  while (!stop_.Wait(kPollIntervalMs)) Poll(channel);
}

void HealthCheck::Poll(HttpChannel& channel) {
  if (stop_.IsSet()) return;  // the stop came as the wait ended
  if (uint32_t detail = channel.Run(); detail != 0) {
    // A poll that the stop cancelled is no failure of the device.
    if (!stop_.IsSet()) core_.Notify(Lead::k2, Stage::k1, kFn, detail);
    return;
  }
  const std::string body = channel.BodyText();
  const StatusText status = ParseStatusText(body.data(), body.size());
  if (status.has_system_control_address) core_.SetSystemControlAddress(status.system_control_address);
  if (status.detail != 0) {
    core_.Notify(
        ErrorCodeFromDigits(status.stage.leading, status.stage.stage, kFn, static_cast<uint32_t>(status.detail)));
  }
}

}  // namespace tarn
