// The health check thread: a lost session is reported about every three
// seconds while logged in, and nothing reaches the listener after logout.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "kivara/kivara.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

TEST(HealthCheckTest, ForcedLogoutIsReportedUntilLogout) {
  ScriptedRecorder device(0, "BRK-1650");
  device.Change([](auto& p) { p.sdk_status = "SYSPSDADDR:42\r\nFORCED LOGOUT\r\n"; });
  KivaraNetworkParam params = device.Params();
  params.lHealthCheck = 1;
  CKivara kivara;
  RecordingListener listener;
  kivara.SetOnErrorListener(&listener);
  ASSERT_EQ(kivara.SetParameter(params), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  // With the health check on, login itself reads no status page.
  EXPECT_TRUE(device.TargetsOf("/cgi-bin/status.cgi").empty());

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(listener.WaitFor("error", 2, 8000));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GT(elapsed, std::chrono::milliseconds(5500));  // two polls, 3 s apart
  auto errors = listener.CallsOf("error");
  EXPECT_EQ(errors[0].a, -31131605);
  EXPECT_EQ(errors[0].text, "[Kivara] UID is invalid(HealthCheck)");
  EXPECT_NE(errors[0].thread, std::this_thread::get_id());
  EXPECT_EQ(LastErrorOf(kivara).code, 0);  // the thread never records

  // Every poll sends the same URL, formatted once.
  auto polls = device.TargetsOf("/cgi-bin/status.cgi");
  ASSERT_GE(polls.size(), 2u);
  EXPECT_EQ(polls[0], polls[1]);
  EXPECT_EQ(polls[0].find("/cgi-bin/status.cgi?UID=UID0001&HTML=sdk_status.html&TEMP="), 0u);

  const auto logout_start = std::chrono::steady_clock::now();
  ASSERT_EQ(kivara.Logout(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - logout_start, std::chrono::seconds(1));
  const std::size_t after_logout = listener.CallsOf("error").size();
  device.device().ClearRequests();
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  EXPECT_EQ(listener.CallsOf("error").size(), after_logout);
  EXPECT_TRUE(device.TargetsOf("/cgi-bin/status.cgi").empty());  // the thread has ended
}

TEST(HealthCheckTest, LoggedInSessionWithAHealthyDeviceReportsNothing) {
  ScriptedRecorder device(4, "FLT-1610");
  KivaraNetworkParam params = device.Params();
  params.lHealthCheck = 1;
  RecordingListener listener;
  auto kivara = std::make_unique<CKivara>();
  kivara->SetOnErrorListener(&listener);
  ASSERT_EQ(kivara->SetParameter(params), 0);
  ASSERT_EQ(kivara->Login(), 0);
  // Wait for the first poll.
  ASSERT_TRUE(device.device().WaitForRequests(device.Targets().size() + 1, 5000));
  // Destroying a session with a running health check is prompt.
  const auto start = std::chrono::steady_clock::now();
  kivara.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(listener.CallsOf("error").empty());
}

}  // namespace
}  // namespace tarn::testing
