/*
 * Switches recording for one channel or the whole device, and reads the recording state back from
 * the as_status page. Control checks the device and arguments, settles which channel the request
 * is really for, and moves a record with the path into the shared AsyncOperations. Status does its
 * fetch and lookup within the call. In both methods channel 0 stands for no particular channel.
 */
#include "status/rec_control.h"

#include "core/device_request.h"
#include "status/status_listener.h"
#include "status/status_value.h"

namespace tarn {
namespace {

constexpr const char* kRecDeviceOnUrl = "/cgi-bin/rec.cgi?UID=%s&REC=ON&HTML=redirect.html&TEMP=%ld";
constexpr const char* kRecDeviceOffUrl = "/cgi-bin/rec.cgi?UID=%s&REC=OFF&HTML=redirect.html&TEMP=%ld";
constexpr const char* kRecChannelOnUrl = "/cgi-bin/rec.cgi?UID=%s&REC=ON&CAM=%ld&HTML=redirect.html&TEMP=%ld";
constexpr const char* kRecChannelOffUrl = "/cgi-bin/rec.cgi?UID=%s&REC=OFF&CAM=%ld&HTML=redirect.html&TEMP=%ld";

bool SupportsRecControl(int32_t device_type, int32_t model_id) {
  if (device_type == kBrisk || device_type == kFlint) return true;
  return device_type == kCobalt && model_id != 12 && model_id != 13;
}

}  // namespace

long RecControl::Control(const KivaraRecCtlInfo& info, int async, IAppDeviceCB* callback) {
  constexpr Fn fn = Fn::kRecControl;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  // One copy serves the model, channel count and model class checks, so they all judge the same
  // identity.
  const IdentityFields identity = core_.Identity();
  if (!SupportsRecControl(core_.DeviceType(), identity.model_id)) return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  // This runs before the channel is folded to 0 below, so channel 5 of a 4-channel device is
  // refused even where the whole device would be switched.
  if (info.lChannel < 0 || info.lChannel > identity.channel_count) {
    return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 1));
  }
  if (info.lControl != 0 && info.lControl != 1) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 2));
  if (async != 0 && callback == nullptr) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(3));

  // Only recorders of model classes 7 and 8 record per channel; the others
  // switch the whole device.
  long channel = info.lChannel;
  // On model class 3, a request for channel 5 goes on as channel 0: the path has no CAM, and the
  // callback is given 0 instead of 5.
  if (channel >= 1 && identity.model_class != 7 && identity.model_class != 8) channel = 0;

  async_.PurgeFinished(AsyncKind::kRecControl);
  auto record = std::make_unique<AsyncRecord>();
  record->values[0] = static_cast<int32_t>(channel);
  record->values[1] = static_cast<int32_t>(info.lControl);
  const std::string uid = core_.Uid();
  if (channel == 0) {
    record->path = Format(info.lControl == 1 ? kRecDeviceOnUrl : kRecDeviceOffUrl, uid.c_str(), TempValue());
  } else {
    record->path = Format(info.lControl == 1 ? kRecChannelOnUrl : kRecChannelOffUrl, uid.c_str(), channel, TempValue());
  }
  return async_.Run(AsyncKind::kRecControl, fn, CallbackKind::kRecControl, std::move(record), async, callback,
                    [](IAppDeviceCB* cb, const AsyncRecord& r) { cb->OnRecControl(r.values[0]); });
}

long RecControl::Status(long channel, long* status) {
  constexpr Fn fn = Fn::kGetRecControlStatus;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  if (!IsRecorder(core_.DeviceType())) return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  if (channel < 0 || channel > core_.Identity().channel_count) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1));
  if (status == nullptr) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(2));
  std::string page;
  if (int32_t code = FetchPage(core_.Params(), AsStatusUrl(core_.Uid()), fn, &page); code != 0) {
    // The code from FetchPage is already complete, so it is passed on without a lead, stage or
    // detail.
    return core_.Fail(code);
  }
  // Channel 0 takes the first "REC" anywhere in the page.
  const std::string key = channel == 0 ? std::string("REC") : Format("REC_%02ldCH", channel);
  // Channel 7 is looked up as "REC_07CH". A missing key fails the call and leaves *status
  // untouched.
  const StatusValue found = FindStatusValue(page, key, StatusSeparator::kEquals);
  if (found.detail != 0) return core_.Fail(Lead::k2, Stage::k2, fn, static_cast<uint32_t>(found.detail));
  *status = ReadStatusInteger(found.value);
  return 0;
}

}  // namespace tarn
