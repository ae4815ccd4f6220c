// Scenario files of kivara-sim: what is read from them and what is refused,
// and the console's request log that scripts read back.
#include "sim/scenario.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <stdexcept>
#include <string>

#include "sim/sim_console.h"
#include "sim/sim_device.h"

namespace tarn::sim {
namespace {

using std::chrono::milliseconds;

TEST(ScenarioTest, DevicesAndStepsInTimeOrder) {
  const Scenario s = ParseScenario(R"({
    "devices": ["cobalt:CBT-6407", "camera"],
    "steps": [
      {"at": 2.5, "do": "rec 1 2 on"},
      {"at": 0.25, "do": "alarm 1 raise 3 1"},
      {"at": 2.5, "do": "alarm 1 clear"},
      {"at": 0, "do": "quit"}
    ]})");
  EXPECT_EQ(s.devices, (std::vector<std::string>{"cobalt:CBT-6407", "camera"}));
  ASSERT_EQ(s.steps.size(), 4u);
  EXPECT_EQ(s.steps[0].at, milliseconds(0));
  EXPECT_EQ(s.steps[0].command, "quit");
  EXPECT_EQ(s.steps[1].at, milliseconds(250));
  EXPECT_EQ(s.steps[2].at, milliseconds(2500));
  EXPECT_EQ(s.steps[2].command, "rec 1 2 on");  // same time: file order kept
  EXPECT_EQ(s.steps[3].command, "alarm 1 clear");

  const Scenario empty = ParseScenario("{}");
  EXPECT_TRUE(empty.devices.empty());
  EXPECT_TRUE(empty.steps.empty());
}

TEST(ScenarioTest, FaultyFilesAreRefusedWithTheirFault) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {"", "not valid JSON"},
      {R"({"steps": [)", "not valid JSON"},
      {"[]", "top level must be an object"},
      {R"({"device": []})", "unknown member \"device\""},
      {R"({"devices": "cobalt"})", "\"devices\" must be an array of texts"},
      {R"({"devices": [1]})", "\"devices\" must be an array of texts"},
      {R"({"devices": [""]})", "\"devices\" must be an array of texts"},
      {R"({"steps": {}})", "\"steps\" must be an array"},
      {R"({"steps": [1]})", "step 1 is not an object"},
      {R"({"steps": [{"do": "list"}]})", "step 1: \"at\" must be a number"},
      {R"({"steps": [{"at": "1", "do": "list"}]})", "step 1: \"at\" must be a number"},
      {R"({"steps": [{"at": 1, "do": "list"}, {"at": -0.5, "do": "list"}]})", "step 2: \"at\" must be between"},
      {R"({"steps": [{"at": 1e12, "do": "list"}]})", "step 1: \"at\" must be between"},
      {R"({"steps": [{"at": 1}]})", "step 1: \"do\" must be a command"},
      {R"({"steps": [{"at": 1, "do": 5}]})", "step 1: \"do\" must be a command"},
      {R"({"steps": [{"at": 1, "do": ""}]})", "step 1: \"do\" must be one command line"},
      {R"({"steps": [{"at": 1, "do": "list\nquit"}]})", "step 1: \"do\" must be one command line"},
      {R"({"steps": [{"at": 1, "do": "list", "then": 2}]})", "step 1: unknown member \"then\""},
  };
  for (const auto& c : cases) {
    try {
      ParseScenario(c.json);
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << " -> " << e.what();
    }
  }
}

TEST(ScenarioTest, UnreadableFileIsRefused) {
  EXPECT_THROW(LoadScenario("/nonexistent/scenario.json"), std::invalid_argument);
}

TEST(SimConsoleLogTest, ShowsTheLastRequestsWithPasswordsHidden) {
  DeviceConfig config;
  config.family = Family::kCobalt;
  SimDevice device(config);
  SimConsole console({&device});

  EXPECT_EQ(console.Execute("log 1").text, "no requests\n");
  httplib::Client client(device.address(), device.port());
  ASSERT_TRUE(client.Get("/cgi-bin/getinfo.cgi?TEMP=1"));
  ASSERT_TRUE(client.Get("/cgi-bin/ulogin.cgi?USER=abc&PASS=s3cret&KEY=k1"));
  ASSERT_TRUE(client.Get("/cgi-bin/hdrinfo.cgi?TEMP=2"));

  const SimConsole::Reply all = console.Execute("log 1");
  EXPECT_TRUE(all.ok);
  EXPECT_EQ(all.text,
            "GET /cgi-bin/getinfo.cgi?TEMP=1\n"
            "GET /cgi-bin/ulogin.cgi?USER=abc&PASS=***&KEY=k1\n"
            "GET /cgi-bin/hdrinfo.cgi?TEMP=2\n");
  EXPECT_EQ(console.Execute("log cobalt 2").text,
            "GET /cgi-bin/ulogin.cgi?USER=abc&PASS=***&KEY=k1\n"
            "GET /cgi-bin/hdrinfo.cgi?TEMP=2\n");

  for (const char* refused : {"log 1 0", "log 1 -3", "log 1 x", "log 2", "log"}) {
    EXPECT_FALSE(console.Execute(refused).ok) << refused;
  }
}

}  // namespace
}  // namespace tarn::sim
