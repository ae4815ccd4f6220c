// The changeable state of a simulated device, apart from its login sessions.
// Later state (camera position, presets, auxiliary outputs, events, logs,
// time zone) belongs here, next to the page that shows or changes it.
#ifndef TARN_SIM_DEVICE_STATE_H_
#define TARN_SIM_DEVICE_STATE_H_

#include <string>
#include <vector>

#include "sim/camera_setup_state.h"
#include "sim/device_config.h"
#include "sim/device_logs.h"
#include "sim/ptz_state.h"
#include "sim/recorded_events.h"

namespace tarn::sim {

struct AlarmState {
  int source = 0;
  int message = 0;
  int indication = 0;  // 0 no alarm, 1 alarm
};

// The camera behind one channel of a Cobalt recorder.
struct CameraSlot {
  bool present = false;    // false: the recorder reports "--" (no camera)
  bool connected = false;  // present but not connected: address not on the network page
  std::string model;       // channel-table text, e.g. "CM-10x"
  std::string title;
};

// The two login answers, for injecting an error code.
enum class LoginStep { kStart, kUlogin };

struct LoginBehaviour {
  LoginMode mode = LoginMode::kLoginKey;
  std::string forced_error;  // QT84_ERR code to answer with; empty: none
  LoginStep forced_error_step = LoginStep::kUlogin;
  // The next request of an open session ends it: the session is forced out
  // and the request gets the forced-logout answer.
  bool end_next_session = false;
};

// Settings that the extended-information page (recorders) and the settings
// page (cameras, encoders) show.
struct DeviceSettings {
  // Index into the family's time-zone table as the device writes it: 13 is
  // UTC on recorders, 25 on cameras and encoders.
  int time_zone_index = 13;
  int summer_time = 0;  // recorders 0 off, 1 on, 2 by the programmed periods; cameras 0 or 1
  // Recorders: the ten summer-time periods, start and end each as ten digits
  // YYMMDDhhmm, or empty when not programmed.
  std::string summer_periods[10][2];
  // Names of the camera's presets, in preset order (cameras only); texts of
  // at most 32 printable characters without '"'.
  std::vector<std::string> preset_names;
};

struct DeviceState {
  AlarmState alarm;
  std::vector<bool> recording;      // by channel number; entry 0 unused
  std::vector<CameraSlot> cameras;  // by channel number (Cobalt); entry 0 unused
  LoginBehaviour login;
  DeviceSettings settings;
  CameraSetupState camera_setup;  // cameras and encoders
  PtzState ptz;                   // every family, by channel
  DeviceLogs logs;                // recorders only
  RecordedEventsState recorded;   // recorders
};

}  // namespace tarn::sim

#endif  // TARN_SIM_DEVICE_STATE_H_
