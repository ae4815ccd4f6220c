#include "status/status_listener.h"

#include <functional>

#include "platform/clock.h"
#include "platform/debug_trace.h"
#include "status/recording_keys.h"
#include "status/status_value.h"

namespace tarn {
namespace {

constexpr const char* kAsStatusUrl = "/cgi-bin/status.cgi?UID=%s&HTML=as_status.html&TEMP=%ld";
constexpr const char* kSdkStatusUrl = "/cgi-bin/status.cgi?UID=%s&HTML=sdk_status.html&TEMP=%ld";

// The fixed alarm state that cameras and encoders report once.
constexpr AlarmValues kCameraAlarm{2, 1, 4};

}  // namespace

std::string AsStatusUrl(const std::string& uid) { return Format(kAsStatusUrl, uid.c_str(), TempValue()); }
std::string SdkStatusUrl(const std::string& uid) { return Format(kSdkStatusUrl, uid.c_str(), TempValue()); }

bool StatusListener::Start(std::shared_ptr<void> keep_alive) {
  return thread_.Start([this](SessionThread::Run& run) { Run(run); }, std::move(keep_alive));
}

void StatusListener::Stop() { thread_.Stop(); }

void StatusListener::Run(SessionThread::Run& run) {
  Trace("ListenerThread_START");
  while (!run.WaitStop(kPollIntervalMs)) {
    poll_epoch_ = core_.NotifyingEpoch();
    if (core_.State() != kLoggedIn || !core_.Notifying()) continue;
    try {
      Poll(run);
    } catch (...) {
      // Nothing escapes the thread: a poll that throws is a failed poll.
      Failed(run, ErrorCodeOf(Lead::k1, Stage::k2, Fn::kListenerThread, 999));
    }
  }
  Trace("ListenerThread_END\n");
}

bool StatusListener::Failed(SessionThread::Run& run, int32_t code) {
  // A poll that the stop cancelled is no failure of the device, and one of
  // a login that has ended is no failure of the next.
  if (run.Stopped() || core_.NotifyingEpoch() != poll_epoch_) return false;
  core_.Notify(code);
  core_.LowerNotifying(poll_epoch_);
  return false;
}

void StatusListener::Poll(SessionThread::Run& run) {
  ListenerRegistry& listeners = core_.listeners();
  if (listeners.alarm_status.IsSet() || listeners.rec_ctrl_status.IsSet()) {
    if (IsRecorder(core_.DeviceType())) {
      if (!PollRecorder(run)) return;
    } else {
      PollCamera();
    }
  }
  // A listener may have stopped the session meanwhile.
  if (!run.Stopped()) PollConnections(run);
}

bool StatusListener::PollRecorder(SessionThread::Run& run) {
  constexpr Fn fn = Fn::kListenerThread;
  const ConnectionParams params = core_.Params();
  const std::string uid = core_.Uid();
  std::string as_status;
  if (int32_t code = FetchPage(params, AsStatusUrl(uid), fn, &as_status, &run.requests); code != 0) {
    return Failed(run, code);
  }

  ListenerRegistry& listeners = core_.listeners();
  if (listeners.alarm_status.IsSet()) {
    std::string sdk_status;
    if (int32_t code = FetchPage(params, SdkStatusUrl(uid), fn, &sdk_status, &run.requests); code != 0) {
      return Failed(run, code);
    }
    int32_t values[3] = {};
    const char* keys[3] = {"ALARMSRC", "ALARMMSG", "ALARMIND"};
    for (int i = 0; i < 3; ++i) {
      const StatusValue found = FindStatusValue(sdk_status, keys[i], StatusSeparator::kColon);
      if (found.detail != 0) {
        return Failed(run, ErrorCodeOf(Lead::k2, Stage::k2, Fn::kGetAlarmStatus, static_cast<uint32_t>(found.detail)));
      }
      values[i] = ReadStatusInteger(found.value);
    }
    const AlarmValues alarm = NormaliseAlarm(AlarmValues{values[2], values[0], values[1]});
    ReportAlarm(alarm, [&] { return DeviceTimeText(as_status); });
    if (run.Stopped()) return false;
  }

  const int32_t channels = core_.Identity().channel_count;
  const RecordingKeys recording(as_status);
  for (int32_t channel = 1; channel <= channels && channel < kChannelSlots; ++channel) {
    const StatusValue found = recording.Find(channel);
    // A channel whose key is missing is left as last reported.
    if (found.detail != 0) continue;
    const int32_t status = ReadStatusInteger(found.value);
    listeners.rec_ctrl_status.Report(
        [&](IKivaraListener* l) {
          return l != nullptr && status != core_.rec_status[channel].load() && core_.Notifying();
        },
        [&](IKivaraListener* l) { l->OnRecCtrlStatus(channel, status); },
        [&] { core_.rec_status[channel].store(status); });
    if (run.Stopped()) return false;
  }
  return true;
}

void StatusListener::PollCamera() {
  if (!core_.listeners().alarm_status.IsSet()) return;
  ReportAlarm(kCameraAlarm, [] {
    const LocalTime now = LocalNow();
    return PcTimeText(CalendarTime{now.year, now.month, now.day, now.hour, now.minute, now.second});
  });
}

// Compares with, reports and stores the last reported triple; a setter's
// reset is never overtaken (see GuardedListener::Report).
void StatusListener::ReportAlarm(const AlarmValues& alarm, const std::function<std::string()>& time_text) {
  core_.listeners().alarm_status.Report(
      [&](IKivaraListener*) {
        const bool changed = alarm.indication != core_.alarm_indication.load() ||
                             alarm.source != core_.alarm_source.load() || alarm.message != core_.alarm_message.load();
        return changed && core_.Notifying();
      },
      [&](IKivaraListener* listener) {
        const std::string time = time_text();
        listener->OnAlarmStatus(alarm.source, alarm.message, time.c_str(), alarm.indication);
      },
      [&] {
        core_.alarm_indication.store(alarm.indication);
        core_.alarm_source.store(alarm.source);
        core_.alarm_message.store(alarm.message);
      });
}

void StatusListener::PollConnections(SessionThread::Run& run) {
  ListenerRegistry& listeners = core_.listeners();
  if (!core_.Notifying() || !listeners.device_status.IsSet()) return;
  int32_t count = core_.DeviceType() == kCobalt ? core_.Identity().channel_count : 1;
  if (count < 1) return;
  if (count > kChannelSlots - 1) count = kChannelSlots - 1;
  const std::string mask(static_cast<std::size_t>(count), '1');
  // Failures are reported by the query itself, through the error listener
  // only: this thread never changes the application's last error.
  info_.GetConnectedCamInfo(mask.c_str(), records_, &run.requests);
  // A query that the stop cancelled says nothing about the cameras.
  if (run.Stopped()) return;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t status = static_cast<int32_t>(records_[i].lStatus);
    const long channel = records_[i].lChannel;
    listeners.device_status.Report([&](IKivaraListener*) { return status != core_.connection_status[i].load(); },
                                   [&](IKivaraListener* listener) {
                                     if (core_.Notifying()) listener->OnDeviceStatus(channel, status);
                                   },
                                   [&] { core_.connection_status[i].store(status); });
  }
}

}  // namespace tarn
