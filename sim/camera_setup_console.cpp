#include "sim/camera_setup_console.h"

#include "sim/console_reply.h"

namespace tarn::sim {
using console::Done;
using console::Number;
using console::Refused;

std::string CameraSetupHelp() {
  return "  pos <dev> <pan> <tilt> <zoom> <focus> camera: set the absolute position\n"
         "  aux <dev> text <text>                 what the information page writes after sAUX=\n"
         "  aux <dev> state                       sAUX= follows the output state again\n"
         "pos and aux are for cameras (aux also encoders).\n";
}

std::optional<SimConsole::Reply> ExecuteCameraSetupCommand(DeviceModel& model, const std::vector<std::string>& w) {
  const std::string& cmd = w[0];
  const Family family = model.identity().family;
  if (cmd == "pos") {
    if (family != Family::kCamera) return Refused("pos is for cameras only");
    if (w.size() != 6) return Refused("pos <dev> <pan> <tilt> <zoom> <focus>");
    const std::optional<int> pan = Number(w[2]), tilt = Number(w[3]), zoom = Number(w[4]), focus = Number(w[5]);
    if (!pan || !tilt || !zoom || !focus) return Refused("pos needs four numbers");
    model.SetCameraPosition(CameraPositionState{*pan, *tilt, *zoom, *focus});
    return Done("position set");
  }
  if (cmd == "aux") {
    if (family != Family::kCamera && family != Family::kEncoder) return Refused("aux is for cameras and encoders");
    if (w.size() == 3 && w[2] == "state") {
      model.SetAuxText("");
      return Done("sAUX follows the output state");
    }
    if (w.size() == 4 && w[2] == "text") {
      if (!model.SetAuxText(w[3])) return Refused("a text is at most 32 printable characters");
      return Done("sAUX=" + w[3]);
    }
    return Refused("aux <dev> text <text> | state");
  }
  return std::nullopt;
}

}  // namespace tarn::sim
