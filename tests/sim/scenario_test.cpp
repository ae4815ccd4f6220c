// Scenario files of kivara-sim: what is read from them, what is refused and
// where the fault is, the steps tried out before a run, and the console's
// request log that scripts read back.
#include "sim/scenario.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "sim/scenario_check.h"
#include "sim/sim_console.h"
#include "sim/sim_device.h"

namespace tarn::sim {
namespace {

using std::chrono::milliseconds;

TEST(ScenarioTest, DevicesStepsAndExpectationsAsWritten) {
  const Scenario s = ParseScenario(R"({
    "devices": ["cobalt:CBT-6407", "camera"],
    "steps": [
      {"at": 0, "do": "list"},
      {"at": 0.25, "do": "alarm 1 raise 3 1"},
      {"at": 0.25, "expect": {"device": 1, "path": "/cgi-bin/camctl.cgi",
                              "query": {"CH": "2", "NO": true}, "within": 3}},
      {"at": 2.5, "expect": {"device": "camera", "path": "/cgi-bin/getinfo"}},
      {"at": 2.5, "do": "quit"}
    ]})");
  EXPECT_EQ(s.devices, (std::vector<std::string>{"cobalt:CBT-6407", "camera"}));
  ASSERT_EQ(s.device_positions.size(), 2u);
  EXPECT_EQ(s.device_positions[1].line, 2);
  // Column 36 is the opening quote of "camera": the array opens in column 16, and the first text
  // with its quotes takes columns 17 to 33.
  EXPECT_EQ(s.device_positions[1].column, 36);
  ASSERT_EQ(s.steps.size(), 5u);
  EXPECT_EQ(s.steps[1].at, milliseconds(250));
  EXPECT_EQ(s.steps[1].command, "alarm 1 raise 3 1");
  EXPECT_EQ(s.steps[1].where.line, 5);
  // The position is that of the command text, not of the step's brace in column 7, so a message
  // about the command points right at it.
  EXPECT_EQ(s.steps[1].where.column, 26);
  ASSERT_TRUE(s.steps[2].expect.has_value());
  const RequestExpectation& e = *s.steps[2].expect;
  // The device was written as the number 1 and is kept as text, so numbers and names such as
  // "camera" share one field.
  EXPECT_EQ(e.device, "1");
  EXPECT_EQ(e.path, "/cgi-bin/camctl.cgi");
  ASSERT_EQ(e.query.size(), 2u);
  EXPECT_EQ(e.query[0], (std::pair<std::string, std::optional<std::string>>{"CH", "2"}));
  // A query value of true is read as nullopt, meaning any value, and Text() prints it as NO=*.
  EXPECT_EQ(e.query[1].second, std::nullopt);
  EXPECT_EQ(e.within, milliseconds(3000));
  EXPECT_EQ(s.steps[2].Text(), "expect 1 /cgi-bin/camctl.cgi CH=2 NO=* within 3 s");
  EXPECT_EQ(s.steps[3].expect->device, "camera");
  EXPECT_EQ(s.steps[3].expect->within, std::nullopt);
  EXPECT_EQ(s.steps[4].command, "quit");  // the same time as the step before

