// The camera settings: aspect ratio, automatic multicast, clock, current user
// and indicator LED of a directly addressed camera or encoder.
#include <cstring>

#include "camera/camera_clock.h"
#include "camera/camera_setup.h"
#include "core/device_request.h"
#include "platform/http_url.h"
#include "search/date_time_check.h"

namespace tarn {
namespace {

// First index is the stream less 1, second is 1 for codec 3 and 0 for codec 1: stream 2 with codec
// 3 picks set_h264_2.
constexpr const char* kMulticastUrls[2][2] = {
    {"/cgi-bin/set_mpeg?multicast_auto=%ld&TEMP=%ld", "/cgi-bin/set_h264?multicast_auto=%ld&TEMP=%ld"},
    {"/cgi-bin/set_mpeg_2?multicast_auto=%ld&TEMP=%ld", "/cgi-bin/set_h264_2?multicast_auto=%ld&TEMP=%ld"},
};
// The hour goes with an am or pm word, so it has to be a twelve-hour value.
constexpr const char* kCameraTimeUrl =
    "/cgi-bin/set_basic?set_year=%d&set_month=%d&set_day=%d&set_hour=%d&set_min=%d&set_sec=%d&set_ampm=%s&"
    "summer_time=%ld&set_time=1&TEMP=%ld";
constexpr const char* kSelectUserUrl = "/cgi-bin/select_user?name=%s&TEMP=%ld";
constexpr const char* kLedUrl = "/cgi-bin/ledctrl?mode=%ld&TEMP=%ld";

constexpr std::size_t kDateTimeLength = 19;
constexpr std::size_t kMaxUserName = 64;
constexpr long kMaxLedMode = 13;

bool IsCameraOrEncoder(int32_t device_type) { return device_type == kCamera || device_type == kEncoder; }

}  // namespace

// Answered from the identity held by the session, without a request. The value belongs to the
// device as a whole; the channel is range-checked but does not select anything.
long CameraSetup::GetCamAspectRatio(long channel, long* ratio) {
  constexpr Fn fn = Fn::kGetCamAspectRatio;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  if (!ChannelInRange(channel)) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 1));
  // Nowhere to store the answer: refused as the second argument (320).
  if (ratio == nullptr) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(2));
  *ratio = core_.Identity().wide_aspect;
  return 0;
}

long CameraSetup::SetMultiAutoStMode(long channel, long multicast_auto, long codec, long stream) {
  constexpr Fn fn = Fn::kSetMultiAutoStMode;
  // Parameters are enough: this setting needs no login.
  if (core_.State() == kNoParameters) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  const int32_t device_type = core_.DeviceType();
  if (!IsCameraOrEncoder(device_type)) return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  const bool camera = device_type == kCamera;
  // A camera has one channel and two streams, an encoder four channels and one stream, so channel
  // 2 is accepted for an encoder only and stream 2 for a camera only.
  if (channel < 1 || channel > (camera ? 1 : 4)) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1));
  if (multicast_auto < 0 || multicast_auto > 1) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(2));
  if (codec != 1 && codec != 3) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(3));
  // This check also keeps the index stream - 1 inside the two rows of kMulticastUrls.
  if (stream < 1 || stream > (camera ? 2 : 1)) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(4));

  // The encoder's channel is checked but not sent.
  const std::string path = Format(kMulticastUrls[stream - 1][codec == 3 ? 1 : 0], multicast_auto, TempValue());
  // The exchange must be told that no login is needed, to match the state check above, which lets
  // a session with parameters but no login through.
  CameraExchange exchange(core_, running_, fn, /*needs_login=*/false);
  int32_t code = exchange.Open(NoChannel(fn));
  if (code == 0) code = exchange.Get(path);
  return code == 0 ? 0 : core_.Fail(code);
}

long CameraSetup::SetCameraTime(const char* date_time, long summer_time) {
  constexpr Fn fn = Fn::kSetCameraTime;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  if (!IsCameraOrEncoder(core_.DeviceType())) return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  // The scan stops after 20 characters, so an overlong text is recognised without reading to its
  // end: it measures 20, not 19, and is refused.
  if (date_time == nullptr || strnlen(date_time, kDateTimeLength + 1) != kDateTimeLength) {
    return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1));
  }
  const std::string_view text(date_time, kDateTimeLength);
  // The format is checked before the limits and before the fields are read, since those work on a
  // text already known to have the right shape. The upper limit is tested before the lower one,
  // and summer_time last, so a bad date hides a bad summer_time.
  if (!CheckDateTimeFormat(text)) return core_.Fail(Lead::k2, Stage::k1, fn, 653);
  if (!CheckUpperDateLimit(text, DateLimit::kCameraTime)) return core_.Fail(Lead::k2, Stage::k1, fn, 651);
  if (!CheckLowerDateLimit(text)) return core_.Fail(Lead::k2, Stage::k1, fn, 652);
  if (summer_time < 0 || summer_time > 1) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(2));

  const ClockFields t = NormalizeClockFields(ReadClockFields(text));
  // The fields are normalised first and the hour split afterwards, so the am or pm word belongs to
  // the hour that is actually sent.
  const ClockHour12 h = ToTwelveHourClock(t.hour);
  const std::string path = Format(kCameraTimeUrl, t.year, t.month, t.day, h.hour, t.minute, t.second,
                                  h.pm ? "pm" : "am", summer_time, TempValue());
  CameraExchange exchange(core_, running_, fn);
  int32_t code = exchange.Open(NoChannel(fn));
  if (code == 0) code = exchange.Get(path);
  return code == 0 ? 0 : core_.Fail(code);
}

// A null name is treated like an empty one and is not refused.
long CameraSetup::SetPersonalID(const char* name) {
  constexpr Fn fn = Fn::kSetPersonalID;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  if (core_.DeviceType() != kCamera) return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  const std::string_view text =
      name == nullptr ? std::string_view() : std::string_view(name, strnlen(name, kMaxUserName + 1));
  // The length was measured up to 65 characters, one more than allowed, so 64 passes and anything
  // longer shows up as 65.
  if (text.size() > kMaxUserName) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1));

  // Every byte but an ASCII letter or digit goes as %XX ("-._~" too).
  const std::string path = Format(kSelectUserUrl, PercentEncodeAllButAlnum(text).c_str(), TempValue());
  CameraExchange exchange(core_, running_, fn);
  int32_t code = exchange.Open(NoChannel(fn));
  if (code == 0) code = exchange.Get(path);
  return code == 0 ? 0 : core_.Fail(code);
}

long CameraSetup::CameraLEDControl(long mode) {
  constexpr Fn fn = Fn::kCameraLEDControl;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  if (core_.DeviceType() != kCamera) return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  // Modes 0 to 13 are accepted, both ends included.
  if (mode < 0 || mode > kMaxLedMode) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1));

  CameraExchange exchange(core_, running_, fn);
  int32_t code = exchange.Open(NoChannel(fn));
  // The path is built and sent only once the channel is open; an error from either step reaches
  // the single Fail below.
  if (code == 0) code = exchange.Get(Format(kLedUrl, mode, TempValue()));
  return code == 0 ? 0 : core_.Fail(code);
}

}  // namespace tarn
