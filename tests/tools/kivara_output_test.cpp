// What every kivara subcommand shares: --json results and errors, -v, the
// one usage exit status, the channel check and --version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivara/version.h"
#include "support/kivara_tool.h"
#include "support/scripted_recorder.h"
#include "tools/child_process.h"
#include "tools/json_reader.h"

namespace tarn::testing {
namespace {

// Upper limit for one run of the tool, in milliseconds; a run that hangs then fails its own test
// instead of stopping the whole suite.
constexpr int kRunTimeoutMs = 20000;
const std::vector<std::string> kPasswordEnv = {"KIVARA_PASSWORD=secret"};

class KivaraOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kTool == nullptr) GTEST_SKIP() << "kivara is not built";
  }
};

TEST_F(KivaraOutputTest, JsonResultsOfTheDeviceCommands) {
  // Each row checks one number and, unless text_key is empty, one text. An absent member reads as
  // 0 or empty, so the expected numbers are all different from 0.
  struct Case {
    std::vector<std::string> words;
    std::string key;
    long long number;      // the member's value when a number
    std::string text_key;  // a text member checked too
    std::string text_value;
  };
  // The rows put --json before the subcommand as well as after the action, since both places have
  // to work.
  const Case cases[] = {
      {{"alarm", "trigger", "5", "--json"}, "channel", 5, "alarm", "trigger"},
      {{"--json", "alarm", "reset"}, "channel", 1, "alarm", "reset"},
      {{"alarm", "status", "--json"}, "indication", 1, "meaning", "alarm"},
      {{"rec", "status", "2", "--json"}, "status", 1, "meaning", "recording"},
      {{"rec", "off", "3", "--json"}, "channel", 3, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    ScriptedRecorder recorder(1, "CBT-6407");
    recorder.Change([](ScriptedRecorder::Pages& p) {
      p.sdk_status = "SYSPSDADDR:1\r\nALARMSRC:0\r\nALARMMSG:0\r\nALARMIND:2\r\n";
      std::vector<int> recording(64, 0);
      // Entry 1 is channel 2, so the rec status row must report 1 with the meaning "recording".
      recording[1] = 1;
      p.as_status = AsStatusPage(recording);
    });
    const ChildResult run = RunChild(kTool, Command(recorder, "cobalt", c.words), kRunTimeoutMs, kPasswordEnv);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // One line, one object, nothing else on the standard output.
    ASSERT_FALSE(run.out.empty());
    // The first newline must also be the last character. The emptiness check above matters: for
    // empty output both sides would wrap to npos and compare equal.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
    const auto json = ParseJson(run.out.substr(0, run.out.size() - 1));
    ASSERT_TRUE(json.has_value()) << run.out;
    EXPECT_EQ((*json)[c.key].number, c.number) << run.out;
    if (!c.text_key.empty()) {
      EXPECT_EQ((*json)[c.text_key].string, c.text_value) << run.out;
    }
  }
}

TEST_F(KivaraOutputTest, ErrorsAreOneJsonObjectWithTheCodeAndTheExitStatusSaysWhich) {
  // For errors from the library, code holds the library's negative number and call names the
  // failing method. For usage errors code is 2, like the exit status, and call is empty.
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string login_answer;  // empty: the usual key answer
    int exit_status;
    long long code;
    std::string error_part;
    std::string call;
    bool sends_nothing;
  };
  // The channel limit is 64 although this recorder is a CBT-1603, because the check comes before
  // any request and cannot depend on the device. Zero is refused for alarm off, while for rec the
  // message offers it as the whole device. The -1 stands behind -- so that it is taken as a
  // channel and not as an option.
  const Case cases[] = {
      {"refused login",
       {"info", "--json"},
       "<HTML>QT84_ERR=\"02\"</HTML>\r\n",
       5,
       -32202603,
       "Username or password is incorrect",
       "Login",
       false},
      {"channel above the range",
       {"alarm", "trigger", "65", "--json"},
       "",
       2,
       2,
       "65 is out of range; expected 1 to 64",
       "",
       true},
      {"channel zero where a camera is needed",
       {"--json", "alarm", "off", "0"},
       "",
       2,
       2,
       "0 is out of range; expected 1 to 64",
       "",
       true},
      {"channel below zero for rec",
       {"rec", "on", "--json", "--", "-1"},
       "",
       2,
       2,
       "expected 1 to 64, or 0 for the whole device",
       "",
       true},
      {"no action", {"alarm", "--json"}, "", 2, 2, "'kivara alarm' needs one of reset, trigger, off, status", "", true},
      {"bad option value", {"info", "--json", "--retries", "x"}, "", 2, 2, "--retries", "", true},
      {"parameter the library refuses",
       {"info", "--json", "--proxy", std::string(300, 'p') + ":8080"},
       "",
       1,
       -32101206,
       "ProxyName is out of range",
       "SetParameter",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRecorder recorder(1, "CBT-1603");
    // Rows without an answer of their own keep the recorder's usual start page.
    if (!c.login_answer.empty()) recorder.Change([&](ScriptedRecorder::Pages& p) { p.start = c.login_answer; });
    const ChildResult run = RunChild(kTool, Command(recorder, "cobalt", c.words), kRunTimeoutMs, kPasswordEnv);
    EXPECT_EQ(run.exit_status, c.exit_status) << run.out << run.err;
    // With --json the error object is on the standard output, so empty output here means that the
    // error went elsewhere.
    ASSERT_FALSE(run.out.empty()) << run.err;
    const auto json = ParseJson(run.out.substr(0, run.out.size() - 1));
    ASSERT_TRUE(json.has_value()) << run.out;
    EXPECT_EQ((*json)["code"].number, c.code) << run.out;
    EXPECT_NE((*json)["error"].string.find(c.error_part), std::string::npos) << run.out;
    EXPECT_EQ((*json)["call"].string, c.call) << run.out;
    EXPECT_EQ(run.out.find("secret"), std::string::npos);
    // Left out for the refused login, which has to talk to the recorder to be refused.
    if (c.sends_nothing) {
      EXPECT_TRUE(recorder.Targets().empty());
    }
  }
}

TEST_F(KivaraOutputTest, ChannelOutOfRangeIsAUsageErrorInTextToo) {
  ScriptedRecorder recorder(1, "CBT-6407");
  const ChildResult run =
      RunChild(kTool, Command(recorder, "cobalt", {"rec", "status", "70"}), kRunTimeoutMs, kPasswordEnv);
  EXPECT_EQ(run.exit_status, 2);
  // Without --json the message belongs on the error output alone, and the standard output stays
  // empty for scripts that read it.
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_NE(run.err.find("70 is out of range; expected 1 to 64, or 0 for the whole device"), std::string::npos)
      << run.err;
  EXPECT_TRUE(recorder.Targets().empty());
}

TEST_F(KivaraOutputTest, VerboseShowsEveryRequestAndItsStatusButNeverThePassword) {
  ScriptedRecorder recorder(1, "CBT-1603");
  const ChildResult run =
      RunChild(kTool, Command(recorder, "cobalt", {"-v", "alarm", "status"}), kRunTimeoutMs, kPasswordEnv);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::vector<std::string> targets = recorder.Targets();
  ASSERT_GE(targets.size(), 4u);
  const std::vector<std::string> logins = recorder.TargetsOf("/cgi-bin/ulogin.cgi");
  // Exactly one login is needed: the password's position found in this target is used again below
  // for whichever target is the login.
  ASSERT_EQ(logins.size(), 1u);
  const std::size_t pass = logins[0].find("&PASS=");
  ASSERT_NE(pass, std::string::npos);
  const std::size_t pass_end = logins[0].find('&', pass + 1);
  // &PASS= is six characters long, so the value starts at pass + 6 and runs up to the next &. The
  // tool sends it encoded, so this form has to be searched for as well as the plain word.
  const std::string encoded_password = logins[0].substr(pass + 6, pass_end - pass - 6);
  // An empty value would make the later search for it match everywhere.
  ASSERT_FALSE(encoded_password.empty());

  for (const std::string& target : targets) {
    std::string shown = target;
    // Builds the line as the trace should show it, with the password value replaced by three stars
    // and the rest of the target unchanged.
    if (target.rfind("/cgi-bin/ulogin.cgi", 0) == 0) shown.replace(pass + 6, encoded_password.size(), "***");
    EXPECT_NE(run.err.find("kivara: trace: GET " + shown + " -> 200\n"), std::string::npos) << shown << "\n" << run.err;
  }
  // Covers the whole error output, so the password may not appear outside the request lines
  // either.
  EXPECT_EQ(run.err.find(encoded_password), std::string::npos);
  EXPECT_EQ(run.err.find("secret"), std::string::npos);
  // -v shows the exchanges only; the threads' texts need -vv.
  EXPECT_EQ(run.err.find("ListenerThread"), std::string::npos) << run.err;
  // The result is where it always is.
  EXPECT_NE(run.out.find("alarm indication:"), std::string::npos);
}

TEST_F(KivaraOutputTest, VersionNamesTheToolAndTheLibraryItRunsWith) {
  // Needs no recorder, no connection options and no password.
  const ChildResult run = RunChild(kTool, {kTool, "--version"}, kRunTimeoutMs);
  EXPECT_EQ(run.exit_status, 0);
  // Compares the whole output, so an extra line fails. The version appears twice, once for the
  // tool and once for the library it runs with, and both must equal the one this test was built
  // with.
  EXPECT_EQ(run.out, std::string("kivara ") + TARNLIB_VERSION + " (library " + TARNLIB_VERSION + ")\n");
}

}  // namespace
}  // namespace tarn::testing