  // Both members are optional: an empty object is a valid scenario with nothing to do.
  const Scenario empty = ParseScenario("{}");
  EXPECT_TRUE(empty.devices.empty());
  EXPECT_TRUE(empty.steps.empty());
}

// A wrong value is reported where the value starts, a missing member where the enclosing object
// starts. In step 1 a text for "at" is thus 1:19, while no "at" at all is 1:12, the step's brace.
// A text that breaks off is reported one past its last character, as in 2:13.
TEST(ScenarioTest, FaultyFilesAreRefusedWithTheirFaultAndWhereItIs) {
  const struct {
    const char* json;
    const char* message;  // what() begins with it: "line:column: message"
  } cases[] = {
      {"", "1:1: not valid JSON"},
      {"{\n  \"steps\": [", "2:13: not valid JSON"},
      {"{\"steps\": [{\"at\": 1, \"do\": \"list\"},\n  {\"at\": 2 \"do\": \"list\"}]}", "2:15: not valid JSON"},
      {"[]", "1:1: the top level must be an object"},
      {R"({"device": []})", "1:12: unknown member \"device\""},
      {R"({"devices": "cobalt"})", "1:13: \"devices\" must be an array of texts"},
      {R"({"devices": ["camera", 1]})", "1:24: \"devices\" must be an array of texts"},
      {R"({"devices": [""]})", "1:14: \"devices\" must be an array of texts"},
      {R"({"steps": {}})", "1:11: \"steps\" must be an array"},
      {R"({"steps": [1]})", "1:12: step 1 is not an object"},
      {R"({"steps": [{"do": "list"}]})", "1:12: step 1: \"at\" must be a number"},
      {R"({"steps": [{"at": "1", "do": "list"}]})", "1:19: step 1: \"at\" must be a number"},
      {R"({"steps": [{"at": 1, "do": "list"}, {"at": -0.5, "do": "list"}]})", "1:44: step 2: \"at\" must be between"},
      {R"({"steps": [{"at": 1e12, "do": "list"}]})", "1:19: step 1: \"at\" must be between"},
      {"{\"steps\": [\n {\"at\": 2, \"do\": \"list\"},\n {\"at\": 1.5, \"do\": \"list\"}]}",
       "3:9: step 2: \"at\" 1.5 is earlier than the step before (2)"},
      {R"({"steps": [{"at": 1}]})", "1:12: step 1 needs either \"do\" or \"expect\""},
      {R"({"steps": [{"at": 1, "do": "list", "expect": {}}]})", "1:12: step 1 needs either \"do\" or \"expect\""},
      {R"({"steps": [{"at": 1, "do": 5}]})", "1:28: step 1: \"do\" must be a command text"},
      {R"({"steps": [{"at": 1, "do": ""}]})", "1:28: step 1: \"do\" must be one command line"},
      {R"({"steps": [{"at": 1, "do": "list\nquit"}]})", "1:28: step 1: \"do\" must be one command line"},
      {R"({"steps": [{"at": 1, "do": "list", "then": 2}]})", "1:44: step 1: unknown member \"then\""},
      {R"({"steps": [{"at": 1, "expect": "x"}]})", "1:32: step 1: \"expect\" must be an object"},
      {R"({"steps": [{"at": 1, "expect": {"path": "/a"}}]})", "1:32: step 1: \"expect\" needs a \"device\""},
      {R"({"steps": [{"at": 1, "expect": {"device": -1, "path": "/a"}}]})", "1:43: step 1: \"device\" must be"},
      {R"({"steps": [{"at": 1, "expect": {"device": 1}}]})", "1:32: step 1: \"path\" must be a path"},
      {R"({"steps": [{"at": 1, "expect": {"device": 1, "path": "a.cgi"}}]})", "1:54: step 1: \"path\" must be a path"},
      {R"({"steps": [{"at": 1, "expect": {"device": 1, "path": "/a?B=1"}}]})", "1:54: step 1: \"path\" must be a path"},
      {R"({"steps": [{"at": 1, "expect": {"device": 1, "path": "/a", "query": []}}]})",
       "1:69: step 1: \"query\" must be an object"},
      {R"({"steps": [{"at": 1, "expect": {"device": 1, "path": "/a", "query": {"CH": 2}}}]})",
       "1:76: step 1: the value of \"CH\" must be a text, or true for any value"},
      {R"({"steps": [{"at": 1, "expect": {"device": 1, "path": "/a", "query": {"CH": false}}}]})",
       "1:76: step 1: the value of \"CH\""},
      {R"({"steps": [{"at": 1, "expect": {"device": 1, "path": "/a", "within": 0}}]})",
       "1:70: step 1: \"within\" must be a number of seconds above 0"},
      {R"({"steps": [{"at": 1, "expect": {"device": 1, "path": "/a", "when": 1}}]})",
       "1:68: step 1: unknown member \"when\" of \"expect\""},
  };
  for (const auto& c : cases) {
    try {
      ParseScenario(c.json);
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const ScenarioError& e) {
      // rfind with position 0 can match only at the very start, so this is a prefix test: the
      // expected text may leave out the end of a message but not its position.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.json << " -> " << e.what();
    }
  }
}

TEST(ScenarioTest, UnreadableFileIsRefused) {
  try {
    LoadScenario("/nonexistent/scenario.json");
    ADD_FAILURE() << "read";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot read /nonexistent/scenario.json");
    EXPECT_EQ(e.where().line, 0);
  }
}

TEST(ScenarioTest, StepsAreTriedOnTheDevicesBeforeTheRun) {
  DeviceConfig cobalt;
  cobalt.family = Family::kCobalt;
  DeviceConfig camera;
  camera.family = Family::kCamera;
  // The steps address these by position or by family name: 1 or cobalt, 2 or camera. They are only
  // configurations; the test itself starts no device.
  const std::vector<DeviceConfig> devices = {cobalt, camera};
  const struct {
    const char* steps;
    const char* message;  // empty: accepted
  } cases[] = {
      {R"({"at": 1, "do": "alarm 1 raise 3 1"}, {"at": 2, "do": "down 2"}, {"at": 3, "do": "reboot camera 500"},
          {"at": 4, "do": "end-session cobalt"}, {"at": 5, "expect": {"device": "camera", "path": "/cgi-bin/getinfo"}})",
       ""},
      // A camera on channel 9 is connected before it is disconnected.
      {R"({"at": 1, "do": "cam 1 9 connect"}, {"at": 2, "do": "cam 1 9 disconnect"})", ""},
      {R"({"at": 1, "do": "list"},
          {"at": 2, "do": "alram 1 raise 3 1"})",
       "2:27: step 2: unknown command \"alram 1 raise 3 1\""},
      {R"({"at": 1, "do": "rec 1 99 on"})", "1:28: step 1: \"rec 1 99 on\" refused: no channel 99"},
      {R"({"at": 1, "do": "alarm 2 raise 3 1"})",
       "1:28: step 1: \"alarm 2 raise 3 1\" refused: alarm is for recorders only"},
      {R"({"at": 1, "do": "down 3"})", "1:28: step 1: \"down 3\" refused: no device 3"},
      {R"({"at": 1, "do": "slow 1 fast"})", "1:28: step 1: \"slow 1 fast\" refused: slow <dev> <ms>"},
      {R"({"at": 1, "do": "cam 1 9 disconnect"})", "1:28: step 1: \"cam 1 9 disconnect\" refused: cannot disconnect"},
      {R"({"at": 1, "expect": {"device": "encoder", "path": "/cgi-bin/getinfo"}})", "1:32: step 1: no device encoder"},
  };
  for (const auto& c : cases) {
    const Scenario scenario = ParseScenario(std::string("{\"steps\": [") + c.steps + "]}");
    try {
      CheckScenario(scenario, devices);
      EXPECT_STREQ(c.message, "") << c.steps;
    } catch (const ScenarioError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.steps << " -> " << e.what();
      // Needed next to the prefix test, because an empty message is a prefix of any error and a
      // wrongly refused scenario would otherwise pass.
      EXPECT_STRNE(c.message, "") << e.what();
    }
  }
}

