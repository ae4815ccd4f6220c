/*
 * Builds the single request path that carries out one camera operation. The device family selects
 * one of three builders, and each maps the operation kind to a printf-style pattern filled from
 * the target. A kind without a request in that family yields an empty string, which the caller has
 * to test before sending. Neither the channel nor the preset number is range-checked here, and the
 * capability rows are not consulted, so both checks belong before the call.
 */
#include "camera/operation_urls.h"

#include "camera/operation_capabilities.h"
#include "core/device_request.h"
#include "core/device_type.h"

namespace tarn {
namespace {

// Brisk recorders.
constexpr const char* kBriskAutoEnd = "/cgi-bin/camctl.cgi?UID=%s&CH=%ld&CMD=AUTOPAN&CTRL=END&TEMP=%ld";
// The command carries no kind: tracking, panning, sequence, sort and patrol all send this same
// start request on a Brisk recorder.
constexpr const char* kBriskAutoStart = "/cgi-bin/camctl.cgi?UID=%s&CH=%ld&CMD=AUTOPAN&CTRL=START&TEMP=%ld";
constexpr const char* kBriskFocus = "/cgi-bin/camctl.cgi?UID=%s&CH=%ld&CMD=FOCUS&CTRL=AUTO&HTML=cgiblank.html&TEMP=%ld";
// No TEMP value: the recorder passes the command on as it stands.
constexpr const char* kBriskPresetSet = "/cgi-bin/psdctl.cgi?UID=%s&FORMAT=1&TOADR=%s&CMD=GS1&PARAM=%05ld:903%04X";
// The preset is padded to two digits, so 5 becomes "05" and 100 stays "100". The recorder patterns
// below send it unpadded.
constexpr const char* kBriskPresetRecall = "/cgi-bin/camctl.cgi?UID=%s&CH=%ld&CMD=PRESET&NO=%02ld&TEMP=%ld";

// Cobalt and Flint recorders.
constexpr const char* kRecorderAutoEnd = "/cgi-bin/camctl.cgi?UID=%s&CMD=AUTOPAN&CTRL=END&CH=%ld&TEMP=%ld";
// CH stands after CTRL here but before CMD in the Brisk patterns. The arguments are still uid,
// channel, temp in both, and they must follow the order of the placeholders.
constexpr const char* kRecorderTrack = "/cgi-bin/camctl.cgi?UID=%s&CMD=AUTOTRACK&CTRL=START&CH=%ld&TEMP=%ld";
constexpr const char* kRecorderPan = "/cgi-bin/camctl.cgi?UID=%s&CMD=AUTOPAN&CTRL=START&CH=%ld&TEMP=%ld";
constexpr const char* kRecorderFocus =
    "/cgi-bin/camctl.cgi?UID=%s&CMD=FOCUS&CTRL=AUTO&CH=%ld&HTML=cgiblank.html&TEMP=%ld";
constexpr const char* kRecorderPresetSet = "/cgi-bin/camctl.cgi?UID=%s&CH=%ld&CMD=PRESETPRG&NO=%ld&TEMP=%ld";
constexpr const char* kRecorderPresetRecall = "/cgi-bin/camctl.cgi?UID=%s&CH=%ld&CMD=PRESET&NO=%ld&TEMP=%ld";
constexpr const char* kRecorderSequence = "/cgi-bin/camctl.cgi?UID=%s&CMD=PRESETSEQ&CTRL=START&CH=%ld&TEMP=%ld";
constexpr const char* kRecorderSort = "/cgi-bin/camctl.cgi?UID=%s&CMD=ATSORT&CTRL=START&CH=%ld&TEMP=%ld";
constexpr const char* kRecorderPatrol = "/cgi-bin/camctl.cgi?UID=%s&CMD=PATROL&CTRL=START&CH=%ld&TEMP=%ld";
constexpr const char* kPortForwarding = "/cgi-bin/nwportforward.cgi?UID=%s&HTML=sdk_portforwarding.html&TEMP=%ld";

// Cameras (the encoder forms add "&ch=%ld" before "&TEMP").
constexpr const char* kCameraPresetDelete = "/cgi-bin/camposiset?presetdel=%ld&TEMP=%ld";
constexpr const char* kCameraBackFocus = "/cgi-bin/back_focus?auto=on&TEMP=%ld";
constexpr const char* kCameraImageMode = "/cgi-bin/image_adjust?sd=%ld&TEMP=%ld";

// The camera's automatic-mode command of a kind: "atmode=...", "af=on".
const char* CameraModeQuery(int32_t kind, long value) {
  // A null result means the kind is no mode command, and CameraUrl then looks for another page.
  // The value is read for kPatrol only.
  switch (kind) {
    case kAutoOff:
      return "atmode=off";
    case kAutoTrack:
      return "atmode=attrack";
    case kAutoPan:
      return "atmode=atpan";
    case kAutoFocus:
      return "af=on";
    case kPresetSequence:
      return "atmode=seq";
    case kAutoSort:
      return "atmode=sort";
    case kPatrol:
      switch (value) {
        case 2:
          return "atmode=patrol2";
        case 3:
          return "atmode=patrol3";
        case 4:
          return "atmode=patrol4";
        // Patrol 1 has no number in its command, and any value outside 2 to 4 also ends up here.
        default:
          return "atmode=patrol";
      }
    default:
      return nullptr;
  }
}

std::string BriskUrl(const OperationTarget& t, int32_t kind) {
  // Points into the target's own string, which outlives the call.
  const char* uid = t.uid.c_str();
  switch (kind) {
    case kAutoOff:
      return Format(kBriskAutoEnd, uid, t.channel, t.temp);
    case kAutoTrack:
    case kAutoPan:
    case kPresetSequence:
    case kAutoSort:
    case kPatrol:
      return Format(kBriskAutoStart, uid, t.channel, t.temp);
    case kAutoFocus:
      return Format(kBriskFocus, uid, t.channel, t.temp);
    case kPresetSet:
      // The one Brisk request without temp. Channel 3 and preset 1 give PARAM=00003:9030064, since
      // the code 100 is 64 in hexadecimal.
      return Format(kBriskPresetSet, uid, t.control_address.c_str(), t.channel, BriskPresetCode(t.value));
    case kPresetRecall:
      return Format(kBriskPresetRecall, uid, t.channel, t.value, t.temp);
    default:
      return {};
  }
}

std::string RecorderUrl(const OperationTarget& t, int32_t kind) {
  const char* uid = t.uid.c_str();
  switch (kind) {
    case kAutoOff:
      return Format(kRecorderAutoEnd, uid, t.channel, t.temp);
    case kAutoTrack:
      return Format(kRecorderTrack, uid, t.channel, t.temp);
    case kAutoPan:
      return Format(kRecorderPan, uid, t.channel, t.temp);
    case kAutoFocus:
      return Format(kRecorderFocus, uid, t.channel, t.temp);
    case kPresetSet:
      return Format(kRecorderPresetSet, uid, t.channel, t.value, t.temp);
    case kPresetRecall:
      return Format(kRecorderPresetRecall, uid, t.channel, t.value, t.temp);
    case kPresetDelete:
      // Neither uid nor channel goes into this path: the forwarded port it is sent to already
      // selects the channel's camera.
      return Format(kCameraPresetDelete, t.value, t.temp);
    case kPresetSequence:
      return Format(kRecorderSequence, uid, t.channel, t.temp);
    case kAutoSort:
      return Format(kRecorderSort, uid, t.channel, t.temp);
    case kPatrol:
      // The patrol number in the target's value is not sent; only the camera and encoder commands
      // tell patrols apart.
      return Format(kRecorderPatrol, uid, t.channel, t.temp);
    default:
      return {};
  }
}

std::string CameraUrl(const OperationTarget& t, int32_t kind) {
  // Cameras and encoders share the pages and differ in the channel argument. Tracking on encoder
  // channel 2 with temp 7 gives "/cgi-bin/camctrl?atmode=attrack&ch=2&TEMP=7"; a camera gets the
  // same path without "&ch=2".
  const bool encoder = t.device_type == kEncoder;
  // "&ch=N" on encoders, nothing on cameras.
  const std::string ch = encoder ? Format("&ch=%ld", t.channel) : std::string();
  // Mode commands are tried first, so the switch below is left with presets, back focus and image
  // mode.
  if (const char* mode = CameraModeQuery(kind, t.value)) {
    return Format("/cgi-bin/camctrl?%s%s&TEMP=%ld", mode, ch.c_str(), t.temp);
  }
  switch (kind) {
    case kPresetSet:
      return Format("/cgi-bin/camposiset?presetset=%ld%s&TEMP=%ld", t.value, ch.c_str(), t.temp);
    case kPresetRecall:
      return Format("/cgi-bin/camctrl?preset=%ld%s&TEMP=%ld", t.value, ch.c_str(), t.temp);
    case kPresetDelete:
      // Encoders have no request for deletion, back focus or image mode, which agrees with the
      // rows of the identified encoder models.
      return encoder ? std::string() : Format(kCameraPresetDelete, t.value, t.temp);
    case kBackFocus:
      return encoder ? std::string() : Format(kCameraBackFocus, t.temp);
    case kImageMode:
      return encoder ? std::string() : Format(kCameraImageMode, t.value, t.temp);
    default:
      return {};
  }
}

}  // namespace

// The code jumps between 64 and 65: preset 64 gives 163, sent as 00A3, and preset 65 gives 4460,
// sent as 116C. The last one, 256, gives 4651, sent as 122B.
uint32_t BriskPresetCode(long preset) { return static_cast<uint32_t>(preset <= 64 ? preset + 99 : preset + 4395); }

std::string OperationUrl(const OperationTarget& target, int32_t kind) {
  switch (target.device_type) {
    case kBrisk:
      return BriskUrl(target, kind);
    case kCobalt:
    case kFlint:
      return RecorderUrl(target, kind);
    case kCamera:
    case kEncoder:
      return CameraUrl(target, kind);
    default:
      return {};
  }
}

// ParsePortForwardAnswer reads the page this path returns; the port it finds is where the recorder
// form of the preset delete goes.
std::string PortForwardingUrl(const std::string& uid, long temp) { return Format(kPortForwarding, uid.c_str(), temp); }

}  // namespace tarn
