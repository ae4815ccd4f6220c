/*
 * Rehearses a scenario by executing its commands on throwaway devices and turns the first refusal
 * into a ScenarioError at that step's position. Expectations are only checked for a device that
 * the console finds. The quit flag of a reply is not looked at, so steps after a "quit" are
 * checked too.
 */
#include "sim/scenario_check.h"

#include <memory>

#include "sim/sim_console.h"
#include "sim/sim_device.h"

namespace tarn::sim {

void CheckScenario(const Scenario& scenario, const std::vector<DeviceConfig>& devices) {
  std::vector<std::unique_ptr<SimDevice>> offline;
  std::vector<SimDevice*> handles;
  for (const DeviceConfig& config : devices) {
    offline.push_back(SimDevice::Offline(config));
    handles.push_back(offline.back().get());
  }
  // The handles are borrowed from offline, which is declared first and so outlives the console.
  SimConsole console(handles);
  for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
    const ScenarioStep& step = scenario.steps[i];
    const std::string where = "step " + std::to_string(i + 1) + ": ";
    if (step.expect) {
      if (console.FindDevice(step.expect->device) == nullptr) {
        throw ScenarioError(step.where, where + "no device " + step.expect->device);
      }
      continue;
    }
    // The state the steps before left is the state the step meets, apart
    // from what clients change meanwhile.
    const SimConsole::Reply reply = console.Execute(step.command);
    if (reply.ok) continue;
    // Only the first line of the reply goes into the error; without a line feed, substr takes the
    // whole text.
    const std::string reason = reply.text.substr(0, reply.text.find('\n'));
    if (reason.rfind("not understood", 0) == 0) {
      throw ScenarioError(step.where,
                          where + "unknown command \"" + step.command + "\" (kivara-sim's \"help\" lists them)");
    }
    throw ScenarioError(step.where, where + "\"" + step.command + "\" refused: " + reason);
  }
}

}  // namespace tarn::sim
