// The camera positioning and settings state of a simulated device: absolute
// position, auxiliary outputs and, as they come, the camera settings and the
// time zone.
#ifndef TARN_SIM_CAMERA_SETUP_STATE_H_
#define TARN_SIM_CAMERA_SETUP_STATE_H_

#include <map>
#include <optional>
#include <string>

namespace tarn::sim {

struct CameraPositionState {
  int pan = 0;
  int tilt = 0;
  int zoom = 10;
  int focus = 14;
};

// A device clock set from the console or by the camera's clock page. It
// stands still: tests and demos see the time they set.
struct SimClock {
  int year = 2026;  // four digits
  int month = 1;
  int day = 1;
  int hour = 0;  // 0 to 23
  int minute = 0;
  int second = 0;
};

struct CameraSetupState {
  CameraPositionState position;
  // Output terminals by (channel, output number): "no" or "nc" as last set.
  std::map<std::pair<int, int>, std::string> aux;
  // The text the information page writes after "sAUX="; empty: derived from
  // the first output ("open" once set to "no", "close" otherwise).
  std::string aux_text;
  // The last centering command the device took, e.g. "point 320,240",
  // "steps -5,-4", "grid 15,16 on channel 1", "screen LU on channel 2",
  // "stop on channel 2"; empty before the first.
  std::string last_move;
  // The device clock; nothing: the computer's local time.
  std::optional<SimClock> clock;
  // Cameras: the indicator LED's mode (0 to 13) and the selected user.
  int led_mode = 0;
  std::string user;
  // Automatic multicast by video-settings page ("set_mpeg", "set_h264",
  // "set_mpeg_2", "set_h264_2"): 0 or 1; a page never set is off.
  std::map<std::string, int> multicast;
};

}  // namespace tarn::sim

#endif  // TARN_SIM_CAMERA_SETUP_STATE_H_
