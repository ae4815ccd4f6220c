// kivara info --json against a kivara-sim program: the two programs agree.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tools/child_process.h"
#include "tools/json_reader.h"

namespace tarn::testing {
namespace {

TEST(KivaraWithSim, InfoJsonDescribesTheSimulatedRecorder) {
#if !defined(KIVARA_TOOL_PATH) || !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara or kivara-sim is not built";
#else
  ChildProcess sim(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--device", "cobalt:CBT-6407", "--no-input"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(sim.WaitForOutput("Running until SIGINT or SIGTERM.", 10000)) << sim.out();
  const std::string marker = "HttpPort=";
  const std::size_t at = sim.out().find(marker);
  ASSERT_NE(at, std::string::npos) << sim.out();
  const std::string port = std::to_string(std::stoi(sim.out().substr(at + marker.size())));

  const ChildResult run = RunChild(
      KIVARA_TOOL_PATH,
      {KIVARA_TOOL_PATH, "info", "--json", "--host", "127.0.0.1", "--port", port, "--type", "1", "--user", "admin"},
      20000, {"KIVARA_PASSWORD=admin"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const auto json = ParseJson(run.out);
  ASSERT_TRUE(json.has_value()) << run.out;
  EXPECT_EQ((*json)["model_name"].string, "CBT-6407");
  EXPECT_EQ((*json)["model_class"].number, 7);
  EXPECT_EQ((*json)["mac"].string.size(), 17u);
  EXPECT_FALSE((*json)["version"].string.empty());
  EXPECT_EQ((*json)["uid"].string.size(), 16u);
  const auto& cameras = (*json)["cameras"].array;
  ASSERT_EQ(cameras.size(), 64u);  // found without knowing the channel count
  EXPECT_EQ(cameras[0]["model"].string, "CM-10x");
  EXPECT_EQ(cameras[0]["title"].string, "Camera 01");
  EXPECT_EQ(cameras[0]["status"].number, 1);
  EXPECT_EQ(cameras[63]["channel"].number, 64);
  EXPECT_EQ(cameras[63]["status"].number, 0);

  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Finish(10000).exit_status, 0);
#endif
}

// The port of the first device in kivara-sim's listing.
std::string FirstPort(const std::string& listing) {
  const std::string marker = "HttpPort=";
  const std::size_t at = listing.find(marker);
  return at == std::string::npos ? "" : std::to_string(std::stoi(listing.substr(at + marker.size())));
}

TEST(KivaraWithSim, ScenarioDevicesAndTimedStepsReachTheClient) {
#if !defined(KIVARA_TOOL_PATH) || !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara or kivara-sim is not built";
#else
  const std::string path = ::testing::TempDir() + "kivara_sim_scenario_" + std::to_string(getpid()) + ".json";
  std::ofstream(path) << R"({"devices": ["cobalt:CBT-6407"],
    "steps": [{"at": 0.3, "do": "rec 1 2 on"}, {"at": 0.2, "do": "alarm 1 raise 3 1"},
              {"at": 0.4, "do": "rec 1 99 on"}]})";
  ChildProcess sim(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--scenario", path, "--no-input"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(sim.WaitForOutput("scenario 0.4 s: rec 1 99 on  (refused)\nno channel 99\n", 10000)) << sim.out();
  EXPECT_NE(sim.out().find("device 1: cobalt CBT-6407"), std::string::npos) << sim.out();
  EXPECT_NE(sim.out().find("scenario 0.2 s: alarm 1 raise 3 1\nalarm raised\nscenario 0.3 s: rec 1 2 on\n"),
            std::string::npos)
      << sim.out();
  const std::string port = FirstPort(sim.out());
  ASSERT_FALSE(port.empty()) << sim.out();

  const std::vector<std::string> connection = {"--host", "127.0.0.1", "--port", port,
                                               "--type", "cobalt",    "--user", "admin"};
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), KIVARA_TOOL_PATH);
    args.insert(args.end(), connection.begin(), connection.end());
    return RunChild(KIVARA_TOOL_PATH, args, 20000, {"KIVARA_PASSWORD=admin"});
  };
  const ChildResult alarm = run({"alarm", "status", "--json"});
  EXPECT_EQ(alarm.out, "{\"indication\":1,\"meaning\":\"alarm\"}\n") << alarm.err;
  const ChildResult rec = run({"rec", "status", "2", "--json"});
  EXPECT_EQ(rec.out, "{\"channel\":2,\"status\":1,\"meaning\":\"recording\"}\n") << rec.err;

  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Finish(10000).exit_status, 0);
#endif
}

TEST(KivaraWithSim, FaultyScenarioIsAUsageError) {
#if !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara-sim is not built";
#else
  const std::string path = ::testing::TempDir() + "kivara_sim_bad_scenario_" + std::to_string(getpid()) + ".json";
  std::ofstream(path) << R"({"steps": [{"at": 1}]})";
  const ChildResult run = RunChild(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--scenario", path}, 10000);
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err, "kivara-sim: scenario: step 1: \"do\" must be a command text\n");
  EXPECT_EQ(run.out, "");  // no device was started
#endif
}

}  // namespace
}  // namespace tarn::testing
