// A scenario file for kivara-sim: the devices to run, console commands to
// run at set times, and requests that must arrive, so that a test of an
// application can script the devices' side and check what the application
// sent. The format:
//
//   {
//     "devices": ["cobalt:CBT-6407", "camera"],
//     "steps": [
//       {"at": 1.0, "do": "alarm 1 raise 3 1"},
//       {"at": 1.0, "expect": {"device": 1, "path": "/cgi-bin/camctl.cgi",
//                              "query": {"CH": "2", "CMD": "PRESET"}, "within": 3}},
//       {"at": 2.5, "do": "down 2"},
//       {"at": 30,  "do": "quit"}
//     ]
//   }
//
// "devices" holds "family[:MODEL]" texts as --device takes them; "at" is in
// seconds from the start of serving, never earlier than the step before;
// "do" is any console command. "expect" holds when a request to the device
// (a number from 1 or a family name, as the console takes it) with that
// path and every query key given arrives from "at" on, within "within"
// seconds (until the run ends when absent). A query value is a text that
// the request's value, percent-decoded, must equal, or true for any value.
// Docs: docs/kivara-sim.md.
#ifndef TARN_SIM_SCENARIO_H_
#define TARN_SIM_SCENARIO_H_

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/json_locator.h"

namespace tarn::sim {

struct RequestExpectation {
  std::string device;  // as the console names a device: "2", "cobalt"
  std::string path;
  // Key and the value it must have (nothing: any value), in file order.
  std::vector<std::pair<std::string, std::optional<std::string>>> query;
  std::optional<std::chrono::milliseconds> within;  // nothing: until the run ends
  // "expect 1 /cgi-bin/camctl.cgi CH=2 CMD=PRESET within 3 s"
  std::string Describe() const;
};

struct ScenarioStep {
  std::chrono::milliseconds at{0};
  std::string command;  // a console command; empty for an expectation
  std::optional<RequestExpectation> expect;
  TextPosition where;  // of its "do" or "expect" value
  // The command, or the expectation described.
  std::string Text() const;
};

struct Scenario {
  std::vector<std::string> devices;
  std::vector<TextPosition> device_positions;  // of each entry of "devices"
  std::vector<ScenarioStep> steps;             // in file order, which is time order
};

// A faulty scenario: what() is "LINE:COLUMN: what is wrong" (without the
// position when it is unknown).
class ScenarioError : public std::invalid_argument {
 public:
  ScenarioError(TextPosition where, const std::string& message);
  TextPosition where() const { return where_; }
  const std::string& message() const { return message_; }

 private:
  TextPosition where_;
  std::string message_;
};

// Reads a scenario from its JSON text; throws ScenarioError.
Scenario ParseScenario(std::string_view json_text);

// Reads the file at path; a file that cannot be read also throws
// ScenarioError.
Scenario LoadScenario(const std::string& path);

}  // namespace tarn::sim

#endif  // TARN_SIM_SCENARIO_H_
