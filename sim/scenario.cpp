/*
 * Turns the JSON text of a scenario into a Scenario, or throws a ScenarioError at the first fault
 * it meets. LoadScenario reads the file and hands its text to ParseScenario, which runs a Reader
 * over it. The Reader parses the whole document first, then checks and copies the members one
 * after another. Parsed values carry no position, so the Reader builds the JSON path of a value
 * and looks that path up in the original text whenever a position is needed.
 */
#include "sim/scenario.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tarn::sim {
namespace {

// Far more than any script needs; keeps a broken file from filling memory.
constexpr std::size_t kMostEntries = 10000;
constexpr std::size_t kLongestText = 4096;
constexpr double kLatestStepSeconds = 7 * 24 * 3600.0;

using Json = nlohmann::json;
using Path = std::vector<JsonPathStep>;

// The %g format drops trailing zeros: 2.5 gives "2.5" and 30.0 gives "30".
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

std::string Seconds(std::chrono::milliseconds ms) { return Seconds(ms.count() / 1000.0); }

// One line of printable text, as commands, paths and query parts must be.
bool IsLine(const std::string& text) {
  if (text.empty() || text.size() > kLongestText) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) return false;
  }
  return true;
}

// Holds only a view of the text, which must outlive the Reader; the Scenario it returns owns its
// strings.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Never returns, so the code after a failed check can rely on what was checked. The path must
  // lead to a value in the text; for an absent member, callers pass the path of the enclosing
  // object.
  [[noreturn]] void Fail(const Path& path, const std::string& message) const {
    throw ScenarioError(PositionOfOffset(text_, LocateJsonValue(text_, path)), message);
  }

  Scenario Read() {
    Json doc;
    try {
      doc = Json::parse(text_);
    } catch (const Json::parse_error& e) {
      // The parser's message names only a byte.
      throw ScenarioError(PositionOfOffset(text_, e.byte == 0 ? 0 : e.byte - 1), "not valid JSON");
    }
    if (!doc.is_object()) Fail({}, "the top level must be an object");
    for (const auto& [key, value] : doc.items()) {
      // Unknown members are errors, so a misspelt "step" is reported instead of giving a scenario
      // without steps.
      if (key != "devices" && key != "steps") Fail({key}, "unknown member \"" + key + "\"");
    }
    Scenario scenario;
    // Both members are optional; an absent one leaves its list empty.
    if (doc.contains("devices")) ReadDevices(doc["devices"], scenario);
    if (doc.contains("steps")) ReadSteps(doc["steps"], scenario);
    return scenario;
  }

 private:
  void ReadDevices(const Json& devices, Scenario& scenario) const {
    if (!devices.is_array() || devices.size() > kMostEntries)
      Fail({"devices"}, "\"devices\" must be an array of texts");
    for (std::size_t i = 0; i < devices.size(); ++i) {
      const Path path = {"devices", i};
      if (!devices[i].is_string() || !IsLine(devices[i].get_ref<const std::string&>())) {
        Fail(path, "\"devices\" must be an array of texts");
      }
      scenario.devices.push_back(devices[i].get<std::string>());
      // Pushed together with the text above, so device_positions[i] belongs to devices[i].
      scenario.device_positions.push_back(PositionOfOffset(text_, LocateJsonValue(text_, path)));
    }
  }

  void ReadSteps(const Json& steps, Scenario& scenario) const {
    if (!steps.is_array() || steps.size() > kMostEntries) Fail({"steps"}, "\"steps\" must be an array");
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Json& step = steps[i];
      const Path path = {"steps", i};
      const std::string where = "step " + std::to_string(i + 1);
      if (!step.is_object()) Fail(path, where + " is not an object");
      for (const auto& [key, value] : step.items()) {
        if (key != "at" && key != "do" && key != "expect")
          Fail({"steps", i, key}, where + ": unknown member \"" + key + "\"");
      }
      ScenarioStep read;
      read.at = ReadTime(step, path, where);
      // Equal times are allowed and keep their file order. The runner stops at the first step that
      // is not yet due, so it depends on times that never go back.
      if (!scenario.steps.empty() && read.at < scenario.steps.back().at) {
        Fail({"steps", i, "at"}, where + ": \"at\" " + Seconds(read.at) + " is earlier than the step before (" +
                                     Seconds(scenario.steps.back().at) + ")");
      }
      const bool does = step.contains("do");
      // The two tests are equal when both members are there or both are missing, and either case
      // is refused.
      if (does == step.contains("expect")) Fail(path, where + " needs either \"do\" or \"expect\"");
      Path value_path = {"steps", i, does ? "do" : "expect"};
      // Stored for later, because a command the console refuses is only found after parsing, when
      // the text is no longer at hand.
      read.where = PositionOfOffset(text_, LocateJsonValue(text_, value_path));
      if (does) {
        if (!step["do"].is_string()) Fail(value_path, where + ": \"do\" must be a command text");
        read.command = step["do"].get<std::string>();
        if (!IsLine(read.command)) Fail(value_path, where + ": \"do\" must be one command line");
      } else {
        read.expect = ReadExpectation(step["expect"], value_path, where);
      }
      scenario.steps.push_back(std::move(read));
    }
  }

  std::chrono::milliseconds ReadTime(const Json& step, const Path& path, const std::string& where) const {
    if (!step.contains("at") || !step["at"].is_number()) {
      // A missing "at" has no position of its own, so the error then points at the whole step.
      Fail(step.contains("at") ? Path{path[0], path[1], "at"} : path, where + ": \"at\" must be a number of seconds");
    }
    const double at = step["at"].get<double>();
    // The range is checked before the conversion, so that llround gets a finite value that fits.
    if (!std::isfinite(at) || at < 0 || at > kLatestStepSeconds) {
      Fail({path[0], path[1], "at"},
           where + ": \"at\" must be between 0 and " + std::to_string(static_cast<long>(kLatestStepSeconds)));
    }
    // Rounds to the nearest millisecond, so 2.5 becomes 2500 and a product a hair below a whole
    // number loses nothing.
    return std::chrono::milliseconds(std::llround(at * 1000));
  }

  RequestExpectation ReadExpectation(const Json& expect, const Path& path, const std::string& where) const {
    if (!expect.is_object()) Fail(path, where + ": \"expect\" must be an object");
    auto at = [&path](const std::string& key) {
      Path p = path;
      p.push_back(key);
      return p;
    };
    for (const auto& [key, value] : expect.items()) {
      if (key != "device" && key != "path" && key != "query" && key != "within") {
        Fail(at(key), where + ": unknown member \"" + key + "\" of \"expect\"");
      }
    }
    RequestExpectation e;
    if (!expect.contains("device")) Fail(path, where + ": \"expect\" needs a \"device\"");
    const Json& device = expect["device"];
    // Only whole numbers without a sign count as device numbers: 1 becomes "1", while -1 and 1.5
    // are refused. Whether the device exists is not tested here.
    if (device.is_number_unsigned()) {
      e.device = std::to_string(device.get<uint64_t>());
    } else if (device.is_string() && IsLine(device.get_ref<const std::string&>())) {
      e.device = device.get<std::string>();
    } else {
      Fail(at("device"), where + ": \"device\" must be a device number or a family name");
    }
    // The order of the tests matters: get_ref throws on a value that is not a string, and [0]
    // needs the text that IsLine has found not to be empty. A '?' is refused because query parts
    // belong in "query".
    if (!expect.contains("path") || !expect["path"].is_string() ||
        !IsLine(expect["path"].get_ref<const std::string&>()) ||
        expect["path"].get_ref<const std::string&>()[0] != '/' ||
        expect["path"].get_ref<const std::string&>().find_first_of("?# ") != std::string::npos) {
      Fail(expect.contains("path") ? at("path") : path,
           where + ": \"path\" must be a path such as \"/cgi-bin/status.cgi\"");
    }
    e.path = expect["path"].get<std::string>();
    if (expect.contains("query")) {
      const Json& query = expect["query"];
      if (!query.is_object() || query.size() > kMostEntries) Fail(at("query"), where + ": \"query\" must be an object");
      for (const auto& [key, value] : query.items()) {
        Path p = at("query");
        p.push_back(key);
        // '=' and '&' separate the parts of a query string, so they cannot be in a key.
        if (!IsLine(key) || key.find_first_of("=&") != std::string::npos)
          Fail(p, where + ": a query key must be a name");
        // true is stored as an empty optional, which stands for any value; false falls through to
        // the error.
        if (value.is_boolean() && value.get<bool>()) {
          e.query.emplace_back(key, std::nullopt);
        } else if (value.is_string() && value.get_ref<const std::string&>().size() <= kLongestText) {
          // Unlike a key, a value may be empty or hold control characters; only its length is
          // limited.
          e.query.emplace_back(key, value.get<std::string>());
        } else {
          Fail(p, where + ": the value of \"" + key + "\" must be a text, or true for any value");
        }
      }
    }
    if (expect.contains("within")) {
      const Json& within = expect["within"];
      // The type test comes first because get<double> throws on a value that is not a number. An
      // absent "within" leaves the optional empty, so the expectation has no deadline of its own.
      if (!within.is_number() || !std::isfinite(within.get<double>()) || within.get<double>() <= 0 ||
          within.get<double>() > kLatestStepSeconds) {
        Fail(at("within"), where + ": \"within\" must be a number of seconds above 0");
      }
      e.within = std::chrono::milliseconds(std::llround(within.get<double>() * 1000));
    }
    return e;
  }

  std::string_view text_;
};

}  // namespace

std::string RequestExpectation::Describe() const {
  std::string text = "expect " + device + " " + path;
  // An any-value entry is shown as "CH=*", a fixed one as "CH=2".
  for (const auto& [key, value] : query) text += " " + key + "=" + (value ? *value : "*");
  if (within) text += " within " + Seconds(*within) + " s";
  return text;
}

std::string ScenarioStep::Text() const { return expect ? expect->Describe() : command; }

// The base class gets the text with its position, such as "4:12: not valid JSON", while message_
// keeps it without. A line number of 0 leaves the prefix out.
ScenarioError::ScenarioError(TextPosition where, const std::string& message)
    : std::invalid_argument(
          where.line > 0 ? std::to_string(where.line) + ":" + std::to_string(where.column) + ": " + message : message),
      where_(where),
      message_(message) {}

Scenario ParseScenario(std::string_view json_text) { return Reader(json_text).Read(); }

Scenario LoadScenario(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError({}, "cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  // A file can open and still fail while being read. An empty file is no such failure: it goes on
  // to the parser, which rejects it as not valid JSON.
  if (in.bad()) throw ScenarioError({}, "cannot read " + path);
  return ParseScenario(text.str());
}

}  // namespace tarn::sim
