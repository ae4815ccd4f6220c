// The library against the stateful simulated devices of every family: login
// with the device's own credential check, device and camera information, the
// status notifications of the recorder's state, and logout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivara/kivara.h"
#include "sim/sim_device.h"
#include "support/kivara_test_util.h"

namespace tarn::testing {
namespace {

// The requests that carried credentials. The client sends none until the
// device asks: the session's first request gets the challenge, and every
// later one carries Basic at once.
std::vector<std::string> Targets(const sim::SimDevice& device) {
  // Only non-fatal EXPECT checks fit here, because gtest's ASSERT macros need a function returning
  // void. A log of n requests gives n - 1 targets, so index 0 of the result is the log's second
  // request, the repeat that answers the challenge.
  std::vector<std::string> out;
  const auto log = device.RequestLog();
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::string auth = log[i].Header("Authorization");
    if (i == 0) {
      EXPECT_EQ(auth, "");
      continue;
    }
    // rfind with position 0 can match only at the very start, so 0 means the header begins with
    // "Basic " and npos means it does not.
    EXPECT_EQ(auth.rfind("Basic ", 0), 0u) << log[i].target;
    out.push_back(MaskTimes(log[i].target));
  }
  return out;
}

// The device type is taken from the simulated device itself, so one helper serves every family.
// User and password must stay equal to those in Config, or the logins expected to succeed are
// refused.
KivaraNetworkParam ParamsFor(const sim::SimDevice& device) {
  KivaraNetworkParam p = DefaultParams(static_cast<long>(device.connection().device_type), device.port());
  p.UserName = "operator";
  p.Password = "op-2026";
  return p;
}

sim::DeviceConfig Config(sim::Family family, const char* model) {
  sim::DeviceConfig config;
  config.family = family;
  config.model_text = model;
  config.user = "operator";
  config.password = "op-2026";
  return config;
}

// model configures the simulated device and model_name is what GetDeviceInfo must report. They
// differ for the camera and the encoder: "CM-104" comes back as "KV-CM-104".
struct FamilyCase {
  sim::Family family;
  const char* model;
  long model_class;
  const char* model_name;
  int cameras;  // channels GetConnectedCamInfo reports with "1"
};

TEST(SimulatedDevicesTest, LoginInformationAndLogoutForEveryFamily) {
  const FamilyCase cases[] = {
      {sim::Family::kBrisk, "BRK-1650H", 0, "BRK-1650H", 16}, {sim::Family::kCobalt, "CBT-6407", 7, "CBT-6407", 64},
      {sim::Family::kFlint, "FLT-1610", 10, "FLT-1610", 16},  {sim::Family::kCamera, "CM-104", 100, "KV-CM-104", 1},
      {sim::Family::kEncoder, "EN-202", 200, "KV-EN-202", 4},
  };
  // Each case gets its own device and session, so the request log starts empty and its first entry
  // is the unauthenticated one Targets expects.
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.model);
    sim::SimDevice device(Config(c.family, c.model));
    CKivara kivara;
    ASSERT_EQ(kivara.SetParameter(ParamsFor(device)), 0);
    ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
    const bool recorder =
        c.family == sim::Family::kBrisk || c.family == sim::Family::kCobalt || c.family == sim::Family::kFlint;
    // Taken before any further operation, since later requests would add to the log and break the
    // exact counts below.
    std::vector<std::string> targets = Targets(device);
    ASSERT_FALSE(targets.empty());
    if (recorder) {
      // Fatal, because the checks below index up to targets[4].
      ASSERT_GE(targets.size(), 5u);
      EXPECT_EQ(targets[0], "/cgi-bin/getinfo.cgi?TEMP=N");
      EXPECT_EQ(targets[1], "/cgi-bin/start.cgi?UID=-1&TEMP=N");
      EXPECT_EQ(targets[2].rfind("/cgi-bin/ulogin.cgi?USER=", 0), 0u);
      EXPECT_EQ(targets[3].rfind("/cgi-bin/settimeout.cgi?UID=", 0), 0u);
      EXPECT_NE(targets[3].find("&TIMEOUT=90&TEMP=N"), std::string::npos);
      EXPECT_NE(targets[4].find("&HTML=sdk_status.html&TEMP=N"), std::string::npos);
      // The Cobalt login sends one authenticated request more than the other recorders: 6 instead
      // of 5.
      EXPECT_EQ(targets.size(), c.family == sim::Family::kCobalt ? 6u : 5u);
      EXPECT_EQ(device.model().ValidSessionCount(), 1u);
    } else {
      EXPECT_EQ(targets, std::vector<std::string>{"/cgi-bin/getinfo?FILE=1&page=N"});
    }

