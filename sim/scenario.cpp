#include "sim/scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace tarn::sim {
namespace {

// Far more than any script needs; keeps a broken file from filling memory.
constexpr std::size_t kMostEntries = 10000;
constexpr std::size_t kLongestCommand = 4096;
constexpr double kLatestStepSeconds = 7 * 24 * 3600.0;

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument("scenario: " + what); }

}  // namespace

Scenario ParseScenario(std::string_view json_text) {
  const nlohmann::json doc = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) Fail("not valid JSON");
  if (!doc.is_object()) Fail("the top level must be an object");
  for (const auto& [key, value] : doc.items()) {
    if (key != "devices" && key != "steps") Fail("unknown member \"" + key + "\"");
  }

  Scenario scenario;
  if (doc.contains("devices")) {
    const nlohmann::json& devices = doc["devices"];
    if (!devices.is_array() || devices.size() > kMostEntries) Fail("\"devices\" must be an array of texts");
    for (const nlohmann::json& device : devices) {
      if (!device.is_string() || device.get_ref<const std::string&>().empty()) {
        Fail("\"devices\" must be an array of texts");
      }
      scenario.devices.push_back(device.get<std::string>());
    }
  }
  if (doc.contains("steps")) {
    const nlohmann::json& steps = doc["steps"];
    if (!steps.is_array() || steps.size() > kMostEntries) Fail("\"steps\" must be an array");
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const nlohmann::json& step = steps[i];
      const std::string where = "step " + std::to_string(i + 1);
      if (!step.is_object()) Fail(where + " is not an object");
      for (const auto& [key, value] : step.items()) {
        if (key != "at" && key != "do") Fail(where + ": unknown member \"" + key + "\"");
      }
      if (!step.contains("at") || !step["at"].is_number()) Fail(where + ": \"at\" must be a number of seconds");
      const double at = step["at"].get<double>();
      if (!std::isfinite(at) || at < 0 || at > kLatestStepSeconds) {
        Fail(where + ": \"at\" must be between 0 and " + std::to_string(static_cast<long>(kLatestStepSeconds)));
      }
      if (!step.contains("do") || !step["do"].is_string()) Fail(where + ": \"do\" must be a command text");
      const std::string& command = step["do"].get_ref<const std::string&>();
      if (command.empty() || command.size() > kLongestCommand || command.find('\n') != std::string::npos) {
        Fail(where + ": \"do\" must be one command line");
      }
      scenario.steps.push_back({std::chrono::milliseconds(std::llround(at * 1000)), command});
    }
  }
  std::stable_sort(scenario.steps.begin(), scenario.steps.end(),
                   [](const ScenarioStep& a, const ScenarioStep& b) { return a.at < b.at; });
  return scenario;
}

Scenario LoadScenario(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) Fail("cannot read " + path);
  return ParseScenario(text.str());
}

}  // namespace tarn::sim
