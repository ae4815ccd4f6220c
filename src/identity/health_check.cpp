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
  if (thread_.Running()) {
    busy_.store(false);
    return core_.Fail(Lead::k2, Stage::k1, kFn, 602);
  }
  if (!thread_.Start([this](SessionThread::Run& run) { Run(run); }, core_.KeepAlive())) {
    busy_.store(false);
    return core_.Fail(Lead::k1, Stage::k1, kFn, 902);
  }
  busy_.store(false);
  return 0;
}

void HealthCheck::Stop() { thread_.Stop(); }

void HealthCheck::Run(SessionThread::Run& run) {
  Trace("HealthCheckThread_START");
  try {
    Watch(run);
  } catch (...) {
    // Nothing escapes the thread; it ends as after a failed start.
    core_.Notify(Lead::k1, Stage::k2, kFn, 999);
  }
  Trace("HealthCheckThread_END\n");
}

void HealthCheck::Watch(SessionThread::Run& run) {
  const ConnectionParams params = core_.Params();
  // The URL is formatted once: every poll sends the same TEMP value.
  const std::string url = Format(kStatusUrl, core_.Uid().c_str(), TempValue());
  HttpChannel channel;
  if (!run.requests.Publish(&channel)) return;  // stopped before it began
  struct Withdraw {
    CancelSlot& slot;
    ~Withdraw() { slot.Withdraw(); }
  } withdraw{run.requests};
  channel.SetPath(url.c_str());
  if (uint32_t detail = OpenChannel(channel, params, 1, 1); detail != 0) {
    core_.Notify(Lead::k2, Stage::k1, kFn, detail);
    return;
  }
  while (!run.WaitStop(kPollIntervalMs)) Poll(run, channel);
}

void HealthCheck::Poll(SessionThread::Run& run, HttpChannel& channel) {
  if (run.Stopped()) return;  // the stop came as the wait ended
  if (uint32_t detail = channel.Run(); detail != 0) {
    // A poll that the stop cancelled is no failure of the device.
    if (!run.Stopped()) core_.Notify(Lead::k2, Stage::k1, kFn, detail);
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
