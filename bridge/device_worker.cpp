#include "bridge/device_worker.h"

#include <algorithm>

#include "bridge/device_facts.h"
#include "bridge/discovery.h"
#include "bridge/log.h"

namespace tarn::bridge {
namespace {

namespace fn = kivara::error_function_id;

// The device whose library call runs on this thread, so that the error
// listener can tell the errors of the bridge's own calls (which their
// results carry) from those of the library's background threads.
thread_local const DeviceWorker* t_calling = nullptr;

class CallScope {
 public:
  explicit CallScope(const DeviceWorker* worker) : previous_(t_calling) { t_calling = worker; }
  ~CallScope() { t_calling = previous_; }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  const DeviceWorker* previous_;
};

// A session that lasted this long resets the pause before a new login.
constexpr auto kSessionThatCounts = std::chrono::seconds(60);
// Error events of one device per second at most; the rest is only logged.
constexpr int kErrorEventsPerSecond = 5;

// The same device as far as its entities go (its cameras may change).
bool SameIdentity(const DeviceFacts& a, const DeviceFacts& b) {
  return a.mac == b.mac && a.version == b.version && a.model_name == b.model_name && a.model_class == b.model_class &&
         a.channel_count == b.channel_count;
}

bool InRange(long channel) { return channel >= 1 && channel <= kivara::kMaxChannels; }

// Errors of the background threads that mean the session is gone.
bool MeansSessionLost(long code) {
  const long function = kivara::error_function(code);
  const long detail = kivara::error_detail(code);
  const long category = kivara::error_category(code);
  // A failed status poll stops every notification until the next login.
  if (function == fn::kStatusListener || function == fn::kGetAlarmStatus) return true;
  // The health check found the session ended, or the device unreachable.
  if (function == fn::kHealthCheck) return detail == kivara::error::kSessionEnded || category == 7;
  // The status thread's camera query: the only poll of a camera or encoder.
  if (function == fn::kGetConnectedCamInfo) {
    return category == 7 || detail == kivara::error::kEmptyAnswer || detail == kivara::error::kException;
  }
  return false;
}

}  // namespace

std::string ResultPayload(const Json& id, std::string_view device, std::string_view command, long code,
                          std::string_view message) {
  Json j = Json::object();
  j["id"] = id;
  j["device"] = JsonText(device);
  j["command"] = JsonText(command);
  j["ok"] = code == result_code::kOk;
  j["code"] = code;
  j["message"] = JsonText(message);
  return Dump(j);
}

DeviceWorker::DeviceWorker(DeviceConfig config, Secret password, const DeviceContext& context)
    : config_(std::move(config)),
      password_(std::move(password)),
      context_(context),
      relogin_delay_(context.relogin_min) {}

DeviceWorker::~DeviceWorker() = default;

void DeviceWorker::Post(std::function<void(DeviceWorker&)> work) {
  context_.pool.Post(queue_, [self = shared_from_this(), work = std::move(work)] { work(*self); });
}

uint64_t DeviceWorker::PostAfter(Clock::duration delay, std::function<void(DeviceWorker&)> work) {
  return context_.pool.PostAfter(queue_, delay, [self = shared_from_this(), work = std::move(work)] { work(*self); });
}

void DeviceWorker::Start() {
  {
    std::lock_guard<std::mutex> lock(device_mu_);
    device_ = std::make_unique<CKivara>();
    device_->SetOnErrorListener(this);
    device_->SetOnAlarmStatusListener(this);
    device_->SetOnRecCtrlStatusListener(this);
    device_->SetOnDeviceStatusListener(this);
    device_->SetOnOperationStatusListener(this);
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    RetainLocked(context_.topics.Availability(config_.name), AvailabilityPayload(false, "not logged in yet"));
  }
  Post([](DeviceWorker& w) { w.LoginTask(); });
}

long DeviceWorker::LastError(std::string* text) {
  long code = 0;
  char buffer[512] = {};
  device_->GetLastError(&code, buffer, sizeof buffer);
  *text = FieldText(buffer, sizeof buffer);
  return code;
}

// ---------------------------------------------------------------------------
// Publishing, with mu_ held.

void DeviceWorker::RetainLocked(const std::string& topic, std::string payload) {
  retained_.insert(topic);
  context_.outbox.Retain(topic, std::move(payload));
}

bool DeviceWorker::Publishes(const std::vector<long>& channels, long channel) const {
  return published_ && std::find(channels.begin(), channels.end(), channel) != channels.end();
}

void DeviceWorker::PublishAlarmLocked() {
  if (!published_ || !plan_.recorder || !alarm_.known) return;
  const std::string& d = config_.name;
  RetainLocked(context_.topics.Alarm(d),
               AlarmPayload(alarm_.indication, alarm_.source, alarm_.message, alarm_.device_time));
  // The alarm's source is the input (channel) that raised it.
  const bool active = alarm_.indication == kivara::alarm_indication::kAlarm;
  for (long input : plan_.channels) {
    RetainLocked(context_.topics.AlarmInput(d, input), ActivePayload(active && alarm_.source == input));
  }
}

void DeviceWorker::PublishRecordingLocked(long channel) {
  if (!plan_.recorder || !Publishes(plan_.channels, channel) || !recording_[channel].known) return;
  RetainLocked(context_.topics.Recording(config_.name, channel), RecordingPayload(recording_[channel].value));
  std::vector<long> on;
  bool all_known = true;
  for (long ch : plan_.channels) {
    if (!recording_[ch].known) all_known = false;
    if (recording_[ch].known && recording_[ch].value == kivara::recording::kRecording) on.push_back(ch);
  }
  if (all_known || !on.empty()) {
    RetainLocked(context_.topics.Recording(config_.name, kivara::recording::kWholeDevice), DeviceRecordingPayload(on));
  }
}

void DeviceWorker::PublishCameraLocked(long channel) {
  if (!Publishes(plan_.camera_channels, channel) || !camera_[channel].known) return;
  RetainLocked(context_.topics.Camera(config_.name, channel), CameraPayload(camera_[channel].value));
}

void DeviceWorker::PublishOperationLocked(long channel) {
  if (!Publishes(plan_.channels, channel) || !operation_[channel].known) return;
  RetainLocked(context_.topics.Operation(config_.name, channel), OperationPayload(operation_[channel].value));
}

void DeviceWorker::PublishAllLocked() {
  const std::string& d = config_.name;
  if (!discovery_sent_) {
    for (Publication& p : DiscoveryMessages(DiscoverySubject{config_, facts_, plan_}, context_.topics,
                                            context_.discovery_prefix)) {
      RetainLocked(p.topic, std::move(p.payload));
    }
    discovery_sent_ = true;
  }
  RetainLocked(context_.topics.Info(d), InfoPayload(d, context_.bridge_id, config_.family, config_.host, config_.port, facts_, plan_.channels));
  PublishAlarmLocked();
  for (long ch : plan_.channels) {
    PublishRecordingLocked(ch);
    PublishOperationLocked(ch);
  }
  for (long ch : plan_.camera_channels) PublishCameraLocked(ch);
  for (const auto& [key, on] : aux_) RetainLocked(context_.topics.Aux(d, key.first, key.second), AuxPayload(on));
}

// Channels the first poll after the login did not report hold 0: the
// library reports a channel only when it differs from 0 then.
void DeviceWorker::FinishSyncLocked() {
  if (!published_) return;
  if (plan_.recorder) {
    for (long ch : plan_.channels) {
      if (recording_[ch].reported) continue;
      recording_[ch] = ChannelValue{true, true, kivara::recording::kNotRecording};
      PublishRecordingLocked(ch);
    }
  }
  for (long ch : plan_.camera_channels) {
    if (camera_[ch].reported) continue;
    camera_[ch] = ChannelValue{true, true, kivara::camera_status::kNoCamera};
    PublishCameraLocked(ch);
  }
}

// ---------------------------------------------------------------------------
// Listener calls.

long DeviceWorker::OnAlarmStatus(long source, long message, const char* time, long indication) {
  bool arm = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    const bool changed = !alarm_.known || alarm_.indication != indication || alarm_.source != source ||
                         alarm_.message != message;
    // The device time is that of the change, not of a report that repeats
    // the state (after each login and each setting of the listener).
    if (changed) {
      alarm_.known = true;
      alarm_.indication = indication;
      alarm_.source = source;
      alarm_.message = message;
      alarm_.device_time = time != nullptr ? time : "";
      PublishAlarmLocked();
    }
    // After a login the library reports the alarm in its first poll, before
    // that poll's recording and connection changes. An alarm report after
    // the listener has been set again (which makes the next poll report the
    // alarm once more) therefore comes from a later poll: the first one is
    // then complete, and a channel it did not report holds 0.
    if (sync_ == Sync::kAwaitFirstPoll) {
      sync_ = Sync::kAwaitLaterPoll;
      arm = true;
    } else if (sync_ == Sync::kAwaitLaterPoll && marker_armed_) {
      sync_ = Sync::kSynced;
      FinishSyncLocked();
    }
  }
  if (arm) Post([](DeviceWorker& w) { w.ArmSyncMarker(); });
  return 0;
}

