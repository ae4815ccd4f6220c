// The camera positioning and settings state of a simulated device: absolute
// position, auxiliary outputs and, as they come, the camera settings and the
// time zone.
#ifndef TARN_SIM_CAMERA_SETUP_STATE_H_
#define TARN_SIM_CAMERA_SETUP_STATE_H_

#include <map>
#include <string>

namespace tarn::sim {

struct CameraPositionState {
  int pan = 0;
  int tilt = 0;
  int zoom = 10;
  int focus = 14;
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
};

}  // namespace tarn::sim

#endif  // TARN_SIM_CAMERA_SETUP_STATE_H_
