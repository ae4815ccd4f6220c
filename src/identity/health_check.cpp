#include "identity/health_check.h"

#include <mutex>

#include "core/device_request.h"
#include "core/serial_executor.h"
#include "identity/status_text.h"
#include "platform/clock.h"
#include "platform/debug_trace.h"
#include "transport/loop_request.h"

namespace tarn {
namespace {
constexpr const char* kStatusUrl = "/cgi-bin/status.cgi?UID=%s&HTML=sdk_status.html&TEMP=%ld";
constexpr Fn kFn = Fn::kHealthCheck;
}  // namespace

// One run of the health check. Loop thread: the timer, the request and the
// parse, each step under the step lock, so that a stop made on another
// thread knows that no step is running and whether a request is in flight;
// executor: the error reports, after which the next wait begins.
struct HealthCheck::Run : std::enable_shared_from_this<Run> {
  Run(SessionCore& core, EventLoop& loop)
      : core(core), loop(loop), executor(&core.Owner()), timer([this] { Locked(&Run::Poll); }), request(loop) {}

  // A step that begins with a timer, a posted task or an exchange's end.
  void Locked(void (Run::*step)()) {
    std::lock_guard<std::mutex> lock(step_mu);
    (this->*step)();
  }

  // Loop thread.
  void Begin() {
    if (stopped.load()) return;
    // A channel that cannot be opened ends the run, as at its start.
    if (uint32_t detail = LoopRequest::CheckSettings(settings); detail != 0) {
      ended.store(true);
      Report(ErrorCodeOf(Lead::k2, Stage::k1, kFn, detail), false);
      return;
    }
    Wait();
  }
  void Wait() {
    if (!stopped.load()) loop.Schedule(&timer, MonotonicMs() + kPollIntervalMs);
  }
  void Poll() {
    if (stopped.load()) return;
    // The exchange's end is a step of its own (never called from Start).
    auto done = [this](uint32_t d) {
      std::lock_guard<std::mutex> lock(step_mu);
      Polled(d);
    };
    polling = true;
    const uint32_t detail = request.Start(settings, url, std::move(done));
    if (detail != 0) Polled(detail);
  }
  void Polled(uint32_t detail) {
    polling = false;
    if (stopped.load()) return;
    if (detail != 0) {
      Report(ErrorCodeOf(Lead::k2, Stage::k1, kFn, detail), true);
      return;
    }
    const std::string& body = request.body();
    const StatusText status = ParseStatusText(body.data(), body.size());
    if (status.has_system_control_address) core.SetSystemControlAddress(status.system_control_address);
    if (status.detail != 0) {
      Report(ErrorCodeFromDigits(status.stage.leading, status.stage.stage, kFn, static_cast<uint32_t>(status.detail)),
             true);
      return;
    }
    Wait();
  }
  // The error goes to the error listener on the executor; the next wait
  // begins once it has been reported (when then is true).
  void Report(int32_t code, bool then_wait) {
    std::shared_ptr<Run> self = shared_from_this();
    const bool posted = executor.Post([self, code, then_wait] {
      // A poll that the stop cancelled is no failure of the device.
      if (self->stopped.load()) return;
      self->core.Notify(code);
      if (then_wait) self->loop.Post([self] { self->Locked(&Run::Wait); });
    });
    if (!posted && then_wait) Wait();
  }
  void StopOnLoop() {
    loop.Cancel(&timer);
    request.Cancel();
  }

  SessionCore& core;
  EventLoop& loop;
  SerialExecutor executor;
  LoopTimer timer;
  LoopRequest request;
  ExchangeSettings settings;
  std::string url;
  std::atomic<bool> stopped{false};
  std::atomic<bool> ended{false};  // the run ended by itself
  // Held through every step on the loop; a stop sets stopped under it.
  std::mutex step_mu;
  bool polling = false;  // under step_mu: a poll's request is in flight (or pausing to retry)
};

long HealthCheck::Control(long mode) {
  // One Control at a time: the check that no run is going on and the start
  // of the new one must not interleave with another call's (two logins at
  // once), which would drop a started run while its timer still waits on
  // the loop.
  bool idle = false;
  if (!busy_.compare_exchange_strong(idle, true)) return core_.Fail(Lead::k2, Stage::k1, kFn, 611);
  if (mode != 0 && mode != 1) {
    busy_.store(false);
    return core_.Fail(Lead::k2, Stage::k1, kFn, ArgDetail(1));
  }
  if (mode == 0) {
    Stop();
    busy_.store(false);
    return 0;
  }
  if (Running()) {
    busy_.store(false);
    return core_.Fail(Lead::k2, Stage::k1, kFn, 602);
  }
  std::shared_ptr<Run> run;
  if (loop_ != nullptr) run = std::make_shared<Run>(core_, *loop_);
  if (run) {
    // Retries of their own: one, after one second. The URL is formatted
    // once: every poll sends the same TEMP value.
    run->settings = ExchangeSettingsOf(core_.Params(), 1, 1);
    run->url = Format(kStatusUrl, core_.Uid().c_str(), TempValue());
  }
  if (!run || !loop_->Post([run] { run->Locked(&Run::Begin); })) {
    busy_.store(false);
    return core_.Fail(Lead::k1, Stage::k1, kFn, 902);
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    run_ = std::move(run);
  }
  Trace("HealthCheckThread_START");
  busy_.store(false);
  return 0;
}

void HealthCheck::Stop() {
  std::shared_ptr<Run> run;
  {
    std::lock_guard<std::mutex> lock(mu_);
    run = run_;
  }
  if (!run) return;
  bool first = false;
  bool polling = false;
  {
    // No step is running once the lock is had, and every later step sees
    // the mark and does nothing: the run no longer touches the session.
    std::lock_guard<std::mutex> lock(run->step_mu);
    first = !run->stopped.exchange(true);
    polling = run->polling;
  }
  // A poll in flight is cancelled on the loop before this returns, so that
  // nothing of it is sent afterwards; between polls the loop drops the
  // timer in its own time (the task keeps the run). Then every stop waits
  // (but from the run's own report) for its report in progress to end.
  auto stop_on_loop = [run] { run->StopOnLoop(); };
  if (polling || !run->loop.Post(stop_on_loop)) run->loop.RunSync(stop_on_loop);
  run->executor.Stop();
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (run_ == run) run_.reset();
  }
  if (first) Trace("HealthCheckThread_END\n");
}

bool HealthCheck::Running() const {
  std::lock_guard<std::mutex> lock(mu_);
  return run_ && !run_->stopped.load() && !run_->ended.load();
}

}  // namespace tarn