void DeviceWorker::ArmSyncMarker() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (phase_ == Phase::kStopped || sync_ != Sync::kAwaitLaterPoll) return;
    // Armed before the setter, so that a report of the next poll that comes
    // before the setter returns counts too.
    marker_armed_ = true;
  }
  std::lock_guard<std::mutex> lock(device_mu_);
  if (device_) device_->SetOnAlarmStatusListener(this);
}

long DeviceWorker::OnRecCtrlStatus(long channel, long status) {
  if (!InRange(channel)) return 0;
  std::lock_guard<std::mutex> lock(mu_);
  recording_[channel] = ChannelValue{true, true, status};
  PublishRecordingLocked(channel);
  return 0;
}

long DeviceWorker::OnDeviceStatus(long channel, long status) {
  if (!InRange(channel)) return 0;
  std::lock_guard<std::mutex> lock(mu_);
  camera_[channel] = ChannelValue{true, true, status};
  PublishCameraLocked(channel);
  // A camera or encoder has no session to lose: the library polls whether
  // it answers, and reports it as the connection of its channel 1.
  if (!IsRecorderFamily(config_.family) && channel == 1) {
    const bool reachable = status == kivara::camera_status::kConnected;
    if (reachable != reachable_ && phase_ == Phase::kOnline) {
      RetainLocked(context_.topics.Availability(config_.name),
                   reachable ? AvailabilityPayload(true) : AvailabilityPayload(false, "the device does not answer"));
      if (!reachable) LogWarning(config_.name + ": the device does not answer");
      if (reachable) LogInfo(config_.name + ": the device answers again");
    }
    reachable_ = reachable;
  }
  return 0;
}

