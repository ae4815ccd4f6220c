// What kivara says and which status it exits with when a command cannot be
// carried out: one case per kind of failure, each run as text and under
// --json, against a scripted recorder, a simulated camera or a closed port.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/sim_device.h"
#include "support/kivara_tool.h"
#include "support/scripted_recorder.h"
#include "support/sim_session.h"
#include "tools/child_process.h"
#include "tools/json_reader.h"

namespace tarn::testing {
namespace {

// Bounds one whole run of the tool, in milliseconds. It must stay well above the 5 seconds most
// cases pass as --timeout, so that the tool's own time-out is reported before RunChild kills it.
constexpr int kRunTimeoutMs = 20000;

// A local port that nothing listens on. The socket stays bound (without
// listening) for the fixture's life: a port closed again at once could be
// handed to a device of another test running at the same time, which would
// then answer the "refused" case.
class ClosedPort {
 public:
  // The port in address is zero, so bind lets the system choose a free one and getsockname reads
  // back which. If any step fails, port_ stays -1, which the test rejects before it runs a case.
  ClosedPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~ClosedPort() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor twice and could release the port while the other object
  // still relied on it.
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = -1;
};

// kRecorder is scripted (its answers set by the case), kSimRecorder a
// simulated Cobalt recorder whose channel 1 camera cannot focus.
enum class Target { kNone, kRecorder, kSimRecorder, kCamera, kClosedPort };

// The cases fill this by position, so the order of the fields matters: a new one belongs at the
// end, with a default. A case that sets a late field such as unsent must also spell out the ones
// before it, which is why many repeat "admin", "admin", "5".
struct Case {
  const char* name;
  Target target;
  std::vector<std::string> words;  // the connection options follow them
  int exit_status;
  // What the tool says, on the standard error (the output on success); under
  // --json in "message" for a failed library call, else in "error". "{port}"
  // stands for the device's port.
  std::string said;
  std::string reason = {};   // the "reason" of the --json error
  std::string call = {};     // the failed library call: "kivara: <call> failed: <said>: <library>"
  std::string library = {};  // the library's message, in "error" under --json
  std::string user = "admin";
  std::string password = "admin";  // empty: no KIVARA_PASSWORD
  std::string timeout = "5";
  std::function<void(ScriptedRecorder&)> prepare = nullptr;
  std::string unsent = {};     // a path the device must not have received
  std::string not_shown = {};  // a text that must appear nowhere
};

class KivaraExitStatusTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so the bodies may use kTool without checking
  // it for null.
  void SetUp() override {
    if (kTool == nullptr) GTEST_SKIP() << "kivara is not built";
  }
};

TEST_F(KivaraExitStatusTest, EachKindOfFailureHasItsStatusAndSaysWhatHappened) {
  // Declared outside the loop so that the port stays reserved through all the cases.
  const ClosedPort closed;
  const int closed_port = closed.port();
  ASSERT_GT(closed_port, 0);
  // The "no answer in time" case captures this by reference, so it must outlive the table and the
  // loop.
  sim::ScriptedAnswer no_answer;
  no_answer.fault = sim::Fault::kNoAnswer;
  const Case cases[] = {
      {"unknown command", Target::kNone, {"bogus"}, 2, "unknown command 'bogus'; see 'kivara help'", "usage"},
      {"mistyped command", Target::kNone, {"wach"}, 2, "unknown command 'wach'; did you mean 'watch'?", "usage"},
      {"no command", Target::kNone, {}, 2, "no command given; the commands are info, watch,", "usage"},
      {"unknown option",
       Target::kRecorder,
       {"info", "--bogus"},
       2,
       "unknown option '--bogus' for 'kivara info'; see 'kivara help info'",
       "usage",
       {},
       {},
       "admin",
       "admin",
       "5",
       nullptr,
       "/cgi-bin/start.cgi"},
      // The value of a mistyped option may be a password: never echoed.
      {"mistyped password option",
       Target::kRecorder,
       {"info", "--pasword=hunter2"},
       2,
       "unknown option '--pasword' for 'kivara info'",
       "usage",
       {},
       {},
       "admin",
       "admin",
       "5",
       nullptr,
       "/cgi-bin/start.cgi",
       "hunter2"},
      {"missing action", Target::kRecorder, {"rec"}, 2, "'kivara rec' needs one of on, off, status", "usage"},
      {"time-out of zero",
       Target::kRecorder,
       {"info"},
       2,
       "--timeout: Value 0 not in range 1 to 60",
       "usage",
       {},
       {},
       "admin",
       "admin",
       "0",
       nullptr,
       "/cgi-bin/start.cgi"},
      {"help of a command", Target::kNone, {"help", "alarm", "trigger"}, 0, "Usage: kivara alarm trigger"},
      {"help of an unknown command", Target::kNone, {"help", "alarm", "bogus"}, 2, "unknown command 'bogus'", "usage"},
      {"connection refused",
       Target::kClosedPort,
       {"info"},
       3,
       "connection refused by 127.0.0.1:{port}",
       "connection_failed",
       "Login",
       "[Kivara] Failed to HttpSendRequest.(Login)"},
      {"no answer in time",
       Target::kRecorder,
       {"alarm", "reset"},
       4,
       "timed out: no answer from 127.0.0.1:{port} within 1 s",
       "timed_out",
       "AlarmOperation",
       "[Kivara] No response and timeout.(AlarmOperation)",
       "admin",
       "admin",
       "1",
       [&](ScriptedRecorder& r) { r.device().SetAnswer("/cgi-bin/alarm.cgi", no_answer); }},
      {"wrong password",
       Target::kCamera,
       {"info"},
       5,
       "login refused: wrong user name or password for user 'admin'",
       "login_refused",
       "Login",
       "[Kivara] Failed to authentication of login.(Login)",
       "admin",
       "wrong"},
      {"no user name",
       Target::kCamera,
       {"info"},
       5,
       "login refused: no user name was given (use --user)",
       "login_refused",
       "Login",
       "[Kivara] Failed to authentication of login.(Login)",
       ""},
      {"no password",
       Target::kCamera,
       {"info"},
       5,
       "login refused: no password was given (set KIVARA_PASSWORD, or use --password)",
       "login_refused",
       "Login",
       "[Kivara] Failed to authentication of login.(Login)",
       "admin",
       ""},
      {"refused by the recorder's login",
       Target::kRecorder,
       {"info"},
       5,
       "login refused: wrong user name or password for user 'admin'",
       "login_refused",
       "Login",
       "[Kivara] Username or password is incorrect.(Login)",
       "admin",
       "admin",
       "5",
       [](ScriptedRecorder& r) { r.Change([](ScriptedRecorder::Pages& p) { p.start = "QT84_ERR=\"02\"\r\n"; }); }},
      {"failed on the device",
       Target::kRecorder,
       {"alarm", "reset"},
       6,
       "failed on the device: internal error (HTTP 500)",
       "device_refused",
       "AlarmOperation",
       "[Kivara] Error occurred inside device.(AlarmOperation)",
       "admin",
       "admin",
       "5",
       [](ScriptedRecorder& r) { r.device().SetAnswer("/cgi-bin/alarm.cgi", ScriptedPage(500, "")); }},
      // Refused by the library: nothing is sent and nothing is said to have
      // moved.
      {"speed out of range",
       Target::kCamera,
       {"ptz", "--pan", "999"},
       1,
       "refused before anything was sent: an argument is out of range",
       "refused",
       "CamControl",
       "[Kivara] Parameter[1] Member of structure[2] parameter error.(CamControl)",
       "admin",
       "admin",
       "5",
       nullptr,
       "/cgi-bin/directctrl",
       "then stopped"},
      {"control the family lacks",
       Target::kSimRecorder,
       {"ptz", "--focus", "2"},
       1,
       "refused in part: not moved as asked, the camera was stopped at once",
       "refused",
       "CamControl",
       "[Kivara] Focus is not supported for this device, specified control is invalid.(CamControl)",
       "admin",
       "admin",
       "5",
       nullptr,
       {},
       "then stopped"},
  };
  // Every case runs twice, as text and with --json, and both runs must give the same exit status.
  // The traces name the case and the form in a failure message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool json : {false, true}) {
      SCOPED_TRACE(json ? "--json" : "text");
      // The devices are built anew for each run, so scripted answers and recorded requests cannot
      // carry over. All three exist whatever the target is, because the checks further down read
      // the recorder and the camera without asking which was used.
      ScriptedRecorder recorder(1, "CBT-1603");
      sim::SimDevice camera(SimConfig(sim::Family::kCamera, "CM-110"));
      sim::SimDevice sim_recorder(SimConfig(sim::Family::kCobalt, "CBT-6407"));
      // The answers must be in place before the child starts, since it may send its first request
      // at once.
      if (c.prepare) c.prepare(recorder);
      std::vector<std::string> args = {kTool};
      args.insert(args.end(), c.words.begin(), c.words.end());
      if (json) args.push_back("--json");
      // For kNone the port is 0 and goes unused: those cases get no connection options.
      const int port = c.target == Target::kRecorder      ? recorder.device().port()
                       : c.target == Target::kSimRecorder ? sim_recorder.connection().http_port
                       : c.target == Target::kCamera      ? camera.connection().http_port
                       : c.target == Target::kClosedPort  ? closed_port
                                                          : 0;
      std::string said = c.said;
      if (const std::size_t at = said.find("{port}"); at != std::string::npos) {
        said.replace(at, 6, std::to_string(port));
      }
      // Cases without a device must get the bare words: "no command" would not test an empty
      // command line if options were added to it.
      if (c.target != Target::kNone) {
        // The closed port is addressed as a cobalt too; nothing answers there, so no device has to
        // match the type.
        const char* type = c.target == Target::kCamera ? "camera" : "cobalt";
        for (const std::string& word :
             {std::string("--host"), std::string("127.0.0.1"), std::string("--port"), std::to_string(port),
              std::string("--type"), std::string(type), std::string("--timeout"), c.timeout}) {
          args.push_back(word);
        }
        // An empty user or password means that the option or variable is left out altogether, not
        // passed as an empty value. The "no user name" and "no password" cases rely on this.
        if (!c.user.empty()) {
          args.push_back("--user");
          args.push_back(c.user);
        }
      }
      std::vector<std::string> env;
      if (!c.password.empty()) env.push_back("KIVARA_PASSWORD=" + c.password);
      // Leaves only the requests of the coming run in the log that the unsent check reads.
      camera.ClearRequestLog();
      const ChildResult run = RunChild(kTool, args, kRunTimeoutMs, env);

      EXPECT_EQ(run.exit_status, c.exit_status) << run.out << run.err;
      if (!json) {
        const std::string expected =
            c.call.empty() ? said : "kivara: " + c.call + " failed: " + said + ": " + c.library + " (code ";
        const std::string& text = c.exit_status == 0 ? run.out : run.err;
        EXPECT_NE(text.find(expected), std::string::npos) << text;
        // A failed command in text form must leave the standard output empty, so a script reading
        // it does not take an error for data.
        if (c.exit_status != 0) {
          EXPECT_EQ(run.out, "");
        }
      } else {
        // Under --json the errors also go to the standard output, so it must parse whatever the
        // exit status is. For a success, here the help case, parsing is the only check on the
        // content.
        const auto value = ParseJson(run.out);
        ASSERT_TRUE(value.has_value()) << run.out << run.err;
        if (c.exit_status != 0) {
          EXPECT_EQ((*value)["reason"].string, c.reason) << run.out;
          EXPECT_EQ((*value)["call"].string, c.call) << run.out;
          const std::string& words = c.call.empty() ? (*value)["error"].string : (*value)["message"].string;
          EXPECT_NE(words.find(said), std::string::npos) << run.out;
          // For a case without a library message this holds trivially, because an empty text is
          // found in any string.
          EXPECT_NE((*value)["error"].string.find(c.library), std::string::npos) << run.out;
          // The code must be negative exactly when a library call failed; a usage error must not
          // carry a negative one.
          EXPECT_EQ((*value)["code"].number < 0, !c.call.empty()) << run.out;
        }
      }
      if (!c.unsent.empty()) {
        // Both logs are checked whatever the target; the device that was not addressed passes
        // without effect. The simulated recorder is not looked at, so a case on kSimRecorder gains
        // nothing from setting unsent.
        EXPECT_TRUE(recorder.TargetsOf(c.unsent).empty()) << c.unsent;
        for (const sim::ReceivedRequest& r : camera.RequestLog()) EXPECT_NE(r.path, c.unsent);
      }
      // Both streams are searched, in text and JSON form alike, so moving a message from one
      // stream to the other cannot hide a leak.
      if (!c.not_shown.empty()) {
        EXPECT_EQ(run.out.find(c.not_shown), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find(c.not_shown), std::string::npos) << run.err;
      }
    }
  }
}

