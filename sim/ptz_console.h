// The console commands that show and change the pan, tilt, zoom and focus
// state of a simulated device's channels, and a Cobalt recorder's port
// forwarding.
#ifndef TARN_SIM_PTZ_CONSOLE_H_
#define TARN_SIM_PTZ_CONSOLE_H_

#include <optional>
#include <string>
#include <vector>

#include "sim/sim_console.h"

namespace tarn::sim {

std::string PtzHelp();
// Runs the command in words (words[0] the command, words[1] the device) on
// model; nothing when the command is not one of these.
std::optional<SimConsole::Reply> ExecutePtzCommand(DeviceModel& model, const std::vector<std::string>& words);

}  // namespace tarn::sim

#endif  // TARN_SIM_PTZ_CONSOLE_H_
