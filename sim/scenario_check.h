// A scenario tried out before it runs: every step in order on offline
// devices of the configurations it will run with, so that a misspelt
// command, a bad argument or a device that is not there stops the program
// before any device serves.
#ifndef TARN_SIM_SCENARIO_CHECK_H_
#define TARN_SIM_SCENARIO_CHECK_H_

#include <vector>

#include "sim/device_config.h"
#include "sim/scenario.h"

namespace tarn::sim {

// Throws ScenarioError at the first step that the console refuses, or whose
// expectation names no device.
void CheckScenario(const Scenario& scenario, const std::vector<DeviceConfig>& devices);

}  // namespace tarn::sim

#endif  // TARN_SIM_SCENARIO_CHECK_H_
