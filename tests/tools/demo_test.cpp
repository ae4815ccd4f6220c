// kivara demo, run as a program: it must succeed quickly and show that the
// login and the notifications happened. It runs under --json, which carries
// the same narration as the text and the outcome of every step.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tools/child_process.h"
#include "tools/json_reader.h"

namespace tarn::testing {
namespace {

TEST(KivaraDemo, RunsEveryStepAndShowsLoginAndNotifications) {
#ifndef KIVARA_TOOL_PATH
  GTEST_SKIP() << "kivara is not built";
#else
  const auto start = std::chrono::steady_clock::now();
  const ChildResult run = RunChild(KIVARA_TOOL_PATH, {KIVARA_TOOL_PATH, "demo", "--json"}, 60000);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  ASSERT_FALSE(run.timed_out) << run.out;
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_LT(seconds.count(), 30);
  const auto json = ParseJson(run.out);
  ASSERT_TRUE(json.has_value()) << run.out;
  EXPECT_EQ((*json)["result"].string, "ok");
  EXPECT_EQ((*json)["failures"].number, 0);
  ASSERT_GT((*json)["checks"].array.size(), 50u);
  for (const JsonValue& check : (*json)["checks"].array) EXPECT_TRUE(check["ok"].boolean) << check["step"].string;
  std::string narration;
  for (const JsonValue& line : (*json)["narration"].array) narration += line.string + "\n";

  const char* expected[] = {
      "recorder.Login() -> 0",
      "     GET /cgi-bin/ulogin.cgi?USER=",
      "ok      recorder logged in with a session UID",
      "GetLastError: code -32202603, \"[Kivara] Username or password is incorrect.(Login)\"",
      "recorder: alarm: alarm, source 3, message 1, indication 1",
      "recorder: recording channel 2: recording (1)",
      "recorder: camera channel 1: not connected (2)",
      "callback OnRecControl(2)",
      "matching events, newest first",
      "     GET /cgi-bin/list.cgi?PC=QT84&UID=",
      "events with motion on that channel",
      "recorder.SearchCancel() -> 0",
      "     GET /cgi-bin/logout.cgi?UID=",
      "every step behaved as expected",
  };
  for (const char* line : expected) EXPECT_NE(narration.find(line), std::string::npos) << line << "\n" << narration;
  EXPECT_EQ(narration.find("FAILED"), std::string::npos) << narration;
  // The simulated devices' password is never shown.
  EXPECT_EQ(run.out.find("Password=admin"), std::string::npos);
#endif
}

}  // namespace
}  // namespace tarn::testing
