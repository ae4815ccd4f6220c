// kivara info --json against a kivara-sim program: the two programs agree.
#include <gtest/gtest.h>
#include <signal.h>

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

}  // namespace
}  // namespace tarn::testing
