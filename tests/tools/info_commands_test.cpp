// kivara logs, kivara get and kivara info --all, run as a program against a
// scripted device in this process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kivara_test_util.h"
#include "support/kivara_tool.h"
#include "support/scripted_recorder.h"
#include "tools/child_process.h"
#include "tools/json_reader.h"

namespace tarn::testing {
namespace {

// Bounds one run of the tool, in milliseconds; a run that reaches it is killed and gets exit
// status -1, so the status checks fail.
constexpr int kRunTimeoutMs = 20000;
const std::vector<std::string> kPasswordEnv = {"KIVARA_PASSWORD=secret"};

// Sets only the body; the other fields of the answer keep their defaults.
sim::ScriptedAnswer Page(std::string body) {
  sim::ScriptedAnswer answer;
  answer.body = std::move(body);
  return answer;
}

class KivaraInfoCommandTest : public ::testing::Test {
 protected:
  // Skipping here keeps the bodies from running with a null kTool.
  void SetUp() override {
    if (kTool == nullptr) GTEST_SKIP() << "kivara is not built";
  }
};

TEST_F(KivaraInfoCommandTest, LogsAsTableAndJson) {
  ScriptedRecorder recorder(1, "CBT-6407");
  // Three entries announced, two asked for.
  recorder.device().SetAnswer("/cgi-bin/loglist.cgi",
                              Page("_LOG_NO:3\r\n"
                                   "\"9\",\"2026/12/01 10:00:00\",\"1\",\"6\",\"43\",\"0\",\"-01:30\"\r\n"
                                   "\"8\",\"2026/12/01 09:00:00\",\"0\",\"9\",\"60\",\"0\",\"+09:00\"\r\n"
                                   "\"7\",\"2026/12/01 08:00:00\",\"0\",\"1\",\"9\",\"0\",\"+00:00\"\r\n"));
  // The device sends three entries although two are wanted. The request expected below carries no
  // count, so the tool itself has to cut the list.
  const ChildResult json_run = RunChild(
      kTool, Command(recorder, "cobalt", {"logs", "network", "--count", "2", "--json"}), kRunTimeoutMs, kPasswordEnv);
  ASSERT_EQ(json_run.exit_status, 0) << json_run.err;
  const std::vector<std::string> asked = recorder.TargetsOf("/cgi-bin/loglist.cgi");
  // Exactly one request: the log must not be fetched again for the entries that were left out.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(MaskTimes(asked[0]), "/cgi-bin/loglist.cgi?UID=UID0001&KIND=NW&HTML=sdk_networklog.html&TEMP=N");
  const auto json = ParseJson(json_run.out);
  ASSERT_TRUE(json.has_value()) << json_run.out;
  EXPECT_EQ((*json)["log"].string, "network");
  const auto& entries = (*json)["entries"].array;
  // An assertion, because the lines below index both entries.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["number"].number, 9);
  // The fourth and fifth values of a row give the protocol and the message. In the first row, 6
  // and 43 have names; in the second, 9 and 60 have none and must show up inside a fallback name,
  // so the number is not lost.
  EXPECT_EQ(entries[0]["protocol"].string, "HTTP");
  EXPECT_EQ(entries[0]["message"].string, "<HTTP>TIMEOUT");
  // "-01:30" is -(1 * 60 + 30) = -90: the sign applies to the minutes as well as the hours.
  EXPECT_EQ(entries[0]["time_diff_minutes"].number, -90);
  EXPECT_EQ(entries[1]["protocol"].string, "PROTOCOL_ID_9");
  EXPECT_EQ(entries[1]["message"].string, "NETWORK_LOG_ID_60");

  const ChildResult text_run =
      RunChild(kTool, Command(recorder, "cobalt", {"logs", "0", "--count", "1"}), kRunTimeoutMs, kPasswordEnv);
  ASSERT_EQ(text_run.exit_status, 0) << text_run.err;
  // The recorder has now seen the requests of both runs, so the last one belongs to this run.
  EXPECT_EQ(MaskTimes(recorder.TargetsOf("/cgi-bin/loglist.cgi").back()),
            "/cgi-bin/loglist.cgi?UID=UID0001&KIND=ACCESS&HTML=sdk_accesslog.html&TEMP=N");
  // Also checks the singular, "1 entry", which needs a count of exactly one.
  EXPECT_NE(text_run.out.find("access log: 1 entry\n"), std::string::npos) << text_run.out;
  // As the access log, the fourth value is the text and the fifth the
  // time difference.
  EXPECT_NE(text_run.out.find("9     2026/12/01 10:00:00  1      6"), std::string::npos) << text_run.out;
  EXPECT_NE(text_run.out.find("+00:00\n"), std::string::npos) << text_run.out;  // "43" has no sign
}

TEST_F(KivaraInfoCommandTest, GetShowsKeysAndInfoAllTheWholeStore) {
  ScriptedRecorder camera(2, "CM-104");
  // PREPOSINAME holds a list of two names under one key. The tool must show it as numbered keys,
  // PREPOSINAME_01 for "Gate" and PREPOSINAME_02 for "Hall".
  camera.device().SetAnswer("/cgi-bin/setdata",
                            Page("SETDATA\r\nPREPOSINAME=\"\"Gate\",\"Hall\"\"\r\nADMIN_PASS=\"secret2\"\r\n"));
  const ChildResult get =
      RunChild(kTool, Command(camera, "camera", {"get", "PREPOSINAME_02", "MAC"}), kRunTimeoutMs, kPasswordEnv);
  ASSERT_EQ(get.exit_status, 0) << get.err;
  // Compared as a whole, so the keys must come in the order asked for, with nothing else printed.
  // MAC is not in the page set above, so the lookup has to cover more than that one answer.
  EXPECT_EQ(get.out, "PREPOSINAME_02=Hall\nMAC=00:80:45:aa:bb:cc\n");

  const ChildResult all =
      RunChild(kTool, Command(camera, "camera", {"info", "--all", "--json"}), kRunTimeoutMs, kPasswordEnv);
  ASSERT_EQ(all.exit_status, 0) << all.err;
  const auto json = ParseJson(all.out);
  ASSERT_TRUE(json.has_value()) << all.out;
  const auto& current = (*json)["current"].object;
  std::vector<std::string> keys;
  for (const auto& [key, value] : current) keys.push_back(key);
  // The full list in byte order, where capitals come before the lower-case "ratio". A key that is
  // dropped, added or left unsplit fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{"ADMIN_PASS", "MAC", "MODEL", "PREPOSINAME_01", "PREPOSINAME_02", "VERSION",
                                            "ratio"}));
  EXPECT_EQ((*json)["current"]["PREPOSINAME_01"].string, "Gate");
  EXPECT_EQ((*json)["current"]["ADMIN_PASS"].string, "***");
  // Searches the whole output, since the password could also appear outside the ADMIN_PASS entry.
  EXPECT_EQ(all.out.find("secret2"), std::string::npos);
  EXPECT_EQ((*json)["model_name"].string, "KV-CM-104");  // the summary is still there
}

