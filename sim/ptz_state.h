// The pan, tilt, zoom and focus state of each channel of a simulated device:
// where the camera points, how fast it moves, its presets and the automatic
// mode it runs; and the port forwarding of a Cobalt recorder.
#ifndef TARN_SIM_PTZ_STATE_H_
#define TARN_SIM_PTZ_STATE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarn::sim {

struct PtzAxes {
  double pan = 0;
  double tilt = 0;
  double zoom = 0;
  double focus = 0;
};

struct PtzChannel {
  PtzAxes position;
  PtzAxes speed;         // units per second; continuous commands set it, a stop zeroes it
  int64_t since_ms = 0;  // when position was last brought up to date (monotonic)
  int iris = 0;          // brighter +1, darker -1, reset 0
  std::map<int, PtzAxes> presets;
  // Automatic mode as the console shows it: "off", "auto track", "auto pan",
  // "preset sequence", "auto sort", "patrol N".
  std::string mode = "off";
  int last_preset = 0;  // the preset last recalled (0: none, or the home position)
  int auto_focus_runs = 0;
  int back_focus_runs = 0;
  int image_mode = 0;
  int commands = 0;  // continuous-control commands taken
};

struct PtzState {
  std::vector<PtzChannel> channels;  // by channel number; entry 0 unused
  // Cobalt recorders: port forwarding on or off, and the forwarded port of
  // each channel's camera (0: none).
  bool port_forwarding = true;
  std::vector<int> forwarded_ports;  // by channel number; entry 0 unused
};

}  // namespace tarn::sim

#endif  // TARN_SIM_PTZ_STATE_H_
