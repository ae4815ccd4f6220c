// The executor side of the status poll: what a poll found, compared once
// more with what was last reported (a setter may have reset it meanwhile)
// and passed to the listeners (status/status_poller.h).
#include "platform/clock.h"
#include "status/status_poller.h"

namespace tarn {

bool StatusPoller::Current() const {
  // A report of a login that has ended is no report of the next.
  return !stopped.load() && core.Notifying() && core.NotifyingEpoch() == epoch;
}

void StatusPoller::ReportStatus() {
  ListenerRegistry& listeners = core.listeners();
  if (has_alarm) {
    // Compares with, reports and stores the last reported triple; a setter's
    // reset is never overtaken (see GuardedListener::Report).
    listeners.alarm_status.Report(
        [&](IKivaraListener*) {
          const bool changed = alarm.indication != core.alarm_indication.load() ||
                               alarm.source != core.alarm_source.load() || alarm.message != core.alarm_message.load();
          return changed && Current();
        },
        [&](IKivaraListener* listener) {
          if (camera_alarm) {
            const LocalTime now = LocalNow();
            alarm_time = PcTimeText(CalendarTime{now.year, now.month, now.day, now.hour, now.minute, now.second});
          }
          listener->OnAlarmStatus(alarm.source, alarm.message, alarm_time.c_str(), alarm.indication);
        },
        [&] {
          core.alarm_indication.store(alarm.indication);
          core.alarm_source.store(alarm.source);
          core.alarm_message.store(alarm.message);
        });
    if (stopped.load()) return;
  }
  for (int32_t channel = 1; channel <= rec_channels; ++channel) {
    if (!rec_found[channel]) continue;
    const int32_t status = rec[channel];
    listeners.rec_ctrl_status.Report(
        [&](IKivaraListener* l) { return l != nullptr && status != core.rec_status[channel].load() && Current(); },
        [&](IKivaraListener* l) { l->OnRecCtrlStatus(channel, status); },
        [&] { core.rec_status[channel].store(status); });
    if (stopped.load()) return;
  }
}

void StatusPoller::ReportConnections() {
  // The query's own failure first, through the error listener only: the
  // poll never changes the application's last error.
  if (cam_error != 0 && !stopped.load()) core.Notify(cam_error);
  ListenerRegistry& listeners = core.listeners();
  for (int32_t i = 0; i < watched && !stopped.load(); ++i) {
    const int32_t status = seen[i].status;
    const long channel = seen[i].channel;
    listeners.device_status.Report([&](IKivaraListener*) { return status != core.connection_status[i].load(); },
                                   [&](IKivaraListener* listener) {
                                     if (Current()) listener->OnDeviceStatus(channel, status);
                                   },
                                   [&] { core.connection_status[i].store(status); });
  }
}

void StatusPoller::ReportFailure() {
  // A poll that the stop cancelled is no failure of the device, and one of
  // a login that has ended is no failure of the next.
  if (stopped.load() || core.NotifyingEpoch() != epoch) return;
  core.Notify(failure);
  core.LowerNotifying(epoch);
}

}  // namespace tarn