    KivaraDeviceInfo info{};
    ASSERT_EQ(kivara.GetDeviceInfo(&info), 0) << LastErrorOf(kivara).text;
    EXPECT_EQ(info.ModelClass, c.model_class);
    EXPECT_STREQ(info.ModelName, c.model_name);
    EXPECT_NE(info.MacAddress[0], '\0');
    EXPECT_NE(info.Version[0], '\0');

    // 64 entries cover the largest case, the Cobalt recorder with 64 cameras.
    std::vector<KivaraConnectedCamInfo> records(64);
    ASSERT_EQ(kivara.GetConnectedCamInfo("1", records.data()), 0) << LastErrorOf(kivara).text;
    EXPECT_EQ(records[0].lChannel, 1);
    // One '1' per channel asks for all of them; with 16 cameras the last record is records[15] and
    // must carry channel 16.
    std::string all(static_cast<std::size_t>(c.cameras), '1');
    ASSERT_EQ(kivara.GetConnectedCamInfo(all.c_str(), records.data()), 0) << LastErrorOf(kivara).text;
    EXPECT_EQ(records[static_cast<std::size_t>(c.cameras) - 1].lChannel, c.cameras);
    // One flag past the last channel must be refused: 17 flags for a 16-channel recorder, 2 for
    // the single camera.
    all += "1";
    EXPECT_EQ(kivara.GetConnectedCamInfo(all.c_str(), records.data()), -1);

    ASSERT_EQ(kivara.Logout(), 0);
    if (recorder) {
      // Read from the device's model, so it shows that the logout took effect there and not just
      // in the library.
      EXPECT_EQ(device.model().ValidSessionCount(), 0u);
    }
  }
}

TEST(SimulatedDevicesTest, WrongPasswordIsRefusedByTheDevice) {
  sim::SimDevice device(Config(sim::Family::kCobalt, "CBT-1603"));
  KivaraNetworkParam p = ParamsFor(device);
  // The user name stays valid, so the password alone causes the refusal.
  p.Password = "wrong";
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(p), 0);
  EXPECT_EQ(kivara.Login(), -1);
  // HTTP authentication refuses the credentials before the login exchange.
  EXPECT_EQ(LastErrorOf(kivara).code, -32202705);
}

TEST(SimulatedDevicesTest, RecorderStateReachesTheListeners) {
  sim::SimDevice device(Config(sim::Family::kCobalt, "CBT-6407"));
  CKivara kivara;
  RecordingListener listener;
  ASSERT_EQ(kivara.SetParameter(ParamsFor(device)), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  kivara.SetOnAlarmStatusListener(&listener);
  kivara.SetOnRecCtrlStatusListener(&listener);
  // Waiting for this call before raising the alarm makes index 1 below the raised alarm. Otherwise
  // the first notification might already include it.
  ASSERT_TRUE(listener.WaitFor("alarm", 1, 3000));  // the current state first
  device.model().RaiseAlarm(3, 39, 2);
  ASSERT_TRUE(listener.WaitFor("alarm", 2, 3000));
  auto alarm = listener.CallsOf("alarm")[1];
  EXPECT_EQ(alarm.a, 3);
  EXPECT_EQ(alarm.b, 1);
  EXPECT_EQ(alarm.c, 1);
  EXPECT_EQ(alarm.text.size(), 19u);

  // Recording started through the library is seen by the status thread.
  ASSERT_EQ(kivara.RecControl({5, 1}, 0, nullptr), 0) << LastErrorOf(kivara).text;
  ASSERT_TRUE(listener.WaitFor("rec", 1, 3000));
  // Index 0 here, unlike the alarm: the first recording notification must already be the one for
  // channel 5.
  auto rec = listener.CallsOf("rec")[0];
  EXPECT_EQ(rec.a, 5);
  EXPECT_EQ(rec.b, 1);
  long status = 0;
  ASSERT_EQ(kivara.GetRecControlStatus(5, &status), 0);
  EXPECT_EQ(status, 1);
  ASSERT_EQ(kivara.AlarmOperation({1, 1}, 0, nullptr), 0);
  // status still holds 1 from the recording query, so reading 0 shows that this call wrote it
  // after the alarm reset.
  ASSERT_EQ(kivara.GetAlarmStatus(&status), 0);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(kivara.Logout(), 0);
}

}  // namespace
}  // namespace tarn::testing
