// The programs of examples/, built against the installed package, run
// against the installed kivara-sim: what they print and how they exit.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tools/child_process.h"

namespace tarn::testing {
namespace {

// The tests start a simulator on a scenario file, read the two ports it announces, then run the
// example programs against those ports and check exit status and printed text. SetUp leaves the
// process and the ports in the fixture, the tests pass a port to Run, and TearDown ends the
// process. The scenario must be on disk before the simulator starts, and the ports can be read
// only after it has printed them.
const std::string kExamples = EXAMPLES_DIR;
const std::string kSim = std::string(INSTALLED_BIN_DIR) + "/kivara-sim";

// A kivara-sim with a Cobalt recorder (device 1) and a camera (device 2),
// and the scenario's state changes one after another from about a second on.
class ExamplesTest : public ::testing::Test {
 protected:
  // A failed ASSERT returns from here early; GoogleTest then skips the test body but still calls
  // TearDown.
  void SetUp() override {
    // One file per test process: the tests run in parallel.
    path_ = ::testing::TempDir() + "examples_scenario_" + std::to_string(getpid()) + ".json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the simulator opens it.
    std::ofstream(path_) << R"({"devices": ["cobalt:CBT-6407", "camera:CM-104"],
      "steps": [{"at": 1.0, "do": "alarm 1 raise 3 1"}, {"at": 1.2, "do": "rec 1 2 on"},
                {"at": 1.4, "do": "cam 1 1 disconnect"}]})";
    sim_ = std::make_unique<ChildProcess>(kSim, std::vector<std::string>{kSim, "--scenario", path_, "--no-input"});
    ASSERT_TRUE(sim_->started());
    ASSERT_TRUE(sim_->WaitForOutput("Running until", 10000)) << sim_->out();
    std::size_t at = 0;
    // The first match is the recorder's port and the second the camera's, in the order of the
    // scenario's devices. Carrying the position over keeps the second search from finding the
    // first port again.
    for (std::string* port : {&recorder_port_, &camera_port_}) {
      at = sim_->out().find("HttpPort=", at);
      ASSERT_NE(at, std::string::npos) << sim_->out();
      // Skips the 9 characters of "HttpPort=". The conversion then stops at the first character
      // that is not a digit.
      at += 9;
      *port = std::to_string(std::stoi(sim_->out().substr(at)));
    }
  }
  void TearDown() override {
    std::remove(path_.c_str());
    if (!sim_) return;
    sim_->Signal(SIGTERM);
    // So each test also requires the simulator to end with status 0 after SIGTERM.
    EXPECT_EQ(sim_->Finish(10000).exit_status, 0);
  }

  // The arguments are taken by value because the program's path is put in front of them. The
  // password travels in the environment, not on the command line.
  static ChildResult Run(const std::string& program, std::vector<std::string> args,
                         const std::string& password = "admin") {
    const std::string path = kExamples + "/" + program;
    args.insert(args.begin(), path);
    return RunChild(path, args, 30000, {"KIVARA_PASSWORD=" + password});
  }

  std::string path_;
  std::unique_ptr<ChildProcess> sim_;
  std::string recorder_port_, camera_port_;
};

TEST_F(ExamplesTest, DeviceInfoPrintsTheRecorderAndItsCameras) {
  const ChildResult run = Run("device_info/kivara-device-info", {"127.0.0.1", recorder_port_, "1"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Only the text before the first "camera " is compared exactly. If no camera line is printed,
  // find returns npos and the whole output is compared.
  EXPECT_EQ(run.out.substr(0, run.out.find("camera ")),
            "model:       CBT-6407 (class 7)\n"
            "version:     3.20\n"
            "MAC address: 02:00:5E:10:01:01\n");
  // Camera 1 is disconnected by the scenario; camera 2 stays as it is.
  EXPECT_NE(run.out.find("camera  2:   CM-104, Camera 02, connected\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST_F(ExamplesTest, DeviceInfoPrintsTheCamera) {
  const ChildResult run = Run("device_info/kivara-device-info", {"127.0.0.1", camera_port_, "2"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out,
            "model:       KV-CM-104 (class 100)\n"
            "version:     1.40\n"
            "MAC address: 02:00:5E:20:02:01\n");
}

TEST_F(ExamplesTest, FailuresEndWithTheLibrarysMessageAndStatusOne) {
  const struct {
    std::vector<std::string> args;
    std::string password;
    int exit_status;
    std::string err_start;
  } cases[] = {
      {{"127.0.0.1", recorder_port_, "1"}, "wrong", 1, "Login failed: [Kivara] "},
      {{"127.0.0.1", recorder_port_, "7"}, "admin", 1, "SetParameter failed: [Kivara] "},
      {{"127.0.0.1"}, "admin", 2, "usage: "},
  };
  for (const auto& c : cases) {
    const ChildResult run = Run("device_info/kivara-device-info", c.args, c.password);
    EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
    // A message shorter than the expected start gives a shorter substring, so it fails the
    // comparison without throwing.
    EXPECT_EQ(run.err.substr(0, c.err_start.size()), c.err_start) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(ExamplesTest, WatchPrintsTheAlarmRecordingAndCameraChanges) {
  const ChildResult run = Run("watch/kivara-watch-events", {"127.0.0.1", recorder_port_, "1", "3"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Each search starts at the beginning of the output, so the order of the lines is not checked.
  for (const char* line : {"alarm: indication 1, source 3, message 1, device time ", "recording channel 2: recording\n",
                           "camera channel 1: status 2\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_EQ(run.out.find("error:"), std::string::npos) << run.out;
}

TEST_F(ExamplesTest, CameraMovesWithinItsLimitsAndSwitchesTheOutput) {
  const ChildResult run =
      Run("camera/kivara-camera-position", {"127.0.0.1", camera_port_, "3599", "-120", "300", "2000"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Pan 3599 and zoom 300 come back as 3500 and 220, while tilt and focus stay as given.
  EXPECT_EQ(run.out,
            "position: pan 3500, tilt -120, zoom 220, focus 2000\n"
            "preset 1 stored\n"
            "went to preset 1\n"
            "auxiliary output 0: on\n"
            "auxiliary output 0: off\n");

  // These values are refused with status 1, where the first set was adjusted and accepted.
  const ChildResult refused =
      Run("camera/kivara-camera-position", {"127.0.0.1", camera_port_, "3600", "0", "10", "14"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.err.substr(0, 23), "SetCamPosition failed: ") << refused.err;
}

TEST_F(ExamplesTest, SearchPrintsTheRecordersEvents) {
  const ChildResult run = Run("search/kivara-search-events", {"127.0.0.1", recorder_port_});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::size_t first_line = run.out.find('\n');
  ASSERT_NE(first_line, std::string::npos) << run.out;
  // Reads the leading digits and gives 0 when there are none, which the next check catches.
  const long count = std::atol(run.out.c_str());
  EXPECT_GT(count, 0) << run.out;
  EXPECT_EQ(run.out.substr(0, first_line), std::to_string(count) + " results");
  // One line per result after the count.
  long lines = 0;
  for (char c : run.out) lines += c == '\n';
  // With 3 results there must be 4 newlines, so the last line has to end with one too.
  EXPECT_EQ(lines, count + 1) << run.out;

  // An end before the start is refused by the library, after the login.
  const ChildResult refused =
      Run("search/kivara-search-events", {"127.0.0.1", recorder_port_, "2026/02/01 00:00:00", "2026/01/01 00:00:00"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.err.substr(0, 26), "SearchOperationEx failed: ") << refused.err;
}

}  // namespace
}  // namespace tarn::testing
