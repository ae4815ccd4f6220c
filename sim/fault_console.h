// The console commands with which a device goes away and comes back, and
// misbehaves in answering: down, up, reboot, stall, slow, http, end-session
// and normal.
#ifndef TARN_SIM_FAULT_CONSOLE_H_
#define TARN_SIM_FAULT_CONSOLE_H_

#include <optional>
#include <string>
#include <vector>

#include "sim/sim_console.h"

namespace tarn::sim {

std::string FaultHelp();
// Runs the command in words (words[0] the command, words[1] the device) on
// device; nothing when the command is not one of these.
std::optional<SimConsole::Reply> ExecuteFaultCommand(SimDevice& device, const std::vector<std::string>& words);
// One line on what the device is doing wrong, or "normal".
std::string DescribeFaults(const SimDevice& device);

}  // namespace tarn::sim

#endif  // TARN_SIM_FAULT_CONSOLE_H_
