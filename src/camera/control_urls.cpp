/*
 * Builds the request URLs of one control call, by device type, into numbered slots. A control that
 * moves fills its slot and marks it held; one that has come to rest fills it with a stop request
 * only if an earlier call left it held. The caller sends the filled slots in index order and keeps
 * the held flags per channel between calls, so a later call knows what must still be stopped.
 */
#include "camera/control_urls.h"

#include "core/device_request.h"
#include "core/device_type.h"

namespace tarn {
namespace {

// Brisk recorders: START while moving, END once when the movement stops.
constexpr const char* kBriskPanTilt = "/cgi-bin/camctl.cgi?UID=%s&CH=%d&CMD=PT&X=%02d&Y=%02d&CTRL=START&TEMP=%ld";
constexpr const char* kBriskPanTiltEnd = "/cgi-bin/camctl.cgi?UID=%s&CH=%d&CMD=PT&CTRL=END&TEMP=%ld";
// The word inserted after CTRL= may bring a further parameter with it: zoom code 1 gives
// CTRL=WIDE&CTRL=START, while the stop gives just CTRL=END.
constexpr const char* kBriskZoom = "/cgi-bin/camctl.cgi?UID=%s&CH=%d&CMD=ZOOM&CTRL=%s&TEMP=%ld";
constexpr const char* kBriskFocus = "/cgi-bin/camctl.cgi?UID=%s&CH=%d&CMD=FOCUS&CTRL=%s&TEMP=%ld";
constexpr const char* kBriskIris = "/cgi-bin/camctl.cgi?UID=%s&CH=%d&CMD=IRIS&CTRL=%s&TEMP=%ld";
constexpr const char* kBriskEnd = "END";

// Cobalt and Flint recorders.
constexpr const char* kRecorderMove = "/cgi-bin/directctrl.cgi?UID=%s&DPAN=%d&DTILT=%d&ZOOM=%d&CH=%d&TEMP=%ld";
constexpr const char* kRecorderFocus = "/cgi-bin/directctrl.cgi?UID=%s&FOCUS=%d&CH=%d&TEMP=%ld";
constexpr const char* kRecorderIris = "/cgi-bin/camctl.cgi?UID=%s&CMD=IRIS&CTRL=%s&CH=%d&TEMP=%ld";

// Cameras.
constexpr const char* kCameraPanTilt = "/cgi-bin/directctrl?dpan=%d&dtilt=%d&TEMP=%ld";
constexpr const char* kCameraAbsoluteStyle = "/cgi-bin/directctrl?pan=%d&tilt=%d&zoom=%d&TEMP=%ld";
constexpr const char* kCameraMove = "/cgi-bin/directctrl?dpan=%d&dtilt=%d&zoom=%d&TEMP=%ld";
constexpr const char* kCameraFocus = "/cgi-bin/directctrl?focus=%d&TEMP=%ld";
constexpr const char* kCameraZoomSteps = "/cgi-bin/camctrl?times=%s&TEMP=%ld";
constexpr const char* kCameraBright = "/cgi-bin/camctrl?bright=%s&TEMP=%ld";

// Encoders.
constexpr const char* kEncoderMove = "/cgi-bin/directctrl?dpan=%d&dtilt=%d&zoom=%d&CH=%d&TEMP=%ld";
constexpr const char* kEncoderFocus = "/cgi-bin/directctrl?focus=%d&CH=%d&TEMP=%ld";
constexpr const char* kEncoderBright = "/cgi-bin/camctrl?bright=%s&CH=%d&TEMP=%ld";

// The code is the result of SignCode, 1 for negative and 2 for positive, so zoom -3 arrives as 1
// and reads WIDE. Zero never gets here, as Slot builds the movement URL only for a moving control.
const char* BriskZoomText(int32_t code) { return code == 1 ? "WIDE&CTRL=START" : "TELE&CTRL=START"; }
const char* BriskFocusText(int32_t code) { return code == 1 ? "NEAR&CTRL=START" : "FAR&CTRL=START"; }
const char* IrisText(int32_t iris) {
  return iris == 1 ? "OPEN&CTRL=START" : (iris == 2 ? "CLOSE&CTRL=START" : "RESET&HTML=cgiblank.html");
}
const char* ZoomStepText(int32_t code) { return code == 1 ? "down" : "up"; }
// The last case is iris 3, the remaining value that CamControl lets through besides 0.
const char* BrightText(int32_t iris) { return iris == 1 ? "up" : (iris == 2 ? "down" : "1"); }

bool In(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// Slot i while its control moves (held from then on) or, once it stops,
// the stop request when there is one (hold released).
template <typename Moving, typename Stop>
void Slot(ControlRequests* out, std::array<bool, kControlSlots>* held, int i, bool moving, Moving moving_url,
          Stop stop_url) {
  // The URLs come as callables so that only the one needed is formatted. A control that neither
  // moves nor was held leaves its slot empty, and the sender skips it.
  if (moving) {
    (*held)[i] = true;
    out->slots[i] = moving_url();
  } else if ((*held)[i]) {
    (*held)[i] = false;
    // The hold is released before the stop is sent. The caller recognizes a stop by a filled slot
    // that is no longer held, and sets the flag again if the request fails.
    out->slots[i] = stop_url();
  }
}

// For controls without a stop request: the hold is released but the slot stays empty, so nothing
// is sent.
std::string None() { return {}; }

}  // namespace

// Changes the held flags in place, so a caller that then drops the requests must restore them, as
// CamControl does when it refuses a call over the job limit.
ControlRequests BuildControlRequests(const ControlTarget& t, const ControlValues& v,
                                     std::array<bool, kControlSlots>* held) {
  ControlRequests out;
  const char* uid = t.uid.c_str();
  const int ch = t.channel;
  const long temp = t.temp;
  const bool pan_tilt = v.pan != 0 || v.tilt != 0;
  const bool moving = pan_tilt || v.zoom != 0;
  switch (t.device_type) {
    case kBrisk:
      // Pan and tilt are -16..16 here after SixteenStep, and 16 stands for rest on an axis: pan
      // 256 became 16 and gives X=00, pan -256 gives X=32, pan 0 gives X=16.
      Slot(
          &out, held, 0, pan_tilt, [&] { return Format(kBriskPanTilt, uid, ch, 16 - v.pan, 16 - v.tilt, temp); },
          [&] { return Format(kBriskPanTiltEnd, uid, ch, temp); });
      Slot(
          &out, held, 1, v.zoom != 0, [&] { return Format(kBriskZoom, uid, ch, BriskZoomText(v.zoom), temp); },
          [&] { return Format(kBriskZoom, uid, ch, kBriskEnd, temp); });
      Slot(
          &out, held, 2, v.focus != 0, [&] { return Format(kBriskFocus, uid, ch, BriskFocusText(v.focus), temp); },
          [&] { return Format(kBriskFocus, uid, ch, kBriskEnd, temp); });
      Slot(
          &out, held, 3, v.iris != 0, [&] { return Format(kBriskIris, uid, ch, IrisText(v.iris), temp); },
          [&] { return Format(kBriskIris, uid, ch, kBriskEnd, temp); });
      // The job thus ends after one cycle while its slots stay held, which is what lets a later
      // call send END.
      out.repeat = false;  // the recorder keeps moving until END
      return out;
    case kCobalt:
    case kFlint: {
      // Pan, tilt and zoom share one request and one slot. If zoom stops while pan goes on, the
      // new movement carries ZOOM=0 and no separate stop is needed.
      auto move = [&](int32_t p, int32_t tl, int32_t z) { return Format(kRecorderMove, uid, p, tl, z, ch, temp); };
      Slot(
          &out, held, 0, moving, [&] { return move(v.pan, v.tilt, v.zoom); }, [&] { return move(0, 0, 0); });
      Slot(
          &out, held, 1, v.focus != 0, [&] { return Format(kRecorderFocus, uid, v.focus, ch, temp); },
          [&] { return Format(kRecorderFocus, uid, 0, ch, temp); });
      Slot(
          &out, held, 2, v.iris != 0, [&] { return Format(kRecorderIris, uid, IrisText(v.iris), ch, temp); }, None);
      break;
    }
    case kCamera: {
      const int32_t m = t.model_id;
      // The models whose zoom CameraRules turned into code 1 or 2. Zoom gets a slot of its own, as
      // the code would be wrong as a signed number in the move request.
      const bool steps_zoom = In(m, 101, 103) || m == 105 || m == 106;
      if (steps_zoom) {
        Slot(
            &out, held, 0, pan_tilt, [&] { return Format(kCameraPanTilt, v.pan, v.tilt, temp); },
            [&] { return Format(kCameraPanTilt, 0, 0, temp); });
      } else {
        // Both formats take the same arguments in the same order, so one Slot call serves either.
        const char* format = m == 104 || m == 107 || m == 117 ? kCameraAbsoluteStyle : kCameraMove;
        Slot(
            &out, held, 0, moving, [&] { return Format(format, v.pan, v.tilt, v.zoom, temp); },
            [&] { return Format(format, 0, 0, 0, temp); });
      }
      Slot(
          &out, held, 1, v.focus != 0, [&] { return Format(kCameraFocus, v.focus, temp); },
          [&] { return Format(kCameraFocus, 0, temp); });
      if (steps_zoom) {
        Slot(
            &out, held, 2, v.zoom != 0, [&] { return Format(kCameraZoomSteps, ZoomStepText(v.zoom), temp); }, None);
      }
      Slot(
          &out, held, 3, v.iris != 0, [&] { return Format(kCameraBright, BrightText(v.iris), temp); }, None);
      break;
    }
    case kEncoder:
      Slot(
          &out, held, 0, moving, [&] { return Format(kEncoderMove, v.pan, v.tilt, v.zoom, ch, temp); },
          [&] { return Format(kEncoderMove, 0, 0, 0, ch, temp); });
      Slot(
          &out, held, 1, v.focus != 0, [&] { return Format(kEncoderFocus, v.focus, ch, temp); },
          [&] { return Format(kEncoderFocus, 0, ch, temp); });
      Slot(
          &out, held, 2, v.iris != 0, [&] { return Format(kEncoderBright, BrightText(v.iris), ch, temp); }, None);
      break;
    default:
      // An unknown device type gets no requests, and its held flags stay as they were.
      return out;
  }
  // Counts movements only, so a call that sends nothing but stops runs one cycle. With pan 5 and a
  // focus held from before, the pan request is sent again each cycle, while the focus stop is
  // cleared once answered.
  out.repeat = moving || v.focus != 0 || v.iris != 0;
  return out;
}

}  // namespace tarn
