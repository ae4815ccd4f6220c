// kivara-sim as a program: its command line, its scenarios and exit status,
// one owner per port, and the kivara tool against it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "kivara/version.h"
#include "tools/child_process.h"
#include "tools/json_reader.h"

namespace tarn::testing {
namespace {

// Starts the simulator binary as a child process and judges it from outside: by what it prints,
// its exit status and what the command-line client reads from it over loopback. Where a client has
// to reach the simulator, the test waits for a line of its output, cuts the number after
// "HttpPort=" out of the listing and hands it to the client. A long-running simulator gets SIGTERM
// and is then collected with Finish, whose exit status is part of the check; runs that should end
// by themselves go through RunChild with a time limit. Without the simulator's path macro each
// test compiles to a skip.
TEST(KivaraWithSim, InfoJsonDescribesTheSimulatedRecorder) {
#if !defined(KIVARA_TOOL_PATH) || !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara or kivara-sim is not built";
#else
  ChildProcess sim(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--device", "cobalt:CBT-6407", "--no-input"});
  ASSERT_TRUE(sim.started());
  // The port is read from the output only after this line has come, since a search during startup
  // could find the listing incomplete.
  ASSERT_TRUE(sim.WaitForOutput("Running until SIGINT or SIGTERM.", 10000)) << sim.out();
  const std::string marker = "HttpPort=";
  const std::size_t at = sim.out().find(marker);
  ASSERT_NE(at, std::string::npos) << sim.out();
  // stoi stops at the first character that is no digit, so whatever follows the port in the
  // listing is dropped. It throws if no digit follows the marker.
  const std::string port = std::to_string(std::stoi(sim.out().substr(at + marker.size())));

  const ChildResult run = RunChild(
      KIVARA_TOOL_PATH,
      {KIVARA_TOOL_PATH, "info", "--json", "--host", "127.0.0.1", "--port", port, "--type", "1", "--user", "admin"},
      20000, {"KIVARA_PASSWORD=admin"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const auto json = ParseJson(run.out);
  ASSERT_TRUE(json.has_value()) << run.out;
  EXPECT_EQ((*json)["model_name"].string, "CBT-6407");
  EXPECT_EQ((*json)["model_class"].number, 7);
  // Six groups of two hex digits with five separators make 12 + 5 = 17 characters.
  EXPECT_EQ((*json)["mac"].string.size(), 17u);
  EXPECT_FALSE((*json)["version"].string.empty());
  EXPECT_EQ((*json)["uid"].string.size(), 16u);
  const auto& cameras = (*json)["cameras"].array;
  // A fatal check, because the lines below index up to 63 and would read past the end of a shorter
  // list. Channels count from one, so index 63 holds channel 64.
  ASSERT_EQ(cameras.size(), 64u);  // found without knowing the channel count
  EXPECT_EQ(cameras[0]["model"].string, "CM-10x");
  EXPECT_EQ(cameras[0]["title"].string, "Camera 01");
  EXPECT_EQ(cameras[0]["status"].number, 1);
  EXPECT_EQ(cameras[63]["channel"].number, 64);
  EXPECT_EQ(cameras[63]["status"].number, 0);

  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Finish(10000).exit_status, 0);
#endif
}

// The port of the first device in kivara-sim's listing.
std::string FirstPort(const std::string& listing) {
  // Gives an empty string when the listing has no port, and otherwise only the digits after the
  // first marker, so later devices in the listing are ignored.
  const std::string marker = "HttpPort=";
  const std::size_t at = listing.find(marker);
  return at == std::string::npos ? "" : std::to_string(std::stoi(listing.substr(at + marker.size())));
}

TEST(KivaraWithSim, ScenarioDevicesAndTimedStepsReachTheClient) {
#if !defined(KIVARA_TOOL_PATH) || !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara or kivara-sim is not built";
#else
  // The process id in the name keeps test processes that run at the same time from overwriting
  // each other's scenario.
  const std::string path = ::testing::TempDir() + "kivara_sim_scenario_" + std::to_string(getpid()) + ".json";
  // The stream is a temporary that is destroyed at the end of this statement, so the file is
  // flushed and closed before the simulator opens it.
  std::ofstream(path) << R"({"devices": ["cobalt:CBT-6407"],
    "steps": [{"at": 0.2, "do": "alarm 1 raise 3 1"}, {"at": 0.3, "do": "rec 1 2 on"},
              {"at": 0.4, "do": "cam 1 1 disconnect"}]})";
  ChildProcess sim(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--scenario", path, "--no-input"});
  ASSERT_TRUE(sim.started());
  // Waiting for the reply to the 0.3 s step means that both the alarm and the recording are in
  // place before the client asks for them. The step at 0.4 s is not waited for.
  ASSERT_TRUE(sim.WaitForOutput("scenario 0.3 s: rec 1 2 on\nrecording on\n", 10000)) << sim.out();
  EXPECT_NE(sim.out().find("device 1: cobalt CBT-6407"), std::string::npos) << sim.out();
  // One unbroken piece of text proves the order: the 0.2 s step, its reply, then the 0.3 s step
  // with nothing in between.
  EXPECT_NE(sim.out().find("scenario 0.2 s: alarm 1 raise 3 1\nalarm raised\nscenario 0.3 s: rec 1 2 on\n"),
            std::string::npos)
      << sim.out();
  const std::string port = FirstPort(sim.out());
  ASSERT_FALSE(port.empty()) << sim.out();

  const std::vector<std::string> connection = {"--host", "127.0.0.1", "--port", port,
                                               "--type", "cobalt",    "--user", "admin"};
  // Puts the program path first and the connection options last, so a caller gives only the
  // command's own words. The arguments are taken by value because the insertions change them.
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), KIVARA_TOOL_PATH);
    args.insert(args.end(), connection.begin(), connection.end());
    return RunChild(KIVARA_TOOL_PATH, args, 20000, {"KIVARA_PASSWORD=admin"});
  };
  const ChildResult alarm = run({"alarm", "status", "--json"});
  // The whole output is compared, so an extra line or field fails as well as a wrong value.
  EXPECT_EQ(alarm.out, "{\"indication\":1,\"meaning\":\"alarm\"}\n") << alarm.err;
  const ChildResult rec = run({"rec", "status", "2", "--json"});
  EXPECT_EQ(rec.out, "{\"channel\":2,\"status\":1,\"meaning\":\"recording\"}\n") << rec.err;

  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Finish(10000).exit_status, 0);
