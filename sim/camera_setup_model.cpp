// The camera positioning and settings state changers of DeviceModel, and the
// lines that describe that state.
#include "sim/camera_setup_model.h"

#include <cstdio>

#include "sim/device_model.h"
#include "sim/pages.h"

namespace tarn::sim {
namespace {

// The two families that are not recorders.
bool IsCameraLike(Family family) { return family == Family::kCamera || family == Family::kEncoder; }

// The length is counted in bytes. Bytes from 0x80 up fail whether char is signed (they are below '
// ') or unsigned (they are above 0x7f). CR and LF fail too, so an accepted text stays on one line.
// An empty text passes, which SetAuxText relies on.
bool IsShortPrintable(const std::string& text, std::size_t longest) {
  if (text.size() > longest) return false;
  for (char c : text) {
    if (c < ' ' || c >= 0x7f) return false;
  }
  return true;
}

// Pads to two digits, 3 giving "03"; the buffer holds even the longest int with its sign.
std::string Two(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", v);
  return text;
}

std::string ClockText(const SimClock& c) {
  return std::to_string(c.year) + "/" + Two(c.month) + "/" + Two(c.day) + " " + Two(c.hour) + ":" + Two(c.minute) +
         ":" + Two(c.second);
}

// "YY/MM/DD hh:mm" of a ten-digit moment.
std::string MomentText(const std::string& m) {
  // Needs all ten digits, so callers handle an empty moment first: "2603290200" gives "26/03/29
  // 02:00".
  return m.substr(0, 2) + "/" + m.substr(2, 2) + "/" + m.substr(4, 2) + " " + m.substr(6, 2) + ":" + m.substr(8, 2);
}

// Empty is valid and means not programmed.
bool IsMoment(const std::string& m) {
  if (m.empty()) return true;
  if (m.size() != 10) return false;
  for (char c : m) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// Open to every family; passing nothing puts the device back on the computer's time.
void DeviceModel::SetClock(const std::optional<SimClock>& clock) {
  std::lock_guard<std::mutex> lock(mu_);
  state_.camera_setup.clock = clock;
}

bool DeviceModel::SetTimeZoneIndex(int index) {
  // The largest index of the family's table (recorders of models 12 and 13
  // have one more); beyond it only to show how the library refuses it.
  if (index < 0 || index > 99) return false;
  // As in the other setters, the arguments are checked before the lock is taken, so a refused call
  // leaves the state untouched; mu_ guards the write to state_.
  std::lock_guard<std::mutex> lock(mu_);
  state_.settings.time_zone_index = index;
  return true;
}

bool DeviceModel::SetSummerTime(int mode) {
  // Mode 2, by the periods, exists on recorders only, so other families stop at 1.
  if (mode < 0 || mode > (IsRecorder(id_.family) ? 2 : 1)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  state_.settings.summer_time = mode;
  return true;
}

bool DeviceModel::SetSummerPeriod(int period, const std::string& on, const std::string& off) {
  // Both moments are checked before either is stored, so a refusal never leaves a period half
  // changed. Either one may be empty on its own.
  if (!IsRecorder(id_.family) || period < 1 || period > 10 || !IsMoment(on) || !IsMoment(off)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  // Periods count from 1 and the array from 0: period 10 is stored at index 9.
  state_.settings.summer_periods[period - 1][0] = on;
  state_.settings.summer_periods[period - 1][1] = off;
  return true;
}

bool DeviceModel::SetLedMode(int mode) {
  if (id_.family != Family::kCamera || mode < 0 || mode > 13) return false;
  std::lock_guard<std::mutex> lock(mu_);
  state_.camera_setup.led_mode = mode;
  return true;
}

bool DeviceModel::SetSelectedUser(const std::string& name) {
  if (id_.family != Family::kCamera || !IsShortPrintable(name, 64)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  state_.camera_setup.user = name;
  return true;
}

bool DeviceModel::SetMulticast(const std::string& page, int on) {
  const bool camera = id_.family == Family::kCamera;
  // Cameras have four pages, encoders the first two, and recorders are refused below: "set_h264_2"
  // is accepted on a camera but not on an encoder. MulticastPage stores under the same names,
  // taken from the end of the request path, so both ways reach the same entry.
  const bool known =
      page == "set_mpeg" || page == "set_h264" || (camera && (page == "set_mpeg_2" || page == "set_h264_2"));
  if (!IsCameraLike(id_.family) || !known || on < 0 || on > 1) return false;
  std::lock_guard<std::mutex> lock(mu_);
  state_.camera_setup.multicast[page] = on;
  return true;
}

// Encoders are accepted here as well; the console's pos command is narrower and takes cameras
// only.
bool DeviceModel::SetCameraPosition(const CameraPositionState& position) {
  if (!IsCameraLike(id_.family)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  state_.camera_setup.position = position;
  return true;
}

bool DeviceModel::SetAuxText(const std::string& text) {
  if (!IsCameraLike(id_.family) || !IsShortPrintable(text, 32)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  state_.camera_setup.aux_text = text;
  return true;
}

// Takes no lock itself, so the state passed in must not change during the call. Lines that do not
// apply to the family are left out.
std::string DescribeCameraSetup(const DeviceState& state, Family family) {
  const CameraSetupState& setup = state.camera_setup;
  const CameraPositionState& p = setup.position;
  std::string text;
  if (family == Family::kCamera) {
    text += "  position: pan " + std::to_string(p.pan) + ", tilt " + std::to_string(p.tilt) + ", zoom " +
            std::to_string(p.zoom) + ", focus " + std::to_string(p.focus) + "\n";
  }
  if (IsCameraLike(family)) {
    std::string outputs;
    // The map's order sorts by channel, then output. Output 3 of channel 1 set to "no" is written
    // as " 1/3=no"; the leading blank separates entries and follows the label's colon.
    for (const auto& [key, value] : setup.aux) {
      outputs += " " + std::to_string(key.first) + "/" + std::to_string(key.second) + "=" + value;
    }
    text += "  aux outputs (channel/output):" + (outputs.empty() ? std::string(" none set") : outputs) +
            "; sAUX=" + AuxInfoText(setup, family) + "\n";
  }
  text += "  last centering command: " + (setup.last_move.empty() ? std::string("none") : setup.last_move) + "\n";
  text += "  clock: " + (setup.clock ? ClockText(*setup.clock) : std::string("the computer's local time")) + "\n";
  const DeviceSettings& settings = state.settings;
  text += "  time zone index " + std::to_string(settings.time_zone_index) + ", summer time " +
          std::to_string(settings.summer_time) + "\n";
  if (IsRecorder(family)) {
    for (int i = 0; i < 10; ++i) {
      const std::string& on = settings.summer_periods[i][0];
      const std::string& off = settings.summer_periods[i][1];
      // Only a period with both ends empty is skipped; with one end missing it is still listed,
      // with "--" in that place.
      if (on.empty() && off.empty()) continue;
      text += "  summer-time period " + std::to_string(i + 1) + ": " +
              (on.empty() ? std::string("--") : MomentText(on)) + " to " +
              (off.empty() ? std::string("--") : MomentText(off)) + "\n";
    }
  }
  if (IsCameraLike(family)) {
    std::string pages;
    // A page that was switched off again is still listed, as in "set_mpeg=0"; " off" appears only
    // if no page was ever set.
    for (const auto& [page, on] : setup.multicast) pages += " " + page + "=" + std::to_string(on);
    text += "  automatic multicast:" + (pages.empty() ? std::string(" off") : pages) + "\n";
  }
  if (family == Family::kCamera) {
    text += "  LED mode " + std::to_string(setup.led_mode) + ", user \"" + setup.user + "\"\n";
  }
  return text;
}

}  // namespace tarn::sim
