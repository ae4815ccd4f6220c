// A scenario file for kivara-sim: the devices to run and console commands to
// run at set times, so that a test of an application can script the
// devices' side. The format:
//
//   {
//     "devices": ["cobalt:CBT-6407", "camera"],
//     "steps": [
//       {"at": 1.0, "do": "alarm 1 raise 3 1"},
//       {"at": 2.5, "do": "rec 1 2 on"},
//       {"at": 30,  "do": "quit"}
//     ]
//   }
//
// "devices" holds "family[:MODEL]" texts as --device takes them; "at" is in
// seconds from the start of serving; "do" is any console command.
#ifndef TARN_SIM_SCENARIO_H_
#define TARN_SIM_SCENARIO_H_

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::sim {

struct ScenarioStep {
  std::chrono::milliseconds at{0};
  std::string command;
};

struct Scenario {
  std::vector<std::string> devices;
  std::vector<ScenarioStep> steps;  // ordered by time; steps of one time keep their order
};

// Reads a scenario from its JSON text. Throws std::invalid_argument with a
// message that names the faulty member.
Scenario ParseScenario(std::string_view json_text);

// Reads the file at path; a file that cannot be read also throws
// std::invalid_argument.
Scenario LoadScenario(const std::string& path);

}  // namespace tarn::sim

#endif  // TARN_SIM_SCENARIO_H_