TEST_F(KivaraExitStatusTest, InterruptedMovementIsStoppedAndExitsAsCancelled) {
  sim::SimDevice camera(SimConfig(sim::Family::kCamera, "CM-110"));
  // Declared after the camera and so destroyed before it: if an assertion ends the test early, the
  // child is killed while its device still exists. The long duration keeps the movement going
  // until the signal arrives.
  ChildProcess ptz(kTool, Command(camera, "camera", {"ptz", "--pan", "40", "--duration", "60000"}),
                   {"KIVARA_PASSWORD=" + camera.connection().password});
  ASSERT_TRUE(ptz.started());
  // Moving: the library repeats the movement request.
  for (int i = 0; i < 100 && camera.model().State().ptz.channels[1].speed.pan == 0; ++i) usleep(50 * 1000);
  // Without a movement under way, the interrupt would have nothing to stop and the checks below
  // would prove little.
  ASSERT_NE(camera.model().State().ptz.channels[1].speed.pan, 0);
  ptz.Signal(SIGINT);
  const ChildResult result = ptz.Finish(10000);
  EXPECT_FALSE(result.timed_out);
  // 130 is 128 plus SIGINT's number, 2, as shells report it. Here it must be a normal exit status:
  // Finish gives -1 for a child that the signal itself killed, so the tool has to catch SIGINT,
  // stop the camera and then exit.
  EXPECT_EQ(result.exit_status, 130) << result.err;
  EXPECT_NE(result.out.find("then stopped (interrupted)"), std::string::npos) << result.out;
  // Read from the simulated camera, not from the tool's output, so the stop must really have
  // reached the device.
  EXPECT_EQ(camera.model().State().ptz.channels[1].speed.pan, 0);
}

TEST_F(KivaraExitStatusTest, VersionAndHelpAsJson) {
  const ChildResult version = RunChild(kTool, {kTool, "--version", "--json"}, kRunTimeoutMs);
  EXPECT_EQ(version.exit_status, 0);
  const auto versions = ParseJson(version.out);
  ASSERT_TRUE(versions.has_value()) << version.out;
  // Needed before the comparison below, which two empty strings would also pass.
  EXPECT_FALSE((*versions)["kivara"].string.empty());
  EXPECT_EQ((*versions)["library"].string, (*versions)["kivara"].string);

  // Here --json stands between "help" and the command name, so the option must not be taken for
  // the command or end the list of words.
  const ChildResult help = RunChild(kTool, {kTool, "help", "--json", "search"}, kRunTimeoutMs);
  EXPECT_EQ(help.exit_status, 0);
  const auto text = ParseJson(help.out);
  ASSERT_TRUE(text.has_value()) << help.out;
  EXPECT_EQ((*text)["command"].string, "kivara search");
  EXPECT_NE((*text)["help"].string.find("--kinds"), std::string::npos);
}

}  // namespace
}  // namespace tarn::testing
