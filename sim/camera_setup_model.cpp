// The camera positioning and settings state changers of DeviceModel, and the
// lines that describe that state.
#include "sim/camera_setup_model.h"

#include "sim/device_model.h"
#include "sim/pages.h"

namespace tarn::sim {
namespace {

bool IsCameraLike(Family family) { return family == Family::kCamera || family == Family::kEncoder; }

bool IsShortPrintable(const std::string& text, std::size_t longest) {
  if (text.size() > longest) return false;
  for (char c : text) {
    if (c < ' ' || c >= 0x7f) return false;
  }
  return true;
}

}  // namespace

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

std::string DescribeCameraSetup(const CameraSetupState& setup, Family family) {
  const CameraPositionState& p = setup.position;
  std::string text;
  if (family == Family::kCamera) {
    text += "  position: pan " + std::to_string(p.pan) + ", tilt " + std::to_string(p.tilt) + ", zoom " +
            std::to_string(p.zoom) + ", focus " + std::to_string(p.focus) + "\n";
  }
  if (IsCameraLike(family)) {
    std::string outputs;
    for (const auto& [key, value] : setup.aux) {
      outputs += " " + std::to_string(key.first) + "/" + std::to_string(key.second) + "=" + value;
    }
    text += "  aux outputs (channel/output):" + (outputs.empty() ? std::string(" none set") : outputs) +
            "; sAUX=" + AuxInfoText(setup, family) + "\n";
  }
  text += "  last centering command: " + (setup.last_move.empty() ? std::string("none") : setup.last_move) + "\n";
  return text;
}

}  // namespace tarn::sim