// "family[:MODEL]" as kivara-sim takes it.
DeviceConfig ConfigOf(const std::string& device_text) {
  DeviceConfig config;
  // "cobalt:CBT-6407" gives the family "cobalt" and the model "CBT-6407". Without a colon the
  // whole text is the family and model_text keeps its default.
  const std::optional<Family> family = ParseFamily(device_text.substr(0, device_text.find(':')));
  EXPECT_TRUE(family.has_value()) << device_text;
  // The EXPECT above does not leave the function, and an ASSERT could not be used in one that
  // returns a value. The fallback lets it return a usable configuration while the test is already
  // marked as failed.
  config.family = family.value_or(Family::kBrisk);
  if (device_text.find(':') != std::string::npos) config.model_text = device_text.substr(device_text.find(':') + 1);
  return config;
}

// The scenarios that the documentation and the manual page show, between
// the given markers.
std::vector<std::string> Examples(const std::string& file, const std::string& open, const std::string& close) {
  // A file that cannot be opened is not reported here: it reads as empty text and yields no
  // examples. The callers' minimum counts are there to notice that.
  std::ifstream in(std::string(TARNLIB_SOURCE_DIR) + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> found;
  const std::string all = text.str();
  for (std::size_t at = all.find(open); at != std::string::npos; at = all.find(open, at + 1)) {
    const std::size_t from = at + open.size();
    const std::size_t end = all.find(close, from);
    // If the closing marker is missing, end is npos and substr cuts the length to what is left, so
    // the block runs to the end of the file.
    const std::string block = all.substr(from, end - from);
    // Blocks without "steps" are passed over, so other JSON in the documents is not checked as a
    // scenario.
    if (block.find("\"steps\"") != std::string::npos) found.push_back(block);
  }
  return found;
}

TEST(ScenarioTest, EveryScenarioOfTheDocumentationIsValid) {
  std::vector<std::string> examples = Examples("docs/kivara-sim.md", "```json\n", "```");
  EXPECT_GE(examples.size(), 9u);  // the extraction finds them
  // The opening marker includes the brace, to pick only .nf blocks that start with JSON. Examples
  // cuts the marker off, so the brace is put back before parsing.
  for (const std::string& example : Examples("sim/kivara-sim.1", ".nf\n{", ".fi")) examples.push_back("{" + example);
  EXPECT_GE(examples.size(), 10u);
  for (const std::string& example : examples) {
    try {
      const Scenario scenario = ParseScenario(example);
      std::vector<DeviceConfig> devices;
      for (const std::string& device_text : scenario.devices) devices.push_back(ConfigOf(device_text));
      CheckScenario(scenario, devices);
    } catch (const std::exception& e) {
      // Caught inside the loop, so one faulty example is reported with its text and the others are
      // still checked.
      ADD_FAILURE() << e.what() << "\n" << example;
    }
  }
}

TEST(SimConsoleLogTest, ShowsTheLastRequestsWithPasswordsHidden) {
  DeviceConfig config;
  config.family = Family::kCobalt;
  SimDevice device(config);
  SimConsole console({&device});

  EXPECT_EQ(console.Execute("log 1").text, "no requests\n");
  httplib::Client client(device.address(), device.port());
  // Only an answer is required, whatever its status: the log is to show the requests, not whether
  // they succeeded.
  ASSERT_TRUE(client.Get("/cgi-bin/getinfo.cgi?TEMP=1"));
  ASSERT_TRUE(client.Get("/cgi-bin/ulogin.cgi?USER=abc&PASS=s3cret&KEY=k1"));
  ASSERT_TRUE(client.Get("/cgi-bin/hdrinfo.cgi?TEMP=2"));

  const SimConsole::Reply all = console.Execute("log 1");
  EXPECT_TRUE(all.ok);
  // Oldest first. Only the value of PASS is replaced by ***; the names, the order and the other
  // values stay as sent.
  EXPECT_EQ(all.text,
            "GET /cgi-bin/getinfo.cgi?TEMP=1\n"
            "GET /cgi-bin/ulogin.cgi?USER=abc&PASS=***&KEY=k1\n"
            "GET /cgi-bin/hdrinfo.cgi?TEMP=2\n");
  // A count of 2 drops the oldest of the three requests and keeps the order of the rest. The
  // password stays hidden here too, and the family name serves as well as the number.
  EXPECT_EQ(console.Execute("log cobalt 2").text,
            "GET /cgi-bin/ulogin.cgi?USER=abc&PASS=***&KEY=k1\n"
            "GET /cgi-bin/hdrinfo.cgi?TEMP=2\n");

  // The count must be a number above 0, the device must exist (there is only device 1) and it
  // cannot be left out.
  for (const char* refused : {"log 1 0", "log 1 -3", "log 1 x", "log 2", "log"}) {
    EXPECT_FALSE(console.Execute(refused).ok) << refused;
  }
}

}  // namespace
}  // namespace tarn::sim
