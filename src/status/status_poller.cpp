// The loop side of the status poll: ticks, fetches and the decisions what to
// report (status/status_poller.h).
#include "status/status_poller.h"

#include <cstring>

#include "core/connection_params.h"
#include "core/device_request.h"
#include "platform/clock.h"
#include "status/recording_keys.h"
#include "status/status_listener.h"

namespace tarn {
namespace {

// The fixed alarm state that cameras and encoders report once.
constexpr AlarmValues kCameraAlarm{2, 1, 4};

// The records the connected-camera query fills, one set per loop thread:
// only their channel and status are kept from poll to poll.
KivaraConnectedCamInfo* ScratchRecords() {
  thread_local KivaraConnectedCamInfo records[kChannelSlots];
  return records;
}

bool AlarmChanged(const SessionCore& core, const AlarmValues& alarm) {
  return alarm.indication != core.alarm_indication.load() || alarm.source != core.alarm_source.load() ||
         alarm.message != core.alarm_message.load();
}

}  // namespace

StatusPoller::StatusPoller(SessionCore& core, DeviceInfoService& info, EventLoop& loop)
    : core(core), info(info), loop(loop), executor(&core.Owner()), tick([this] { LockedTick(); }), request(loop) {}

void StatusPoller::LockedTick() {
  std::lock_guard<std::mutex> lock(step_mu);
  Tick();
}

void StatusPoller::StopOnLoop() {
  loop.Cancel(&tick);
  request.Cancel();
  loop.GiveBuffer(std::move(held));
  held = std::string();
}

void StatusPoller::Quiesce() {
  if (phase == Phase::kFetching) {
    request.Cancel();
    EndPoll();
  } else if (phase == Phase::kReporting) {
    // The reports running on the executor end the poll.
    quiesced = true;
  }
}

void StatusPoller::Tick() {
  if (stopped.load()) return;
  phase = Phase::kFetching;
  quiesced = false;
  has_alarm = camera_alarm = false;
  rec_channels = 0;
  failure = cam_error = 0;
  epoch = core.NotifyingEpoch();
  if (core.State() != kLoggedIn || !core.Notifying()) {
    EndPoll();
    return;
  }
  // The parameters and the UID change only with a new login.
  if (!have_settings || settings_epoch != epoch) {
    const ConnectionParams params = core.Params();
    settings = ExchangeSettingsOf(params);
    uid = core.Uid();
    settings_epoch = epoch;
    have_settings = true;
  }
  ListenerRegistry& listeners = core.listeners();
  if (listeners.alarm_status.IsSet() || listeners.rec_ctrl_status.IsSet()) {
    if (IsRecorder(core.DeviceType())) {
      fn = Fn::kListenerThread;
      Fetch(Page::kAsStatus, AsStatusUrl(uid));
      return;
    }
    if (listeners.alarm_status.IsSet() && AlarmChanged(core, kCameraAlarm)) {
      has_alarm = camera_alarm = true;
      alarm = kCameraAlarm;
      Report(&StatusPoller::ReportStatus, Next::kConnections);
      return;
    }
  }
  Connections();
}

void StatusPoller::Fetch(Page which, const std::string& url) {
  page = which;
  // The exchange's end is a step of its own (never called from Start).
  auto done = [this](uint32_t d) {
    std::lock_guard<std::mutex> lock(step_mu);
    Fetched(d);
  };
  if (uint32_t detail = request.Start(settings, url, std::move(done)); detail != 0) Fetched(detail);
}

void StatusPoller::Fetched(uint32_t detail) {
  if (stopped.load()) return;
  // FetchPage's errors: the channel's detail, or 639 for an empty answer.
  int32_t code = 0;
  if (detail != 0) {
    code = ErrorCodeOf(Lead::k2, Stage::k2, fn, detail);
  } else if (request.body().empty()) {
    code = ErrorCodeOf(Lead::k2, Stage::k2, fn, 639);
  }
  switch (page) {
    case Page::kAsStatus:
      OnAsStatus(code);
      return;
    case Page::kSdkStatus:
      OnSdkStatus(code);
      return;
    case Page::kInfoPage:
    case Page::kHdrInfo:
    case Page::kNetInfo:
      OnConnectionPage(code);
      return;
  }
}

void StatusPoller::OnAsStatus(int32_t code) {
  if (code != 0) {
    Failed(code);
    return;
  }
  request.SwapBody(&held);
  if (core.listeners().alarm_status.IsSet()) {
    Fetch(Page::kSdkStatus, SdkStatusUrl(uid));
    return;
  }
  StatusStep();
}

void StatusPoller::OnSdkStatus(int32_t code) {
  if (code != 0) {
    Failed(code);
    return;
  }
  int32_t values[3] = {};
  const char* keys[3] = {"ALARMSRC", "ALARMMSG", "ALARMIND"};
  for (int i = 0; i < 3; ++i) {
    const StatusValue found = FindStatusValue(request.body(), keys[i], StatusSeparator::kColon);
    if (found.detail != 0) {
      Failed(ErrorCodeOf(Lead::k2, Stage::k2, Fn::kGetAlarmStatus, static_cast<uint32_t>(found.detail)));
      return;
    }
    values[i] = ReadStatusInteger(found.value);
  }
  alarm = NormaliseAlarm(AlarmValues{values[2], values[0], values[1]});
  has_alarm = true;
  StatusStep();
}

void StatusPoller::StatusStep() {
  // held is the as_status text.
  bool report = has_alarm && AlarmChanged(core, alarm) && core.Notifying();
  if (core.listeners().rec_ctrl_status.IsSet()) {
    const int32_t channels = core.Identity().channel_count;
    const RecordingKeys recording(held);
    rec_channels = 0;
    for (int32_t channel = 1; channel <= channels && channel < kChannelSlots; ++channel) {
      const StatusValue found = recording.Find(channel);
      // A channel whose key is missing is left as last reported.
      rec_found[channel] = found.detail == 0;
      rec[channel] = rec_found[channel] ? ReadStatusInteger(found.value) : 0;
      rec_channels = channel;
      if (rec_found[channel] && rec[channel] != core.rec_status[channel].load()) report = true;
    }
  }
  if (report) {
    // A setter may reset what was last reported before the report runs: the
    // time text is there whenever the alarm goes with it.
    if (has_alarm) alarm_time = DeviceTimeText(held);
    Report(&StatusPoller::ReportStatus, Next::kConnections);
    return;
  }
  Connections();
}

void StatusPoller::Connections() {
  loop.GiveBuffer(std::move(held));
  held = std::string();
  if (!core.Notifying() || !core.listeners().device_status.IsSet()) {
    EndPoll();
    return;
  }
  int32_t count = core.DeviceType() == kCobalt ? core.Identity().channel_count : 1;
  if (count < 1) {
    EndPoll();
    return;
  }
  if (count > kChannelSlots - 1) count = kChannelSlots - 1;
  watched = count;
  mask.assign(static_cast<std::size_t>(count), '1');
  KivaraConnectedCamInfo* records = ScratchRecords();
  query = info.PlanConnectedCamInfo(mask.c_str(), records);
  fn = Fn::kGetConnectedCamInfo;
  if (query.refusal != 0) {
    cam_error = query.refusal;
    ConnectionStep();
    return;
  }
  switch (query.form) {
    case DeviceInfoService::CamQuery::Form::kDevice:
      Fetch(Page::kInfoPage, query.info_url);
      return;
    case DeviceInfoService::CamQuery::Form::kRecorder:
      Fetch(Page::kHdrInfo, query.hdrinfo_url);
      return;
    case DeviceInfoService::CamQuery::Form::kNone:
      ConnectionStep();
      return;
  }
}

void StatusPoller::OnConnectionPage(int32_t code) {
  KivaraConnectedCamInfo* records = ScratchRecords();
  // The records start from what the last poll left in them.
  for (int32_t i = 0; i < watched; ++i) {
    records[i].lChannel = seen[i].channel;
    records[i].lStatus = seen[i].status;
  }
  switch (page) {
    case Page::kInfoPage:
      DeviceInfoService::FillDeviceForm(query, mask.c_str(), code == 0, records);
      break;
    case Page::kHdrInfo:
      if (code != 0) {
        cam_error = code;
        break;
      }
      request.SwapBody(&held);
      Fetch(Page::kNetInfo, query.netinfo_url);
      return;
    case Page::kNetInfo:
      cam_error = code != 0 ? code : DeviceInfoService::FillRecorderForm(query, mask.c_str(), held, request.body(), records);
      break;
    default:
      break;
  }
  for (int32_t i = 0; i < watched; ++i) {
    seen[i].channel = records[i].lChannel;
    seen[i].status = static_cast<int32_t>(records[i].lStatus);
  }
  ConnectionStep();
}

void StatusPoller::ConnectionStep() {
  loop.GiveBuffer(std::move(held));
  held = std::string();
  bool report = cam_error != 0;
  for (int32_t i = 0; i < watched && !report; ++i) report = seen[i].status != core.connection_status[i].load();
  if (report) {
    Report(&StatusPoller::ReportConnections, Next::kEnd);
    return;
  }
  EndPoll();
}

void StatusPoller::Failed(int32_t code) {
  failure = code;
  Report(&StatusPoller::ReportFailure, Next::kEnd);
}

void StatusPoller::EndPoll() {
  phase = Phase::kWaiting;
  loop.GiveBuffer(std::move(held));
  held = std::string();
  if (stopped.load()) return;
  // The next poll a second after this one ended.
  loop.Schedule(&tick, MonotonicMs() + kPollIntervalMs);
}

void StatusPoller::Report(void (StatusPoller::*task)(), Next next) {
  phase = Phase::kReporting;
  std::shared_ptr<StatusPoller> self = shared_from_this();
  const bool posted = executor.Post([self, task, next] {
    (self.get()->*task)();
    // Back on the loop for the rest of the poll.
    if (!self->stopped.load()) {
      self->loop.Post([self, next] {
        std::lock_guard<std::mutex> lock(self->step_mu);
        self->Continue(next);
      });
    }
  });
  if (!posted) EndPoll();
}

void StatusPoller::Continue(Next next) {
  if (stopped.load()) return;
  if (quiesced || next == Next::kEnd) {
    EndPoll();
    return;
  }
  phase = Phase::kFetching;
  Connections();
}

}  // namespace tarn
