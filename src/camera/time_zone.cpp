// GetDevTimeZone: the device's time zone, summer-time mode and, on
// recorders, its ten summer-time periods.
#include "camera/camera_setup.h"
#include "camera/time_zone_answer.h"
#include "core/device_request.h"

namespace tarn {
namespace {

constexpr const char* kRecorderPageUrl = "/cgi-bin/as_getinfo.cgi?FILE=1&TEMP=%ld";
constexpr const char* kCameraPageUrl = "/cgi-bin/setdata";
constexpr const char* kRecorderClockUrl = "/cgi-bin/status.cgi?UID=%s&HTML=as_status.html&TEMP=%ld";

// Mode 2: summer time follows the programmed periods.
constexpr int32_t kSummerTimeByPeriods = 2;

}  // namespace

long CameraSetup::GetDevTimeZone(KivaraTimezoneInfo* out) {
  constexpr Fn fn = Fn::kGetDevTimeZone;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  // Nowhere to put the answer: refused as the first argument (310), before
  // any request.
  if (out == nullptr) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1));
  const auto malformed = [&] { return core_.Fail(Lead::k1, Stage::k2, fn, kMalformed); };

  CameraExchange exchange(core_, running_, fn);
  if (int32_t code = exchange.Open(ErrorCodeOf(Lead::k1, Stage::k9, fn, 902)); code != 0) return core_.Fail(code);
  const int32_t device_type = core_.DeviceType();
  const bool recorder = device_type != kCamera && device_type != kEncoder;
  std::string page;
  if (int32_t code = exchange.Fetch(recorder ? Format(kRecorderPageUrl, TempValue()) : std::string(kCameraPageUrl),
                                    &page, Lead::k2);
      code != 0) {
    return core_.Fail(code);
  }

  // Filled here, copied to the caller only when complete.
  KivaraTimezoneInfo info{};
  if (!recorder) {
    if (ParseCameraTimeZone(page, &info) != 0) return malformed();
    *out = info;
    return 0;
  }
  const std::optional<int32_t> mode = ParseRecorderSummerMode(page);
  if (!mode) return malformed();
  info.lSummerTime = *mode;
  std::optional<int64_t> now;
  if (*mode == kSummerTimeByPeriods) {
    std::string status;
    if (int32_t code = exchange.Fetch(Format(kRecorderClockUrl, core_.Uid().c_str(), TempValue()), &status, Lead::k2);
        code != 0) {
      return core_.Fail(code);
    }
    now = ParseDeviceClock(status);
    if (!now) return malformed();
  }
  const int32_t model = core_.Identity().model_id;
  RecorderPeriods periods;
  if (ParseRecorderTimeZone(page, model == 12 || model == 13, &info, &periods) != 0) return malformed();
  if (now) info.lSummerTime = InSummerTime(periods, *now) ? 1 : 0;
  *out = info;
  return 0;
}

}  // namespace tarn
