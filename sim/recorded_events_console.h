// The console commands that add, list and drop the recorded events of a
// simulated recorder and set how its searches go.
#ifndef TARN_SIM_RECORDED_EVENTS_CONSOLE_H_
#define TARN_SIM_RECORDED_EVENTS_CONSOLE_H_

#include <optional>
#include <string>
#include <vector>

#include "sim/sim_console.h"

namespace tarn::sim {

// The lines of the console's help text on these commands.
std::string RecordedEventsHelp();
// Runs the command in words (words[0] the command, words[1] the device) on
// model; nothing when the command is not one of these.
std::optional<SimConsole::Reply> ExecuteRecordedEventsCommand(DeviceModel& model,
                                                              const std::vector<std::string>& words);

}  // namespace tarn::sim

#endif  // TARN_SIM_RECORDED_EVENTS_CONSOLE_H_
