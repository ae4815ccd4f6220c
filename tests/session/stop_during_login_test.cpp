// StopConnection reaches a Login or a Logout in progress on another thread:
// the call ends promptly, a stopped Login never leaves the session logged in
// or notifying, and a Logout against a dead device is bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "kivara/kivara.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

sim::ScriptedAnswer Page(int status, std::string body) {
  sim::ScriptedAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

using Clock = std::chrono::steady_clock;

sim::ScriptedAnswer Held() {
  sim::ScriptedAnswer answer;
  answer.fault = sim::Fault::kNoAnswer;
  return answer;
}

struct StopRow {
  const char* held_path;  // the request that is in progress when the stop comes
  long health_check;
};

class StopDuringLoginTest : public ::testing::TestWithParam<StopRow> {};

TEST_P(StopDuringLoginTest, StoppedLoginFailsAtOnceAndLeavesNothingRunning) {
  const StopRow row = GetParam();
  ScriptedRecorder device(1, "CBT-6407");
  device.device().SetAnswer(row.held_path, Held());
  KivaraNetworkParam params = device.Params();
  params.lHealthCheck = row.health_check;
  params.HttpTimeOut = 20;  // far longer than the test: only the stop ends the request
  CKivara kivara;
  RecordingListener listener;
  ASSERT_EQ(kivara.SetParameter(params), 0);
  kivara.SetOnAlarmStatusListener(&listener);
  kivara.SetOnRecCtrlStatusListener(&listener);

  auto login = std::async(std::launch::async, [&] { return kivara.Login(); });
  // Wait until the held request has arrived.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (device.TargetsOf(row.held_path).empty() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(device.TargetsOf(row.held_path).empty());
  ASSERT_EQ(kivara.StopConnection(), 0);
  ASSERT_EQ(login.wait_for(std::chrono::seconds(1)), std::future_status::ready) << "Login ignored the stop";
  EXPECT_EQ(login.get(), -1);

  // Not logged in, and nothing runs on: no poll, no notification.
  long status = -1;
  EXPECT_EQ(kivara.GetAlarmStatus(&status), -1);
  EXPECT_EQ(LastErrorOf(kivara).code % 1000, -601);
  const std::size_t requests = device.Targets().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // past a status poll and a health poll
  EXPECT_EQ(device.Targets().size(), requests);
  EXPECT_TRUE(listener.Calls().empty());

  // The next Login is not affected by the earlier stop.
  device.device().SetAnswer(row.held_path, Page(200, "SYSPSDADDR:1\r\nALARMIND:0\r\n"));
  if (std::string(row.held_path) == "/cgi-bin/start.cgi") {
    device.device().SetAnswer(row.held_path, Page(200, KeyAnswer("K3y")));
  } else if (std::string(row.held_path) == "/cgi-bin/getinfo.cgi") {
    device.device().SetAnswer(row.held_path, Page(200, RecorderInfoPage(1, "CBT-6407")));
  } else if (std::string(row.held_path) == "/cgi-bin/ulogin.cgi") {
    device.device().SetAnswer(row.held_path, Page(200, UidAnswer("UID0001")));
  }
  EXPECT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  EXPECT_EQ(kivara.Logout(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, StopDuringLoginTest,
                         ::testing::Values(StopRow{"/cgi-bin/getinfo.cgi", 0}, StopRow{"/cgi-bin/start.cgi", 0},
                                           StopRow{"/cgi-bin/ulogin.cgi", 0}, StopRow{"/cgi-bin/settimeout.cgi", 0},
                                           StopRow{"/cgi-bin/settimeout.cgi", 1}, StopRow{"/cgi-bin/status.cgi", 0},
                                           StopRow{"/cgi-bin/hdrinfo.cgi", 0}, StopRow{"/cgi-bin/hdrinfo.cgi", 1}),
                         [](const ::testing::TestParamInfo<StopRow>& info) {
                           std::string name = info.param.held_path + 9;  // after "/cgi-bin/"
                           name = name.substr(0, name.find('.'));
                           return name + (info.param.health_check ? "_HealthCheck" : "");
                         });

TEST(LogoutTest, DeadDeviceHoldsLogoutForOneTimeOutOnly) {
  ScriptedRecorder device(0, "BRK-1650");
  KivaraNetworkParam params = device.Params();
  params.HttpTimeOut = 1;
  params.RetryCount = 3;
  params.RetryTime = 1;
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(params), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  device.device().SetAnswer("/cgi-bin/logout.cgi", Held());

  const auto start = Clock::now();
  EXPECT_EQ(kivara.Logout(), 0);
  // One attempt of one second, not four attempts with three pauses.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
  EXPECT_EQ(device.TargetsOf("/cgi-bin/logout.cgi").size(), 1u);
  char uid[17] = {};
  ASSERT_EQ(kivara.GetUID(uid, sizeof uid), 0);
  EXPECT_STREQ(uid, "-1");
}

TEST(LogoutTest, StopConnectionCutsAHangingLogoutShort) {
  ScriptedRecorder device(0, "BRK-1650");
  KivaraNetworkParam params = device.Params();
  params.HttpTimeOut = 30;
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(params), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  device.device().SetAnswer("/cgi-bin/logout.cgi", Held());

  // Counted before the logout starts: its request may arrive before this
  // thread runs again.
  const std::size_t before = device.Targets().size();
  auto logout = std::async(std::launch::async, [&] { return kivara.Logout(); });
  ASSERT_TRUE(device.device().WaitForRequests(before + 1, 5000));
  ASSERT_FALSE(device.TargetsOf("/cgi-bin/logout.cgi").empty());
  const auto start = Clock::now();
  ASSERT_EQ(kivara.StopConnection(), 0);
  ASSERT_EQ(logout.wait_for(std::chrono::seconds(1)), std::future_status::ready) << "Logout ignored the stop";
  EXPECT_EQ(logout.get(), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace tarn::testing
