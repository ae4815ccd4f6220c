// kivara info, alarm, rec and watch, run as a program against a scripted
// recorder in this process.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/kivara_tool.h"
#include "support/scripted_recorder.h"
#include "tools/child_process.h"
#include "tools/json_reader.h"

namespace tarn::testing {
namespace {

constexpr int kRunTimeoutMs = 20000;
// The password reaches the tool through its environment. Tests look for the word "secret" in the
// output to prove that it does not leak, so it must not occur there for another reason.
const std::vector<std::string> kPasswordEnv = {"KIVARA_PASSWORD=secret"};

// hdrinfo of a 16-channel recorder: channel 1 connected with an awkward
// title, channel 2 with a title longer than its field and not connected,
// the rest without a camera.
std::string HdrInfo(const std::string& title1, const std::string& title2) {
  std::string page;
  char line[160];
  for (int ch = 1; ch <= 16; ++ch) {
    // The title is joined as a std::string and stays out of the fixed line buffer below, so a long
    // title cannot be cut off by snprintf before the tool sees it.
    const std::string title = ch == 1 ? title1 : ch == 2 ? title2 : "";
    page += "CAM_TITLE_" + std::string(ch < 10 ? "0" : "") + std::to_string(ch) + "CH=" + title + "\r\n";
    std::snprintf(line, sizeof(line), "CAM_MODEL_%02dCH=%s\r\nCAM_ADD_%02dCH=%s\r\n", ch,
                  ch == 1   ? "CM-104"
                  : ch == 2 ? "CM-10x"
                            : "--",
                  ch,
                  ch == 1   ? "192.0.2.1"
                  : ch == 2 ? "192.0.2.2"
                            : "");
    page += line;
  }
  return page;
}

class KivaraCommandTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so the tests may use kTool without checking
  // it for null.
  void SetUp() override {
    if (kTool == nullptr) GTEST_SKIP() << "kivara is not built";
  }
};

TEST_F(KivaraCommandTest, InfoJsonDescribesTheRecorderAndEveryChannel) {
  ScriptedRecorder recorder(1, "CBT-1603");
  // Holds a quote, a backslash, two control bytes and a byte above 0x7f, so that the title comes
  // back equal only if the JSON output escapes each of them properly.
  const std::string title1 = "Gate \"north\" \\ \x01\t caf\xe9";
  const std::string title2(70, 'T');
  // The pages are set before the tool starts, so its first request already sees them.
  recorder.Change([&](ScriptedRecorder::Pages& p) {
    p.hdrinfo = HdrInfo(title1, title2);
    p.netinfo = "<TD>\"192.0.2.1\"</TD><TD>192.0.2.2</TD>\r\n";
  });

  // RunChild gives back the finished run, so the recorder's request list is complete when it is
  // checked at the end.
  const ChildResult run = RunChild(kTool, Command(recorder, "cobalt", {"info", "--json"}), kRunTimeoutMs, kPasswordEnv);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const auto json = ParseJson(run.out);
  ASSERT_TRUE(json.has_value()) << run.out;
  // Counts the five scalar members below and the cameras array, so an added or dropped top-level
  // member fails here.
  EXPECT_EQ(json->object.size(), 6u);
  EXPECT_EQ((*json)["mac"].string, "00:80:45:12:34:56");
  EXPECT_EQ((*json)["version"].string, "2.10");
  EXPECT_EQ((*json)["model_class"].number, 3);
  EXPECT_EQ((*json)["model_name"].string, "CBT-1603");
  EXPECT_EQ((*json)["uid"].string, "UID0001");

  const auto& cameras = (*json)["cameras"].array;
  // An ASSERT, because cameras is indexed up to 15 below and a shorter array would be read out of
  // bounds.
  ASSERT_EQ(cameras.size(), 16u);
  for (std::size_t i = 0; i < cameras.size(); ++i)
    EXPECT_EQ(cameras[i]["channel"].number, static_cast<long long>(i + 1));
  EXPECT_EQ(cameras[0]["title"].string, title1);
  EXPECT_EQ(cameras[0]["model"].string, "CM-104");
  EXPECT_EQ(cameras[0]["status"].number, 1);
  EXPECT_EQ(cameras[0]["status_text"].string, "connected");
  // Filled to its 64 bytes without a terminator, and not run on into the
  // model field that follows it.
  EXPECT_EQ(cameras[1]["title"].string, std::string(64, 'T'));
  EXPECT_EQ(cameras[1]["model"].string, "CM-10x");
  EXPECT_EQ(cameras[1]["status"].number, 2);
  // Channel 16 stands for the channels that HdrInfo gives the model "--" and no address.
  EXPECT_EQ(cameras[15]["status"].number, 0);
  EXPECT_EQ(cameras[15]["status_text"].string, "no camera");

  // Logged in and out again.
  EXPECT_EQ(recorder.TargetsOf("/cgi-bin/ulogin.cgi").size(), 1u);
  EXPECT_EQ(recorder.TargetsOf("/cgi-bin/logout.cgi").size(), 1u);
}

TEST_F(KivaraCommandTest, InfoOnACameraShowsOneChannelAsText) {
  ScriptedRecorder camera(2, "CM-104");
  const ChildResult run = RunChild(kTool, Command(camera, "camera", {"info"}), kRunTimeoutMs, kPasswordEnv);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // The recorder was set up as CM-104, and the tool prints that name with KV- in front.
  EXPECT_NE(run.out.find("Model name:   KV-CM-104\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("UID:          0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  1    connected      KV-CM-104"), std::string::npos) << run.out;
  // A row for channel 2 would begin with its number set in spaces like the row above, so its
  // absence shows that only one channel is listed.
  EXPECT_EQ(run.out.find("  2 "), std::string::npos) << run.out;
}

TEST_F(KivaraCommandTest, FailuresPrintTheLibraryMessageAndCodeButNeverThePassword) {
  // Each case changes either what the login start page answers or what is on the command line, and
  // expects its own exit status: 5 for the refused login, 1 for the refused parameter.
  struct Case {
    const char* name;
    std::string start_answer;
    std::vector<std::string> extra_args;
    int exit_status;
    std::string expected_err;
  };
  // The second case keeps a usable key answer, so that its failure can come only from the
  // 300-character proxy name, which is above the 255 that the message allows.
  const Case cases[] = {
      {"refused login",
       "<HTML>QT84_ERR=\"02\"</HTML>\r\n",
       {},
       5,
       "kivara: Login failed: login refused: wrong user name or password for user 'admin': [Kivara] Username or "
       "password is incorrect.(Login) (code -32202603)"},
      {"parameter out of range",
       KeyAnswer("K3y"),
       {"--proxy", std::string(300, 'p') + ":8080"},
       1,
       "kivara: SetParameter failed: refused before anything was sent: a connection option is out of range: "
       "[Kivara] ProxyName is out of range. [Valid value=255byte or less, single-width alphanumeric "
       "characters](SetParameter) (code -32101206)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder for each case keeps the changed start page from reaching the next one.
    ScriptedRecorder recorder(1, "CBT-1603");
    recorder.Change([&](ScriptedRecorder::Pages& p) { p.start = c.start_answer; });
    std::vector<std::string> args = Command(recorder, "cobalt", {"info"});
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
    const ChildResult run = RunChild(kTool, args, kRunTimeoutMs, kPasswordEnv);
    EXPECT_EQ(run.exit_status, c.exit_status);
    // Searched as a part of the error text, so other output around the message does not matter.
    EXPECT_NE(run.err.find(c.expected_err), std::string::npos) << run.err;
    // Both streams are searched, because a leak in either would expose the password.
    EXPECT_EQ(run.out.find("secret"), std::string::npos);
    EXPECT_EQ(run.err.find("secret"), std::string::npos);
  }
}

TEST_F(KivaraCommandTest, UsageErrorsExitWithTwoBeforeAnyRequest) {
  ScriptedRecorder recorder(1, "CBT-1603");
  // The last entry is the bare program name, with no subcommand or connection options at all.
  const std::vector<std::vector<std::string>> commands = {
      Command(recorder, "nope", {"info"}),
      Command(recorder, "cobalt", {"info", "--access", "proxy"}),    // proxy without --proxy
      Command(recorder, "cobalt", {"info", "--proxy", "::1:8080"}),  // v6 literal needs brackets
      Command(recorder, "cobalt", {"alarm", "trigger"}),             // no channel
      Command(recorder, "cobalt", {"rec", "sideways"}),
      {kTool},
  };
  for (const auto& args : commands) {
    // No password is given here, yet each run must still end with the usage status 2.
    const ChildResult run = RunChild(kTool, args, kRunTimeoutMs);
    EXPECT_EQ(run.exit_status, 2) << args.size() << ": " << run.err;
  }
  // One recorder serves the whole loop, so an empty list at the end covers all the commands at
  // once.
  EXPECT_TRUE(recorder.Targets().empty());
}

TEST_F(KivaraCommandTest, AlarmAndRecCommandsSendTheirRequestAndPrintTheAnswer) {
  struct Case {
    std::vector<std::string> words;
    std::string path;        // request that must have been sent
    std::string query_part;  // ... containing this
    std::string expected_out;
    // Rows that leave this out get the default. The row for the model that records only as a whole
    // names its own, and its request must then carry no CAM even though channel 5 was asked for.
    const char* model = "CBT-6407";  // records per channel
  };
  // For trigger the channel number is the CMD value, while off sends the same RESET as reset and
  // differs only in the printed text.
  const Case cases[] = {
      {{"alarm", "reset"}, "/cgi-bin/alarm.cgi", "&CMD=RESET&", "alarm reset (channel 1)"},
      {{"alarm", "trigger", "5"}, "/cgi-bin/alarm.cgi", "&CMD=5&", "alarm triggered (channel 5)"},
      {{"alarm", "off", "5"}, "/cgi-bin/alarm.cgi", "&CMD=RESET&", "alarm trigger off (channel 5)"},
      {{"alarm", "status"}, "/cgi-bin/status.cgi", "HTML=sdk_status.html", "alarm indication: 1 (alarm)"},
      {{"rec", "on"}, "/cgi-bin/rec.cgi", "REC=ON&HTML=", "recording started (whole device)"},
      {{"rec", "off", "3"}, "/cgi-bin/rec.cgi", "REC=OFF&CAM=3&", "recording stopped (channel 3)"},
      // A model that records only as a whole is switched as a whole.
      {{"rec", "on", "5"},
       "/cgi-bin/rec.cgi",
       "REC=ON&HTML=",
       "recording started (whole device: this model records only as a whole)",
       "CBT-1603"},
      {{"rec", "status", "2"}, "/cgi-bin/status.cgi", "HTML=as_status.html", "recording status of channel 2: 1"},
      // Options may also stand before the action.
      {{"alarm", "--retries", "1", "trigger", "2"}, "/cgi-bin/alarm.cgi", "&CMD=2&", "alarm triggered (channel 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    ScriptedRecorder recorder(1, c.model);
    recorder.Change([](ScriptedRecorder::Pages& p) {
      // ALARMIND 2 in the page is reported as indication 1, which is what the alarm status row
      // expects.
      p.sdk_status = "SYSPSDADDR:1\r\nALARMSRC:0\r\nALARMMSG:0\r\nALARMIND:2\r\n";
      std::vector<int> recording(64, 0);
      // The vector counts from 0 and channels from 1, so entry 1 is channel 2, the one that the
      // rec status row asks about.
      recording[1] = 1;
      p.as_status = AsStatusPage(recording);
    });
    // The command's words go in front and the connection options after them, so the row with
    // --retries tests an option between the subcommand and its action.
    std::vector<std::string> args = {kTool};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const std::vector<std::string> connection = Command(recorder, "cobalt", {});
    // Skips the first word of the connection arguments, as args already begins with the program.
    args.insert(args.end(), connection.begin() + 1, connection.end());
    const ChildResult run = RunChild(kTool, args, kRunTimeoutMs, kPasswordEnv);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.out.find(c.expected_out), std::string::npos) << run.out;
    // Several requests may go to the same path, such as repeated status polls, so one match among
    // them is enough.
    bool sent = false;
    for (const std::string& target : recorder.TargetsOf(c.path))
      sent = sent || target.find(c.query_part) != std::string::npos;
    EXPECT_TRUE(sent);
    EXPECT_EQ(recorder.TargetsOf("/cgi-bin/logout.cgi").size(), 1u);
  }
}

TEST_F(KivaraCommandTest, RefusedOperationFailsAfterLoggingOut) {
  ScriptedRecorder camera(2, "CM-104");
  const ChildResult run = RunChild(kTool, Command(camera, "camera", {"rec", "on"}), kRunTimeoutMs, kPasswordEnv);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("RecControl failed: refused before anything was sent: not supported by this device family: "
                         "[Kivara] The method is executed for not-supported device.(RecControl)"),
            std::string::npos)
      << run.err;
  // Together with the message this shows that the refusal came before a recording request could
  // reach the camera.
  EXPECT_TRUE(camera.TargetsOf("/cgi-bin/rec.cgi").empty());
}

TEST_F(KivaraCommandTest, WatchPrintsNotificationsUntilInterruptedThenLogsOut) {
  ScriptedRecorder recorder(1, "CBT-1603");
  ChildProcess watch(kTool, Command(recorder, "cobalt", {"watch"}), kPasswordEnv);
  // Stops here if the program did not start, as the waits below would otherwise run out one by
  // one.
  ASSERT_TRUE(watch.started());
  // The first poll reports the current alarm state.
  ASSERT_TRUE(watch.WaitForOutput("alarm: no alarm, source 0, message 0, indication 0", 10000)) << watch.out();
  // Changed only after the first state was printed, so that the new values must arrive as a
  // notification and not as the starting state. Both pages change in one call.
  recorder.Change([](ScriptedRecorder::Pages& p) {
    p.sdk_status = "SYSPSDADDR:1\r\nALARMSRC:3\r\nALARMMSG:39\r\nALARMIND:2\r\n";
    std::vector<int> recording(16, 0);
    // Entry 6 is channel 7, the number expected in the recording line.
    recording[6] = 1;
    p.as_status = AsStatusPage(recording);
  });
  // Normalised by the library: message 39 is 1, indication 2 is 1.
  ASSERT_TRUE(
      watch.WaitForOutput("alarm: alarm, source 3, message 1, indication 1, device time 2026/12/22 17:05:09", 10000))
      << watch.out();
  ASSERT_TRUE(watch.WaitForOutput("recording channel 7: recording (1)", 10000)) << watch.out();
  // Checked before the signal, so the single logout counted at the end must have been caused by
  // it.
  EXPECT_TRUE(recorder.TargetsOf("/cgi-bin/logout.cgi").empty());

  watch.Signal(SIGINT);
  // Finish collects the exit status and the rest of the output; the logout count is read only
  // after the program has ended.
  const ChildResult result = watch.Finish(10000);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(result.out.find("SIGINT: logging out"), std::string::npos);
  EXPECT_EQ(recorder.TargetsOf("/cgi-bin/logout.cgi").size(), 1u);
}

TEST_F(KivaraCommandTest, WatchThatLostTheDeviceSaysSoAndASecondSignalEndsAHangingLogout) {
  ScriptedRecorder recorder(1, "CBT-1603");
  // The connection options give a 5 s time-out, which the hanging logout
  // would wait out without the second signal.
  ChildProcess watch(kTool, Command(recorder, "cobalt", {"watch"}), kPasswordEnv);
  ASSERT_TRUE(watch.started());
  ASSERT_TRUE(watch.WaitForOutput("alarm: no alarm", 10000)) << watch.out();
  // The status page goes empty: the library stops its notifications.
  recorder.Change([](ScriptedRecorder::Pages& p) { p.as_status = ""; });
  // Waits until the tool has noticed the loss, so that the signal below meets a session without
  // notifications.
  ASSERT_TRUE(watch.WaitForOutput("no notifications until a new login", 10000)) << watch.out();
  sim::ScriptedAnswer hang;
  hang.fault = sim::Fault::kNoAnswer;
  // Set before the first signal, because the logout request follows it at once and has to find the
  // recorder silent.
  recorder.device().SetAnswer("/cgi-bin/logout.cgi", hang);
  watch.Signal(SIGINT);
  ASSERT_TRUE(watch.WaitForOutput("logging out", 5000)) << watch.out();
  // Leaves the tool time to get into the logout request after printing its line, so the second
  // signal arrives while that request hangs.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  watch.Signal(SIGINT);  // the logout hangs; the second signal ends the tool
  // The bound is what proves the second signal worked: 300 ms and 2500 ms together stay well under
  // the 5 s that the logout would otherwise wait.
  const ChildResult result = watch.Finish(2500);
  EXPECT_FALSE(result.timed_out);
  // A forced end must be told apart from the normal stop, which exits with 0.
  EXPECT_NE(result.exit_status, 0);
}

TEST_F(KivaraCommandTest, WatchLogsInAgainAfterTheDeviceEndsTheSessionAndWritesJsonLines) {
  ScriptedRecorder recorder(1, "CBT-1603");
  // Kept so that the page can be put back later, after it has been emptied to end the session.
  const std::string working_status = recorder.Get().as_status;
  ChildProcess watch(kTool, Command(recorder, "cobalt", {"watch", "--json"}), kPasswordEnv);
  ASSERT_TRUE(watch.started());
  ASSERT_TRUE(watch.WaitForOutput("\"kind\":\"alarm\"", 10000)) << watch.out();
  // The session's status polls fail, and so does the first login after it.
  recorder.Change([](ScriptedRecorder::Pages& p) {
    p.as_status = "";
    // Set in the same call as the empty status page. If it came later, the first new login might
    // succeed and no login_failed line would appear.
    p.getinfo_status = 503;
  });
  ASSERT_TRUE(watch.WaitForOutput("\"kind\":\"session_lost\",\"retry_in\":1}", 10000)) << watch.out();
  ASSERT_TRUE(watch.WaitForOutput("\"kind\":\"login_failed\",\"attempt\":1,", 10000)) << watch.out();
  // The pages are repaired only after the failed attempt was seen, so the login that works is
  // attempt 2.
  recorder.Change([&](ScriptedRecorder::Pages& p) {
    p.as_status = working_status;
    p.getinfo_status = 200;
  });
  ASSERT_TRUE(watch.WaitForOutput("\"kind\":\"logged_in\",\"attempt\":2}", 10000)) << watch.out();
  recorder.Change(
      [](ScriptedRecorder::Pages& p) { p.sdk_status = "SYSPSDADDR:1\r\nALARMSRC:3\r\nALARMMSG:1\r\nALARMIND:1\r\n"; });
  ASSERT_TRUE(watch.WaitForOutput("\"kind\":\"alarm\",\"source\":3,\"message\":1,\"indication\":1,", 10000))
      << watch.out();
  // Two sessions, each ended with a logout: the lost one before the new login.
  EXPECT_EQ(recorder.TargetsOf("/cgi-bin/ulogin.cgi").size(), 2u);
  EXPECT_EQ(recorder.TargetsOf("/cgi-bin/logout.cgi").size(), 1u);

  watch.Signal(SIGINT);
  const ChildResult result = watch.Finish(10000);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(recorder.TargetsOf("/cgi-bin/logout.cgi").size(), 2u);
  // Every line is one JSON object with its time and kind.
  std::vector<std::string> kinds;
  std::size_t start = 0;
  // Cuts the output at each newline. start ends up just behind the last one, so it equals the
  // output's size only if the final line was finished too.
  for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const auto line = ParseJson(result.out.substr(start, end - start));
    ASSERT_TRUE(line.has_value()) << result.out.substr(start, end - start);
    // ISO 8601 with milliseconds and the offset: 2026-12-22T10:11:12.345+01:00.
    const std::string& time = (*line)["time"].string;
    // Ten characters of date, the T at index 10, twelve of time with milliseconds, then six of
    // offset with its colon at index 26, which makes 29.
    EXPECT_EQ(time.size(), 29u) << time;
    EXPECT_EQ(time.substr(10, 1), "T") << time;
    EXPECT_EQ(time.substr(26, 1), ":") << time;
    kinds.push_back((*line)["kind"].string);
  }
  EXPECT_EQ(start, result.out.size()) << "unfinished last line";
  ASSERT_GE(kinds.size(), 2u);
  // Only the first and last kinds have a fixed place; those in between are looked up in any order
  // below.
  EXPECT_EQ(kinds.front(), "watching");
  EXPECT_EQ(kinds.back(), "stopping");
  // The kinds error and polls_failed were not waited for above, so this is where their lines are
  // required.
  for (const char* kind : {"alarm", "error", "polls_failed", "session_lost", "login_failed", "logged_in"}) {
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;
  }
}

}  // namespace
}  // namespace tarn::testing