long DeviceWorker::OnOperationStatus(long channel, long status) {
  if (!InRange(channel)) return 0;
  std::lock_guard<std::mutex> lock(mu_);
  operation_[channel] = ChannelValue{true, true, status};
  PublishOperationLocked(channel);
  return 0;
}

long DeviceWorker::OnError(long code, const char* text) {
  // The bridge's own calls: their results and the availability carry them.
  if (t_calling == this) return 0;
  const std::string message = text != nullptr ? text : "";
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (phase_ != Phase::kOnline) return 0;
    const Clock::time_point now = Clock::now();
    if (now - error_second_ >= std::chrono::seconds(1)) {
      error_second_ = now;
      errors_this_second_ = 0;
    }
    if (++errors_this_second_ <= kErrorEventsPerSecond) {
      context_.outbox.Event(context_.topics.Error(config_.name), ErrorPayload(code, message));
    }
  }
  LogDebug(config_.name + ": " + Printable(message) + " (" + std::to_string(code) + ")");
  if (MeansSessionLost(code)) ReportLost(message, code);
  return 0;
}

void DeviceWorker::ReportLost(std::string reason, long code) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (phase_ != Phase::kOnline || lost_pending_) return;
    lost_pending_ = true;
  }
  Post([reason = std::move(reason), code](DeviceWorker& w) { w.LostTask(reason, code); });
}

// ---------------------------------------------------------------------------
// The queue's work.

void DeviceWorker::ScheduleLogin(Clock::duration delay) {
  if (stopping_.load()) return;
  login_timer_ = PostAfter(delay, [](DeviceWorker& w) {
    w.login_timer_ = 0;
    w.LoginTask();
  });
}