TEST_F(KivaraInfoCommandTest, FailuresAndUsage) {
  ScriptedRecorder camera(2, "CM-104");
  camera.device().SetAnswer("/cgi-bin/setdata", Page("SETDATA\r\nA=\"1\"\r\n"));
  // err is a part of the standard error, so a case may give a whole message or just the option
  // that must be mentioned. The status is 1 when a library call fails and 2 when the command line
  // is wrong.
  struct Case {
    const char* name;
    std::vector<std::string> words;
    int exit_status;
    std::string err;
  } cases[] = {
      {"unknown key",
       {"get", "NOPE"},
       1,
       "kivara: GetInfoString NOPE failed: the device did not report this key: [Kivara] There is no Keyword in the "
       "current device information.(GetInfoString) (code -32140644)"},
      {"logs of a camera",
       {"logs", "event"},
       1,
       "kivara: GetLog failed: refused before anything was sent: not supported by this device family: [Kivara] The "
       "method is executed for not-supported device.(GetLog) (code -32121604)"},
      {"unknown log", {"logs", "audit"}, 2, "kivara: unknown log 'audit'"},
      {"count out of range", {"logs", "event", "--count", "0"}, 2, "--count"},
  };
  // One camera serves all the cases, which works because none of them changes its answers or looks
  // at its requests.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult run = RunChild(kTool, Command(camera, "camera", c.words), kRunTimeoutMs, kPasswordEnv);
    EXPECT_EQ(run.exit_status, c.exit_status) << run.out << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tarn::testing
