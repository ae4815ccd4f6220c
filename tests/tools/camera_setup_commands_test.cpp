// kivara pos, center, aux and the camera settings and time-zone commands,
// run as a program against simulated devices in this process: what the tool
// prints, and the request the device received.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_device.h"
#include "tools/child_process.h"

namespace tarn::testing {
namespace {

#ifdef KIVARA_TOOL_PATH
constexpr const char* kTool = KIVARA_TOOL_PATH;
#else
constexpr const char* kTool = nullptr;
#endif

constexpr int kRunTimeoutMs = 20000;

const char* TypeName(sim::Family family) {
  switch (family) {
    case sim::Family::kBrisk:
      return "brisk";
    case sim::Family::kCobalt:
      return "cobalt";
    case sim::Family::kCamera:
      return "camera";
    case sim::Family::kEncoder:
      return "encoder";
    case sim::Family::kFlint:
      return "flint";
  }
  return "";
}

struct ToolRun {
  ChildResult result;
  std::vector<std::string> targets;  // requests the device received, in order
};

ToolRun RunOn(sim::SimDevice& device, sim::Family family, const std::vector<std::string>& words) {
  const sim::ConnectionParams c = device.connection();
  std::vector<std::string> args = {kTool};
  args.insert(args.end(), words.begin(), words.end());
  const std::vector<std::string> connection = {
      "--host",    c.http_url,  "--port", std::to_string(c.http_port), "--type", TypeName(family), "--user",
      c.user_name, "--timeout", "5"};
  args.insert(args.end(), connection.begin(), connection.end());
  ToolRun run;
  run.result = RunChild(kTool, args, kRunTimeoutMs, {"KIVARA_PASSWORD=" + c.password});
  for (const sim::ReceivedRequest& r : device.RequestLog()) run.targets.push_back(r.target);
  return run;
}

bool SentWith(const ToolRun& run, const std::string& part) {
  for (const std::string& target : run.targets) {
    if (target.find(part) != std::string::npos) return true;
  }
  return false;
}

sim::DeviceConfig Config(sim::Family family, const char* model) {
  sim::DeviceConfig config;
  config.family = family;
  config.model_text = model;
  return config;
}

class CameraSetupCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kTool == nullptr) GTEST_SKIP() << "kivara is not built";
  }
};

TEST_F(CameraSetupCommandTest, EachCommandSendsItsRequestAndPrintsTheOutcome) {
  struct Case {
    sim::Family family;
    const char* model;
    std::vector<std::string> words;
    int exit_status;
    std::string sent;         // part of a request the device must have received; empty: none of the command's own
    std::string out;          // part of standard output (exit 0) or standard error
    std::string unsent = {};  // a path the device must not have received
  } cases[] = {
      {sim::Family::kCamera,
       "CM-104",
       {"pos", "set", "3599", "-120", "300", "2000"},
       0,
       "/cgi-bin/absctrl?pan=3500&tilt=-120&zoom=220&focus=2000&",
       "camera sent to pan 3599, tilt -120"},
      {sim::Family::kCamera, "CM-104", {"pos", "get"}, 0, "/cgi-bin/absget?", "position of channel 1: pan 0, tilt 0"},
      {sim::Family::kCamera,
       "CM-104",
       {"center", "0", "0", "1280", "960"},
       0,
       "/cgi-bin/camctrl?pan=-5&tilt=-4&",
       "channel 1 centred on 0,0 of a 1280x960 picture"},
      {sim::Family::kCamera,
       "CM-108",
       {"center", "--wide", "1280", "720", "1280", "720"},
       0,
       "/cgi-bin/camctrl?center_x=639&center_y=359&resolution=640&",
       "16:9 picture"},
      {sim::Family::kCobalt,
       "CBT-6407",
       {"center", "--channel", "2", "321", "240", "640", "480"},
       0,
       "&CH=2&CMD=PT&CTRL=START&X=15&Y=16&",
       "channel 2 centred on 321,240"},
      {sim::Family::kCamera,
       "CM-104",
       {"center", "0", "0", "0", "480"},
       1,
       "",
       "CamCentering failed: [Kivara] Parameter[1] Member of structure[4] parameter error.(CamCentering)",
       "/cgi-bin/camctrl"},
      {sim::Family::kEncoder,
       "EN-202",
       {"aux", "--channel", "3", "0", "on"},
       0,
       "/cgi-bin/pioctrl?almtrm=no&almtrmno=3&ch=3&",
       "auxiliary output 0 of channel 3 switched on"},
      {sim::Family::kCamera,
       "CM-104",
       {"aux", "0", "status"},
       0,
       "/cgi-bin/getinfo?FILE=1&page=",
       "auxiliary output 0: 0 (close)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1] + " on " + c.model);
    sim::SimDevice device(Config(c.family, c.model));
    const ToolRun run = RunOn(device, c.family, c.words);
    EXPECT_EQ(run.result.exit_status, c.exit_status) << run.result.err;
    const std::string& text = c.exit_status == 0 ? run.result.out : run.result.err;
    EXPECT_NE(text.find(c.out), std::string::npos) << text;
    if (!c.sent.empty()) {
      EXPECT_TRUE(SentWith(run, c.sent)) << c.sent;
    }
    if (!c.unsent.empty()) {
      EXPECT_FALSE(SentWith(run, c.unsent)) << c.unsent;
    }
  }
}

}  // namespace
}  // namespace tarn::testing