void DeviceWorker::LoginTask() {
  if (stopping_.load()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    phase_ = Phase::kConnecting;
    sync_ = Sync::kAwaitFirstPoll;
    marker_armed_ = false;
    for (Channels* channels : {&recording_, &camera_}) {
      for (ChannelValue& v : *channels) v.reported = false;
    }
  }
  KivaraNetworkParam p{};
  p.DeviceType = config_.family;
  p.AccessType = kivara::access_type::kDirect;
  p.HttpURL = config_.host.c_str();
  p.HttpPort = config_.port;
  p.HttpTimeOut = config_.timeout_s;
  p.ProxyName = "";
  p.ProxyPort = 0;
  p.RetryCount = config_.retries;
  p.RetryTime = config_.retry_time_s;
  p.UserName = config_.user.c_str();
  p.Password = password_.value().c_str();
  p.lHealthCheck = config_.health_check ? kivara::health_check::kOn : kivara::health_check::kOff;

  std::string failure;
  long code = 0;
  DeviceFacts facts;
  {
    CallScope scope(this);
    std::string call;
    if (device_->SetParameter(p) != 0) {
      call = "SetParameter";
    } else if (device_->Login() != 0) {
      call = "Login";
    } else if (!ReadDeviceFacts(*device_, &facts, &call)) {
      // Logged in but unreadable: log out and try again later.
      std::string text;
      code = LastError(&text);
      failure = call + ": " + text;
      device_->Logout();
      call.clear();
    }
    if (!call.empty()) {
      std::string text;
      code = LastError(&text);
      failure = call + ": " + text;
    }
  }
  if (!failure.empty()) {
    if (failure != last_login_failure_) {
      LogWarning(config_.name + ": " + Printable(failure));
      last_login_failure_ = failure;
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      phase_ = Phase::kLost;
      offline_reason_ = failure;
      RetainLocked(context_.topics.Availability(config_.name), AvailabilityPayload(false, failure, code));
    }
    const Clock::duration delay = relogin_delay_;
    relogin_delay_ = std::min(relogin_delay_ * 2, context_.relogin_max);
    ScheduleLogin(delay);
    return;
  }
  last_login_failure_.clear();
  const ChannelPlan plan = MakeChannelPlan(config_, facts);

  // What the library knows without asking the device, and the one output
  // whose state a camera reports.
  std::map<long, long> operations;
  std::optional<bool> camera_output;
  {
    CallScope scope(this);
    for (long ch : plan.channels) {
      long status = 0;
      if (device_->GetCamOperationStatus(ch, &status) == 0) operations[ch] = status;
    }
    if (config_.family == kivara::device_type::kCamera) {
      long status = kivara::aux_status::kUnknown;
      if (device_->GetCamAuxStatus(1, 0, &status) == 0) {
        if (status == kivara::aux_status::kOpen) camera_output = true;
        if (status == kivara::aux_status::kClosed) camera_output = false;
      }
    }
  }
  LogInfo(config_.name + ": logged in (" + Printable(facts.model_name) + ", " + std::to_string(facts.channel_count) +
          (facts.channel_count == 1 ? " channel)" : " channels)"));
  std::lock_guard<std::mutex> lock(mu_);
  if (published_ && (!SameIdentity(facts, facts_) || plan != plan_)) {
    // Another model behind the same address, or other channels: the topics
    // of the old ones go, those of the new follow below.
    for (const std::string& topic : retained_) {
      if (topic != context_.topics.Availability(config_.name)) context_.outbox.Unretain(topic);
    }
    discovery_sent_ = false;
  }
  facts_ = facts;
  plan_ = plan;
  for (const auto& [ch, status] : operations) operation_[ch] = ChannelValue{true, true, status};
  if (camera_output) aux_[{1, 1}] = *camera_output;
  published_ = true;
  phase_ = Phase::kOnline;
  reachable_ = true;
  lost_pending_ = false;
  offline_reason_.clear();
  logged_in_at_ = Clock::now();
  PublishAllLocked();
  if (sync_ == Sync::kSynced) FinishSyncLocked();
  RetainLocked(context_.topics.Availability(config_.name), AvailabilityPayload(true));
  for (const std::string& topic : inherited_) {
    if (retained_.count(topic) == 0) context_.outbox.Unretain(topic);
  }
  inherited_.clear();
}

void DeviceWorker::LostTask(std::string reason, long code) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    lost_pending_ = false;
    if (phase_ != Phase::kOnline) return;
    phase_ = Phase::kLost;
    offline_reason_ = reason;
    RetainLocked(context_.topics.Availability(config_.name), AvailabilityPayload(false, reason, code));
  }
  LogWarning(config_.name + ": session lost: " + Printable(reason));
  for (const auto& [channel, movement] : movements_) context_.pool.Cancel(movement.timer);
  movements_.clear();
  {
    // Ends the session on this side whatever the device answers.
    CallScope scope(this);
    device_->Logout();
  }
  const Clock::time_point now = Clock::now();
  if (now - logged_in_at_ >= kSessionThatCounts) {
    relogin_delay_ = context_.relogin_min;
  } else if (lost_before_) {
    relogin_delay_ = std::min(relogin_delay_ * 2, context_.relogin_max);
  }
  lost_before_ = true;
  ScheduleLogin(relogin_delay_);
}

