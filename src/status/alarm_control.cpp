/*
 * Refuses unsuitable calls before any request goes out, then turns an alarm operation into a
 * request path or reads the alarm indication from a status page. Operate puts the channel,
 * operation and path in a record and moves it into the shared AsyncOperations together with the
 * caller's callback. Status fetches and parses its page within the call, and writes the result
 * only on success. Both need a logged-in session and report errors through the session core's
 * Fail.
 */
#include "status/alarm_control.h"

#include "core/device_request.h"
#include "status/status_listener.h"
#include "status/status_value.h"

namespace tarn {
namespace {

constexpr const char* kAlarmResetUrl = "/cgi-bin/alarm.cgi?UID=%s&CMD=RESET&TEMP=%ld";
constexpr const char* kAlarmTriggerUrl = "/cgi-bin/alarm.cgi?UID=%s&CMD=%ld&TEMP=%ld";
constexpr const char* kCameraAlarmResetUrl = "/cgi-bin/alarm_reset?display=suspend";

// Highest operation each family accepts: trigger on and off only on Cobalt
// and Flint recorders.
long HighestOperation(int32_t device_type) { return device_type == kCobalt || device_type == kFlint ? 3 : 1; }

}  // namespace

long AlarmControl::Operate(const KivaraAlarmOpeInfo& info, int async, IAppDeviceCB* callback) {
  constexpr Fn fn = Fn::kAlarmOperation;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  const int32_t device_type = core_.DeviceType();
  if (device_type < kBrisk || device_type > kFlint) return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  if (info.lChannel < 1 || info.lChannel > core_.Identity().channel_count) {
    return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 1));
  }
  // Operation 2 or 3 on a family whose highest is 1 ends in 613, while 4 or -1 is an argument
  // error. The callback is tested last, so an invalid operation is reported even when the callback
  // is missing too.
  if (info.lOperation >= 0 && info.lOperation <= HighestOperation(device_type)) {
    if (async != 0 && callback == nullptr) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(3));
  } else if (info.lOperation == 2 || info.lOperation == 3) {
    return core_.Fail(Lead::k2, Stage::k1, fn, 613);
  } else {
    return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 2));
  }

  async_.PurgeFinished(AsyncKind::kAlarmOperation);
  auto record = std::make_unique<AsyncRecord>();
  record->values[0] = static_cast<int32_t>(info.lChannel);
  record->values[1] = static_cast<int32_t>(info.lOperation);
  const std::string uid = core_.Uid();
  switch (info.lOperation) {
    case 1:
      // The reset path carries no channel, although lChannel must still be in range.
      record->path = IsRecorder(device_type) ? Format(kAlarmResetUrl, uid.c_str(), TempValue()) : kCameraAlarmResetUrl;
      break;
    case 2:
      // The channel fills CMD, so triggering channel 5 sends CMD=5; the operation number is not
      // part of the path.
      record->path = Format(kAlarmTriggerUrl, uid.c_str(), info.lChannel, TempValue());
      break;
    case 3:
      record->path = Format(kAlarmResetUrl, uid.c_str(), TempValue());
      break;
    default:  // 0: nothing to send
      break;
  }
  return async_.Run(AsyncKind::kAlarmOperation, fn, CallbackKind::kAlarmOperation, std::move(record), async, callback,
                    [](IAppDeviceCB* cb, const AsyncRecord&) { cb->OnAlarmOperation(); });
}

long AlarmControl::Status(long* status) {
  constexpr Fn fn = Fn::kGetAlarmStatus;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  if (status == nullptr) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1));
  const int32_t device_type = core_.DeviceType();
  if (device_type == kCamera || device_type == kEncoder) {
    *status = 2;
    return 0;
  }
  if (!IsRecorder(device_type)) return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  std::string page;
  if (int32_t code = FetchPage(core_.Params(), SdkStatusUrl(core_.Uid()), fn, &page); code != 0) {
    return core_.Fail(code);
  }
  const StatusValue found = FindStatusValue(page, "ALARMIND", StatusSeparator::kColon);
  if (found.detail != 0) return core_.Fail(Lead::k2, Stage::k2, fn, static_cast<uint32_t>(found.detail));
  // A recorder's 2 becomes 1, so a result of 2 can come only from the fixed camera and encoder
  // answer above.
  const int32_t indication = ReadStatusInteger(found.value);
  *status = indication == 2 ? 1 : indication;
  return 0;
}

}  // namespace tarn
