// The extended-information page of the simulated recorders and the settings
// page of the simulated cameras and encoders.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "sim/sim_device.h"

namespace tarn::sim {
namespace {

// Asks simulated devices for their settings pages over HTTP and checks the status code and the
// lines of the page. Device builds one device of a family, Get sends it a request with basic
// authentication, and the reply comes back as an Answer. A request without a response leaves the
// default Answer, status 0 and an empty body, which fails a comparison with a real status code.
// The presets test also sets names through the device's model and reads the page again.
struct Answer {
  int status = 0;
  std::string body;
};

Answer Get(SimDevice& device, const std::string& target) {
  httplib::Client client(device.address(), device.port());
  client.set_basic_auth("admin", "admin");
  auto result = client.Get(target.c_str());
  if (!result) return {};
  return {result->status, result->body};
}

SimDevice Device(Family family) {
  DeviceConfig config;
  config.family = family;
  return SimDevice(config);
}

TEST(SettingsPagesTest, EachFamilyServesItsOwnPage) {
  struct Case {
    Family family;
    const char* target;
    int status;
    std::vector<std::string> lines;  // each must appear as a whole line
  } cases[] = {
      {Family::kCobalt,
       "/cgi-bin/as_getinfo.cgi?FILE=1&TEMP=5",
       200,
       {"S_TIME=00", "TMZ=13", "OFF_M10=--", "CH_NUM=16"}},
      {Family::kBrisk, "/cgi-bin/as_getinfo.cgi?FILE=2&TEMP=5", 404, {}},
      {Family::kCamera,
       "/cgi-bin/setdata",
       200,
       {"STIME=\"0\"", "TIMEZONE=\"25\"", "PREPOSINAME=\"\"Entrance\",\"Hall\",\"Yard\"\""}},
      {Family::kEncoder, "/cgi-bin/setdata", 200, {"TIMEZONE=\"25\""}},
      {Family::kCamera, "/cgi-bin/as_getinfo.cgi?FILE=1", 404, {}},
      {Family::kFlint, "/cgi-bin/setdata", 404, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FamilyName(c.family)) + " " + c.target);
    SimDevice device = Device(c.family);
    const Answer answer = Get(device, c.target);
    EXPECT_EQ(answer.status, c.status);
    for (const std::string& line : c.lines) {
      // The CR LF put before the body lets its first line match too, and the CR LF on both sides
      // of the text rules out partial matches: CH_NUM=16 is not found in CH_NUM=160.
      EXPECT_NE(("\r\n" + answer.body).find("\r\n" + line + "\r\n"), std::string::npos) << answer.body;
    }
  }
}

TEST(SettingsPagesTest, PresetNamesFollowTheModel) {
  SimDevice camera = Device(Family::kCamera);
  ASSERT_TRUE(camera.model().SetPresetNames({"North", "South gate"}));
  EXPECT_NE(Get(camera, "/cgi-bin/setdata").body.find("\r\nPREPOSINAME=\"\"North\",\"South gate\"\"\r\n"),
            std::string::npos);
  // Names that the page could not carry are refused and change nothing.
  for (const char* bad : {"", "a\"b", "line\r\nbreak", "<b>"}) {
    // The bad name comes second, so one good name must not get the list accepted.
    EXPECT_FALSE(camera.model().SetPresetNames({"ok", bad})) << bad;
  }
  EXPECT_FALSE(camera.model().SetPresetNames({std::string(33, 'x')}));
  // An empty list is valid and removes the whole PREPOSINAME line instead of leaving it with an
  // empty value.
  ASSERT_TRUE(camera.model().SetPresetNames({}));
  EXPECT_EQ(Get(camera, "/cgi-bin/setdata").body.find("PREPOSINAME"), std::string::npos);

  SimDevice encoder = Device(Family::kEncoder);
  EXPECT_FALSE(encoder.model().SetPresetNames({"North"}));
}

}  // namespace
}  // namespace tarn::sim