void DeviceWorker::SendResult(const Json& id, std::string_view command, long code, std::string_view message) {
  context_.outbox.Event(context_.topics.Result(config_.name), ResultPayload(id, config_.name, command, code, message));
}

void DeviceWorker::Submit(ParsedCommand parsed) {
  if (!parsed.command) {
    SendResult(parsed.id, parsed.name, result_code::kBadRequest, parsed.error);
    return;
  }
  if (stopping_.load()) {
    SendResult(parsed.id, parsed.name, result_code::kStopping, "the device is being stopped");
    return;
  }
  if (queued_.fetch_add(1) >= context_.queued_commands) {
    queued_.fetch_sub(1);
    SendResult(parsed.id, parsed.name, result_code::kBusy,
               "too many commands wait for this device (" + std::to_string(context_.queued_commands) + ")");
    return;
  }
  Post([command = *parsed.command, id = parsed.id](DeviceWorker& w) {
    w.queued_.fetch_sub(1);
    w.RunCommand(command, id);
  });
}

void DeviceWorker::RunCommand(const Command& command, const Json& id) {
  const char* name = CommandName(command.kind);
  if (stopping_.load()) {
    SendResult(id, name, result_code::kStopping, "the device is being stopped");
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (phase_ != Phase::kOnline) {
      SendResult(id, name, result_code::kOffline,
                 "the device is offline" + (offline_reason_.empty() ? std::string() : ": " + offline_reason_));
      return;
    }
  }
  std::string message;
  const long code = Execute(command, &message);
  SendResult(id, name, code, code == result_code::kOk ? "ok" : message);
}

// Runs a command on the logged-in device: 0, a refusal of the bridge with
// its text, or the library's error number and message.
long DeviceWorker::Execute(const Command& c, std::string* message) {
  CallScope scope(this);
  CKivara& device = *device_;
  long result = 0;
  switch (c.kind) {
    case CommandKind::kAlarmReset:
      result = device.AlarmOperation(KivaraAlarmOpeInfo{c.channel, kivara::alarm_operation::kReset}, 0, nullptr);
      break;
    case CommandKind::kAlarmTrigger:
      result = device.AlarmOperation(
          KivaraAlarmOpeInfo{c.channel, c.on ? kivara::alarm_operation::kTriggerOn : kivara::alarm_operation::kTriggerOff},
          0, nullptr);
      break;
    case CommandKind::kRecording:
      // Such a recorder would start or stop every channel for a channel's
      // command: refused rather than done wider than asked.
      if (c.channel != kivara::recording::kWholeDevice && !PerChannelRecording()) {
        *message = "this device records all its channels together: switch channel 0, the whole device";
        return result_code::kRefused;
      }
      result = device.RecControl(
          KivaraRecCtlInfo{c.channel, c.on ? kivara::recording::kStart : kivara::recording::kStop}, 0, nullptr);
      break;
    case CommandKind::kPreset:
    case CommandKind::kMode:
      result = device.CamOperation(KivaraCamOpeInfo{c.channel, c.operation, c.value}, 0, nullptr);
      break;
    case CommandKind::kAux: {
      {
        std::lock_guard<std::mutex> lock(mu_);
        const auto& outputs = plan_.aux_outputs;
        if (std::find(outputs.begin(), outputs.end(), std::make_pair(c.channel, c.output)) == outputs.end() &&
            !outputs.empty()) {
          *message = "the device has no output " + std::to_string(c.output) + " on channel " + std::to_string(c.channel);
          return result_code::kRefused;
        }
      }
      result = device.CamAuxControl(KivaraCamAuxInfo{
          c.channel, AuxNumber(config_.family, c.output), c.on ? kivara::aux_control::kOn : kivara::aux_control::kOff});
      if (result == 0) {
        std::lock_guard<std::mutex> lock(mu_);
        aux_[{c.channel, c.output}] = c.on;
        RetainLocked(context_.topics.Aux(config_.name, c.channel, c.output), AuxPayload(c.on));
      }
      break;
    }
    case CommandKind::kPosition:
      result = device.SetCamPosition(KivaraCamPosInfo{c.channel, c.pan, c.tilt, c.zoom, c.focus});
      break;
    case CommandKind::kMove: {
      result = device.CamControl(KivaraCamCtlInfo{c.channel, c.pan, c.tilt, c.zoom, c.focus, c.iris});
      // Even a refused call may have started part of the movement (a model
      // without one of the controls moves with the rest), so the stop always
      // follows; a stop without a movement sends nothing.
      if (auto running = movements_.find(c.channel); running != movements_.end()) {
        context_.pool.Cancel(running->second.timer);
      }
      const long channel = c.channel;
      const uint64_t generation = ++movement_generation_;
      const uint64_t timer = PostAfter(std::chrono::milliseconds(c.duration_ms),
                                       [channel, generation](DeviceWorker& w) { w.EndMovement(channel, generation); });
      movements_[channel] = Movement{timer, generation};
      break;
    }
    case CommandKind::kStop:
      if (auto running = movements_.find(c.channel); running != movements_.end()) {
        context_.pool.Cancel(running->second.timer);
        movements_.erase(running);
      }
      result = device.CamControl(KivaraCamCtlInfo{c.channel, 0, 0, 0, 0, kivara::iris::kNone});
      break;
  }
  if (result == 0) return result_code::kOk;
  return LastError(message);
}