#endif
}

// A scenario file written for a test, removed with it.
struct ScenarioFile {
  // The path is complete before the body writes to it, and the file is closed when the constructor
  // returns. The object must live until the simulator has read the file, so declare it before the
  // process that uses it.
  explicit ScenarioFile(const std::string& name, const std::string& text)
      : path(::testing::TempDir() + "kivara_sim_" + name + "_" + std::to_string(getpid()) + ".json") {
    std::ofstream(path) << text;
  }
  ~ScenarioFile() { std::remove(path.c_str()); }
  std::string path;
};

TEST(KivaraSim, ScenarioWithAFaultIsRefusedBeforeAnyDeviceStarts) {
#if !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara-sim is not built";
#else
  // Errors carry a line and column, both counted from one, that point at the faulty value. In the
  // first case the step's opening brace is the 12th character, hence 1:12. In the second the
  // misspelt command is on the third line, after 11 blanks and the 16 characters up to its opening
  // quote, hence 3:28. In the last it is the later step's time, the 44th character, and not the
  // step's brace.
  const struct {
    const char* text;
    const char* error;  // after "kivara-sim: <path>:"
  } cases[] = {
      {"{\"steps\": [{\"at\": 1}]}", "1:12: step 1 needs either \"do\" or \"expect\"\n"},
      {"{\"devices\": [\"cobalt\"],\n \"steps\": [{\"at\": 1, \"do\": \"alarm 1 raise 3 1\"},\n"
       "           {\"at\": 2, \"do\": \"alram 1 clear\"}]}",
       "3:28: step 2: unknown command \"alram 1 clear\" (kivara-sim's \"help\" lists them)\n"},
      {"{\"devices\": [\"camera:CBT-6407\"]}", "1:14: model CBT-6407 is not of the camera family\n"},
      {"{\"steps\": [{\"at\": 2, \"do\": \"list\"}, {\"at\": 1, \"do\": \"list\"}]}",
       "1:44: step 2: \"at\" 1 is earlier than the step before (2)\n"},
  };
  for (const auto& c : cases) {
    // Each round writes the same path again. The destructor removes the file at the end of the
    // round, when RunChild has already returned.
    const ScenarioFile file("refused", c.text);
    const ChildResult run = RunChild(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--scenario", file.path}, 10000);
    EXPECT_EQ(run.exit_status, 2) << c.text;
    // The exact comparison also shows that only one error is reported. In the second case the
    // first step is valid, yet nothing runs, so the steps are checked as a whole before the start.
    EXPECT_EQ(run.err, "kivara-sim: " + file.path + ":" + c.error) << c.text;
    EXPECT_EQ(run.out, "");  // no device was started
  }
  // A file that cannot be read has the same exit status as a faulty one, but its message has no
  // line and column.
  const ChildResult missing = RunChild(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--scenario", "/nonexistent.json"}, 10000);
  EXPECT_EQ(missing.exit_status, 2);
  EXPECT_EQ(missing.err, "kivara-sim: cannot read /nonexistent.json\n");
#endif
}

TEST(KivaraSim, ASecondSimulatorOnATakenPortRefusesToStart) {
#if !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara-sim is not built";
#else
  // The web port is asked for as 0 and its real number is taken from the "web view:" line, so the
  // test depends on no fixed port being free.
  ChildProcess first(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--device", "camera", "--no-input", "--web", "0"});
  ASSERT_TRUE(first.WaitForOutput("Running until", 10000)) << first.out();
  const std::string port = FirstPort(first.out());
  const std::size_t web_at = first.out().find("web view: http://127.0.0.1:");
  ASSERT_NE(web_at, std::string::npos) << first.out();
  // 27 is the length of the text searched for above, so the number starts right after its final
  // colon. Change both together.
  const std::string web_port = std::to_string(std::stoi(first.out().substr(web_at + 27)));

  // Three ways to collide: device port on device port, web view on the first one's device port,
  // and web view on its web port.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--port", port}, std::vector<std::string>{"--web", port},
        std::vector<std::string>{"--web", web_port}}) {
    std::vector<std::string> argv = {KIVARA_SIM_PATH, "--device", "camera", "--no-input"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ChildResult second = RunChild(KIVARA_SIM_PATH, argv, 10000);
    // A taken port has its own status, 3, apart from the 2 of a faulty scenario or command line.
    EXPECT_EQ(second.exit_status, 3) << args[0];
    EXPECT_NE(second.err.find("127.0.0.1:" + args[1] + " is already in use\n"), std::string::npos) << second.err;
  }
  // The first one serves on.
  const ChildResult info =
      RunChild(KIVARA_TOOL_PATH,
               {KIVARA_TOOL_PATH, "info", "--host", "127.0.0.1", "--port", port, "--type", "camera", "--user", "admin"},
               20000, {"KIVARA_PASSWORD=admin"});
  EXPECT_EQ(info.exit_status, 0) << info.err;
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Finish(10000).exit_status, 0);
#endif
}

TEST(KivaraSim, TheExitStatusSaysWhetherTheExpectationsHeld) {
#if !defined(KIVARA_TOOL_PATH) || !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara or kivara-sim is not built";
#else
  // The application's part: an alarm reset on the recorder after the alarm.
  const ScenarioFile file("expect", R"({"devices": ["cobalt:CBT-6407"],
    "steps": [{"at": 0.1, "do": "alarm 1 raise 3 1"},
              {"at": 0.1, "expect": {"device": 1, "path": "/cgi-bin/alarm.cgi", "query": {"CMD": "RESET"}, "within": 20}},
              {"at": 30, "do": "quit"}]})");
  // The same scenario runs twice, and the reset request is the only difference between the two
  // runs.
  for (const bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "the application resets the alarm" : "the application does nothing");
    ChildProcess sim(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--scenario", file.path, "--no-input"});
    // The reset may go out only once the expectation is active, because a request sent before that
    // would fall outside its window.
    ASSERT_TRUE(sim.WaitForOutput("scenario 0.1 s: expect", 10000)) << sim.out();
    if (reset) {
      const ChildResult run = RunChild(KIVARA_TOOL_PATH,
                                       {KIVARA_TOOL_PATH, "alarm", "reset", "--host", "127.0.0.1", "--port",
                                        FirstPort(sim.out()), "--type", "cobalt", "--user", "admin"},
                                       20000, {"KIVARA_PASSWORD=admin"});
      EXPECT_EQ(run.exit_status, 0) << run.err;
      // The simulator must have reported the match before it gets the signal below, or the run
      // could end with the expectation still open.
      EXPECT_TRUE(sim.WaitForOutput("expectation of step 2 held: GET /cgi-bin/alarm.cgi?UID=", 10000)) << sim.out();
    }
    sim.Signal(SIGTERM);  // the run ends before the window does
    const ChildResult end = sim.Finish(10000);
    // The window opened at 0.1 s would last until 20.1 s and the quit step comes at 30 s, so the
    // signal cuts both off. An expectation still open at that moment counts as failed and turns
    // the exit status to 1.
    EXPECT_EQ(end.exit_status, reset ? 0 : 1) << end.out;
    EXPECT_NE(end.out.find(reset ? "expectations: 1 held, 0 failed\n" : "expectations: 0 held, 1 failed\n"),
              std::string::npos)
        << end.out;
  }
#endif
}