bool DeviceWorker::PerChannelRecording() {
  std::lock_guard<std::mutex> lock(mu_);
  return plan_.per_channel_recording;
}

void DeviceWorker::EndMovement(long channel, uint64_t generation) {
  // A newer movement of the channel has a stop of its own.
  const auto running = movements_.find(channel);
  if (running == movements_.end() || running->second.generation != generation) return;
  const bool confirming = running->second.stopped;
  movements_.erase(running);
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (phase_ != Phase::kOnline) return;
  }
  CallScope scope(this);
  if (device_->CamControl(KivaraCamCtlInfo{channel, 0, 0, 0, 0, kivara::iris::kNone}) != 0) {
    std::string text;
    const long code = LastError(&text);
    LogWarning(config_.name + ": the stop of channel " + std::to_string(channel) + " failed: " + Printable(text) + " (" +
               std::to_string(code) + ")");
    return;
  }
  if (confirming) return;
  // The stop's request goes out in the background. One that fails (no
  // answer in time, an error of the device) leaves the movement held in the
  // session, and the next release sends it again; one that was answered is
  // not sent twice. So one more release, once the stop has had all its
  // attempts, makes sure that the camera stops.
  const auto attempts = std::chrono::seconds(config_.timeout_s * (config_.retries + 1) +
                                             config_.retry_time_s * config_.retries + 1);
  const uint64_t timer =
      PostAfter(attempts, [channel, generation](DeviceWorker& w) { w.EndMovement(channel, generation); });
  movements_[channel] = Movement{timer, generation, true};
}

void DeviceWorker::Stop(StopMode mode, std::function<void()> done) {
  stopping_.store(true);
  context_.pool.Post(queue_, [self = shared_from_this(), mode, done = std::move(done)] { self->StopTask(mode, done); });
}

void DeviceWorker::StopTask(StopMode mode, const std::function<void()>& done) {
  if (login_timer_ != 0) context_.pool.Cancel(login_timer_);
  login_timer_ = 0;
  bool online = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    online = phase_ == Phase::kOnline;
    phase_ = Phase::kStopped;
  }
  {
    CallScope scope(this);
    for (const auto& [channel, movement] : movements_) {
      context_.pool.Cancel(movement.timer);
      // Logout lets these stops reach the camera before it ends the session.
      if (online) device_->CamControl(KivaraCamCtlInfo{channel, 0, 0, 0, 0, kivara::iris::kNone});
    }
    movements_.clear();
    if (online) device_->Logout();
  }
  {
    // The last handle waits for listener calls in progress; none is called
    // after it.
    std::unique_ptr<CKivara> device;
    {
      std::lock_guard<std::mutex> lock(device_mu_);
      device = std::move(device_);
    }
    device.reset();
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (mode == StopMode::kRemove) {
      for (const std::string& topic : retained_) context_.outbox.Unretain(topic);
      for (const std::string& topic : inherited_) context_.outbox.Unretain(topic);
      retained_.clear();
      inherited_.clear();
    } else if (mode == StopMode::kReplace) {
      retained_.insert(inherited_.begin(), inherited_.end());
      inherited_.clear();
    } else {
      RetainLocked(context_.topics.Availability(config_.name), AvailabilityPayload(false, "the bridge stopped"));
    }
  }
  if (done) done();
}

std::set<std::string> DeviceWorker::RetainedTopics() {
  std::lock_guard<std::mutex> lock(mu_);
  return retained_;
}

void DeviceWorker::Abort() {
  std::lock_guard<std::mutex> lock(device_mu_);
  if (device_) device_->StopConnection();
}

}  // namespace tarn::bridge