TEST(KivaraSim, AtTheEndOfInputARunEndsOnceItsLastWindowHasClosed) {
#if !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara-sim is not built";
#else
  const ScenarioFile file("input_end", R"({"devices": ["camera"],
    "steps": [{"at": 0.1, "expect": {"device": 1, "path": "/cgi-bin/getinfo", "within": 0.6}}]})");
  // Its standard input is empty.
  const ChildResult run = RunChild(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--scenario", file.path}, 10000);
  // With input at its end from the start, the simulator still waits for the open window. Ending at
  // once would leave the expectation undecided.
  EXPECT_EQ(run.exit_status, 1);
  // The end of the window is the step's time plus "within": 0.1 + 0.6 = 0.7 s.
  EXPECT_NE(run.out.find("expectation of step 1 failed: no such request from 0.1 s to 0.7 s"), std::string::npos)
      << run.out;
#endif
}

TEST(KivaraSim, VersionHelpAndUsageErrorsHaveTheirExitStatus) {
#if !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara-sim is not built";
#else
  const ChildResult version = RunChild(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--version"}, 10000);
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, std::string("kivara-sim ") + TARNLIB_VERSION + "\n");
  const ChildResult help = RunChild(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--help"}, 10000);
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("--web"), std::string::npos);
  // Covers an unknown option, a number out of range, a word outside the allowed set, a missing
  // value and an unknown device family. All of them share exit status 2.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "The following argument was not expected: --bogus"},
      {{"--port", "70000"}, "--port: Value 70000 not in range 0 to 65535"},
      {{"--login", "maybe"}, "--login: maybe not in {key,uid}"},
      {{"--port"}, "--port: 1 required INT"},
      {{"--device", "fridge"}, "kivara-sim: unknown family \"fridge\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {KIVARA_SIM_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ChildResult run = RunChild(KIVARA_SIM_PATH, argv, 10000);
    EXPECT_EQ(run.exit_status, 2) << c.args[0];
    // Only a part of the error output is looked for, since some of these messages begin with the
    // program's name and others do not.
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
#endif
}

TEST(KivaraSim, TheManualPageHasEveryOptionAndExitStatus) {
#if !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara-sim is not built";
#else
  // If the page cannot be opened the text stays empty, and the fatal check for the section heading
  // below ends the test.
  std::ifstream in(KIVARA_SIM_MAN_PAGE);
  std::stringstream page;
  page << in.rdbuf();
  const std::string text = page.str();
  ASSERT_NE(text.find(".SH EXIT STATUS"), std::string::npos);
  const ChildResult help = RunChild(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--help"}, 10000);
  // Counts mentions and not distinct options, so an option that the help names twice adds two.
  int options = 0;
  // Takes each "--" in the help and the letters, digits and hyphens after it as an option name.
  // "--no-input" gives "no-input", which is looked for on the page as "\-\-no\-input".
  for (std::size_t at = help.out.find("--"); at != std::string::npos; at = help.out.find("--", at + 2)) {
    std::size_t end = at + 2;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for bytes outside ASCII.
    while (end < help.out.size() && (std::isalnum(static_cast<unsigned char>(help.out[end])) || help.out[end] == '-')) {
      ++end;
    }
    std::string name = help.out.substr(at + 2, end - at - 2);
    // Two hyphens with no name after them, such as a dash in running text, are not an option.
    if (name.empty()) continue;
    // The page writes each hyphen of an option as "\-".
    std::string written = "\\-\\-";
    for (char c : name) written += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(text.find(written), std::string::npos) << "--" << name << " is not on the manual page";
    ++options;
  }
  EXPECT_GE(options, 12);  // the help was read
  for (const char* status : {".B 0\n", ".B 1\n", ".B 2\n", ".B 3\n", ".B 4\n"}) {
    // The search begins at the section heading, so a matching line earlier on the page does not
    // count.
    EXPECT_NE(text.find(status, text.find(".SH EXIT STATUS")), std::string::npos) << status;
  }
#endif
}

// The case of a device that goes away, answers slowly and comes back, as a
// watching program meets it.
TEST(KivaraWithSim, WatchReportsADeviceThatGoesDownAndRecoversWhenItIsBack) {
#if !defined(KIVARA_TOOL_PATH) || !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara or kivara-sim is not built";
#else
  // The device is away from 1.5 s to 3.5 s, comes back slow at 3.5 s, and answers normally again
  // from 7 s.
  const ScenarioFile file("watch", R"({"devices": ["cobalt:CBT-6407"],
    "steps": [{"at": 1.5, "do": "down 1"}, {"at": 3.5, "do": "up 1"}, {"at": 3.5, "do": "slow 1 300"},
              {"at": 7, "do": "normal 1"}]})");
  ChildProcess sim(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--scenario", file.path, "--no-input"});
  ASSERT_TRUE(sim.WaitForOutput("Running until", 10000)) << sim.out();
  ChildProcess watch(KIVARA_TOOL_PATH,
                     {KIVARA_TOOL_PATH, "watch", "--json", "--host", "127.0.0.1", "--port", FirstPort(sim.out()),
                      "--type", "cobalt", "--user", "admin"},
                     {"KIVARA_PASSWORD=admin"});
  // Lost while down, logged in again once up (its second try comes 3 s after
  // the loss at the latest), and polled while slow.
  EXPECT_TRUE(watch.WaitForOutput("\"kind\":\"session_lost\"", 8000)) << watch.out();
  EXPECT_TRUE(watch.WaitForOutput("\"kind\":\"logged_in\"", 12000)) << watch.out() << sim.out();
  watch.Signal(SIGTERM);
  const ChildResult watched = watch.Finish(10000);
  EXPECT_EQ(watched.exit_status, 0) << watched.err;
  // The order is checked on the complete output. Searching from the loss onward leaves out a login
  // reported before it, and if no loss was found the second search finds nothing either.
  const std::size_t lost = watched.out.find("\"kind\":\"session_lost\"");
  EXPECT_NE(watched.out.find("\"kind\":\"logged_in\"", lost), std::string::npos) << watched.out;
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Finish(10000).exit_status, 0);
#endif
}

}  // namespace
}  // namespace tarn::testing
