// kivara demo: a simulated Cobalt recorder and a camera in this process, and
// a walk through what the library does with them. Exits 0 only when every
// step behaved as expected.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <memory>
#include <sstream>

#include "kivara/kivara_values.h"
#include "sim/sim_device.h"
#include "tools/commands.h"
#include "tools/completion_log.h"
#include "tools/demo_camera_setup.h"
#include "tools/demo_info.h"
#include "tools/demo_ptz.h"
#include "tools/demo_script.h"
#include "tools/demo_search.h"
#include "tools/device_summary.h"
#include "tools/device_text.h"
#include "tools/failure.h"
#include "tools/notification_printer.h"
#include "tools/options.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

// The status poll runs about once a second; this leaves room for a slow
// (sanitizer) build without letting a lost notification stall the demo.
constexpr int kWaitMs = 6000;

// 64 channels and per-channel recording.
constexpr const char* kRecorderModel = "CBT-6407";
// The simulator is given this short text, but the library reports the model with "KV-" in front,
// which Information() adds before comparing.
constexpr const char* kCameraModel = "CM-104";

// Connection parameters for a simulated device; points into conn.
KivaraNetworkParam ParamsFor(const sim::ConnectionParams& conn) {
  // Zero-initialised, so the fields not set below, such as RetryCount, RetryTime and lHealthCheck,
  // are 0. The text pointers hold only while conn lives and its strings stay unchanged, which is
  // why callers pass the Demo members and not a temporary.
  KivaraNetworkParam p{};
  p.DeviceType = conn.device_type;
  p.AccessType = kivara::access_type::kDirect;
  p.HttpURL = conn.http_url.c_str();
  p.HttpPort = conn.http_port;
  p.HttpTimeOut = 5;
  p.ProxyName = "";
  p.UserName = conn.user_name.c_str();
  p.Password = conn.password.c_str();
  return p;
}

// Builds one line for the narration. HttpURL and UserName must not be null, as they are appended
// as C strings. The password is replaced by fixed words, so it reaches neither the terminal nor
// the JSON narration.
std::string DescribeParams(const KivaraNetworkParam& p) {
  return "DeviceType=" + std::to_string(p.DeviceType) + " (" + DeviceTypeName(p.DeviceType) +
         ") AccessType=" + std::to_string(p.AccessType) + " HttpURL=" + p.HttpURL +
         " HttpPort=" + std::to_string(p.HttpPort) + " HttpTimeOut=" + std::to_string(p.HttpTimeOut) +
         " RetryCount=" + std::to_string(p.RetryCount) + " RetryTime=" + std::to_string(p.RetryTime) +
         " UserName=" + p.UserName + " Password=(not shown) lHealthCheck=" + std::to_string(p.lHealthCheck);
}

// In an alarm notification c carries the indication, while a and b carry the source and the
// message: the alarm raised as (3, 1) below is matched with a == 3 and b == 1.
bool IsAlarm(const Notification& n, long indication) {
  return n.kind == Notification::Kind::kAlarm && n.c == indication;
}

// Holds both simulated devices and one library session for each, and walks them through the
// sections in a fixed order. Sections build on the state left by earlier ones: the sessions opened
// by LoginBoth serve everything up to LogoutBoth. Checks are gathered in script_, whose failure
// count decides the exit status.
class Demo {
 public:
  // Everything that prints shares the one writer. The two prefixes have the same length, so the
  // notifications of both devices line up.
  explicit Demo(LineWriter& out)
      : script_(out), completions_(out), recorder_events_(out, "recorder: "), camera_events_(out, "camera:   ") {}

  // Read after Run() to build the JSON result from the recorded checks.
  const DemoScript& script() const { return script_; }

  // A failed start or login skips the sections that depend on it, but the Result section is still
  // written. The exit status comes from the failure count alone, so a single failed check anywhere
  // gives kExitFailed even when the walk reached its end.
  int Run() {
    script_.out().Write("kivara demo: the tarnlib library on a simulated recorder and camera.\n");
    if (StartDevices()) {
      Parameters();
      if (LoginBoth()) {
        Information();
        Notifications();
        Refusals();
        DemoCameraSetup(script_, camera_, *camera_sim_, recorder_, *recorder_sim_);
        DemoPtz(script_, camera_, *camera_sim_, recorder_, *recorder_sim_);
        DemoSearch(script_, recorder_, *recorder_sim_);
        DemoInfoQueries(script_, camera_, *camera_sim_, recorder_, *recorder_sim_);
        // Must come last among the sections, since it ends both sessions and then checks that
        // calls on the recorder are refused.
        LogoutBoth();
      }
    }
    script_.Section("Result");
    if (script_.failures() == 0) {
      script_.Say("every step behaved as expected");
      return kExitOk;
    }
    script_.Say(std::to_string(script_.failures()) + " step(s) did not behave as expected");
    return kExitFailed;
  }

 private:
  // Creates both simulators before reading their connection data. An exception from either one is
  // turned into a failed check carrying its text, so Run() can still report a result instead of
  // letting it escape.
  bool StartDevices() {
    script_.Section("Simulated devices");
    try {
      sim::DeviceConfig recorder;
      recorder.family = sim::Family::kCobalt;
      recorder.model_text = kRecorderModel;
      recorder_sim_ = std::make_unique<sim::SimDevice>(recorder);
      sim::DeviceConfig camera;
      camera.family = sim::Family::kCamera;
      camera.model_text = kCameraModel;
      camera_sim_ = std::make_unique<sim::SimDevice>(camera);
    } catch (const std::exception& e) {
      return script_.Check(false, std::string("start the simulated devices: ") + e.what());
    }
    // Kept as members because ParamsFor hands out pointers into these strings, again and again
    // during the walk.
    recorder_conn_ = recorder_sim_->connection();
    camera_conn_ = camera_sim_->connection();
    script_.Say(std::string("Cobalt recorder ") + kRecorderModel + " on " + recorder_conn_.http_url + ":" +
                std::to_string(recorder_conn_.http_port) + ", 64 channels");
    script_.Say(std::string("camera ") + kCameraModel + " on " + camera_conn_.http_url + ":" +
                std::to_string(camera_conn_.http_port));
    return true;
  }

  // Gives both sessions their parameters, which has to happen before LoginBoth. The refusal at the
  // end uses a session of its own.
  void Parameters() {
    script_.Section("Connection parameters (SetParameter)");
    const KivaraNetworkParam rp = ParamsFor(recorder_conn_);
    script_.Say("recorder: " + DescribeParams(rp));
    script_.Check(script_.Result(recorder_, "recorder.SetParameter(...)", recorder_.SetParameter(rp)) == 0,
                  "parameters accepted");
    const KivaraNetworkParam cp = ParamsFor(camera_conn_);
    script_.Say("camera:   " + DescribeParams(cp));
    script_.Check(script_.Result(camera_, "camera.SetParameter(...)", camera_.SetParameter(cp)) == 0,
                  "parameters accepted");

    script_.Say("A parameter out of range is refused, with a code and a message:");
    CKivara other;
    // A copy of the accepted parameters with one field changed, so the refusal can only be due to
    // HttpTimeOut. Using a separate session leaves the parameters of recorder_ alone.
    KivaraNetworkParam bad = rp;
    bad.HttpTimeOut = 0;
    script_.ExpectError(other, "other.SetParameter(HttpTimeOut=0)", other.SetParameter(bad), 205);
  }

  // Logs in both devices and then shows a refused login on a third session. Returns true only if
  // both real logins passed their checks; the result of the refused one does not stop the walk.
  bool LoginBoth() {
    script_.Section("Login");
    script_.Say("A recorder logs in in two steps: a login key, then the credentials encoded with it.");
    script_.Say("(Every request is sent with HTTP Basic credentials after the device's 401 challenge;");
    script_.Say(" the requests below are those that carried them.)");
    // The mark is taken before the call, so ShowRequests lists only what the recorder received
    // from here on. It is taken anew for the camera, whose log is a separate one.
    std::size_t mark = LogMark(*recorder_sim_);
    const long recorder_login = script_.Result(recorder_, "recorder.Login()", recorder_.Login());
    script_.Say("requests the recorder received:");
    script_.ShowRequests(*recorder_sim_, mark);
    const std::string uid = Uid(recorder_);
    script_.Say("recorder.GetUID -> \"" + Printable(uid) + "\"");
    // A zero result alone is not enough: the UID must also be present and differ from "-1", the
    // value LogoutBoth expects once the session has ended.
    const bool recorder_ok =
        script_.Check(recorder_login == 0 && !uid.empty() && uid != "-1", "recorder logged in with a session UID");

    script_.Say("A camera needs no login exchange; the library only identifies it.");
    mark = LogMark(*camera_sim_);
    const long camera_login = script_.Result(camera_, "camera.Login()", camera_.Login());
    script_.Say("requests the camera received:");
    script_.ShowRequests(*camera_sim_, mark);
    script_.Say("camera.GetUID -> \"" + Printable(Uid(camera_)) + "\"");
    const bool camera_ok = script_.Check(camera_login == 0 && Uid(camera_) == "0", "camera logged in with UID \"0\"");

    script_.Say("A login the recorder refuses (the simulator answers QT84_ERR=\"02\"):");
    // The forced error is a setting of the simulated recorder, not of one session, so it is set
    // only after recorder_ has logged in and is removed again right after the refused attempt.
    recorder_sim_->model().SetForcedLoginError("02", sim::LoginStep::kUlogin);
    CKivara other;
    const KivaraNetworkParam rp = ParamsFor(recorder_conn_);
    other.SetParameter(rp);
    script_.ExpectError(other, "other.Login()", other.Login(), kivara::error::kWrongCredentials);
    recorder_sim_->model().SetForcedLoginError("");
    return recorder_ok && camera_ok;
  }

  // Checks what the library says about each device against what the simulators were configured
  // with. The checks are skipped when Summary() could not read the data, as it has then reported
  // the failure itself.
  void Information() {
    script_.Section("Device information (GetDeviceInfo, GetUID, GetConnectedCamInfo)");
    DeviceSummary recorder;
    if (Summary(recorder_, "recorder", &recorder)) {
      script_.Check(recorder.model_name == kRecorderModel && recorder.model_class == 7 &&
                        recorder.cameras.size() == static_cast<std::size_t>(kivara::kMaxChannels),
                    "recorder identified as model class 7 with 64 channels");
      // Tests for an empty list before taking index 0, which is channel 1.
      script_.Check(!recorder.cameras.empty() && recorder.cameras[0].status == kivara::camera_status::kConnected,
                    "a camera is connected on channel 1");
    }
    DeviceSummary camera;
    if (Summary(camera_, "camera", &camera)) {
      // The size is compared before index 0 is used, so an empty list fails the check instead of
      // being read out of bounds.
      script_.Check(camera.model_name == std::string("KV-") + kCameraModel && camera.model_class == 100 &&
                        camera.cameras.size() == 1 && camera.cameras[0].status == kivara::camera_status::kConnected,
                    "camera identified as model class 100, itself on channel 1");
    }
  }

  // Reads a device's summary into *summary and prints it. On failure it names the library call
  // that failed and returns false; ReadDeviceSummary gives no result code, so -1 is passed on to
  // show the failure.
  bool Summary(CKivara& device, const std::string& name, DeviceSummary* summary) {
    std::string failed_call;
    if (!ReadDeviceSummary(device, summary, &failed_call)) {
      script_.Result(device, name + "." + failed_call + "(...)", -1);
      return script_.Check(false, "read the " + name + "'s information");
    }
    // Only the channels that have a camera, to keep the table short.
    DeviceSummary shown = *summary;
    // Removes entries from the copy only. The caller still gets the full list, which Information()
    // needs to count 64 channels.
    std::erase_if(shown.cameras, [](const CameraEntry& c) { return c.status == kivara::camera_status::kNoCamera; });
    std::ostringstream table;
    PrintSummary(shown, table);
    // With 64 channels and 4 cameras, say, the table has 4 rows and the line below it says 60
    // more.
    const std::size_t empty = summary->cameras.size() - shown.cameras.size();
    if (empty != 0) table << "  (" << empty << " more channels without a camera)\n";
    // The finished table is taken apart again into lines, so that each can be indented under the
    // device's name, and then goes out in a single Write.
    std::string text = "  " + name + ":\n";
    std::istringstream lines(table.str());
    for (std::string line; std::getline(lines, line);) text += "    " + line + "\n";
    script_.out().Write(text);
    return true;
  }

  // Runs action, then waits for a notification that matches.
  bool Expect(NotificationPrinter& events, const std::function<bool(const Notification&)>& match,
              const std::string& what) {
    // Only waits, for at most kWaitMs: the caller must already have started whatever causes the
    // notification. Running out of time becomes a failed check, and the walk goes on.
    return script_.Check(events.WaitFor(match, kWaitMs), what);
  }

  // Most steps follow one pattern: Forget(), cause a change, Expect(). Forgetting first keeps an
  // older notification from satisfying the wait, and doing it before the change keeps the new one
  // from being thrown away. Each change is undone by a later step, so alarm, recording and camera
  // connection end as they began.
  void Notifications() {
    script_.Section("Status notifications");
    script_.Say("Listeners registered for errors, camera, operation, alarm and recording status.");
    script_.Say("The library polls each device about once a second and reports what changed:");
    // Both are attached before the first wait. There is no Forget() between the first three waits,
    // as the notifications of a first poll may come in before the wait for them begins.
    recorder_events_.Attach(recorder_);
    camera_events_.Attach(camera_);
    Expect(
        recorder_events_, [](const Notification& n) { return IsAlarm(n, kivara::alarm_indication::kNone); },
        "first poll: recorder has no alarm");
    Expect(
        recorder_events_,
        [](const Notification& n) {
          return n.kind == Notification::Kind::kDevice && n.a == 1 && n.b == kivara::camera_status::kConnected;
        },
        "first poll: camera on channel 1 connected");
    Expect(
        camera_events_, [](const Notification& n) { return IsAlarm(n, kivara::alarm_indication::kNotReported); },
        "a camera reports its fixed alarm state once");

    recorder_events_.Forget();
    script_.Say("simulator: the recorder raises an alarm (source 3, message 1)");
    recorder_sim_->model().RaiseAlarm(3, 1);
    Expect(
        recorder_events_,
        [](const Notification& n) { return IsAlarm(n, kivara::alarm_indication::kAlarm) && n.a == 3 && n.b == 1; },
        "alarm notified");
    // Starts at a value that is not a valid answer, so a call that fails without writing to status
    // cannot pass the check.
    long status = -1;
    script_.Result(recorder_, "recorder.GetAlarmStatus(&status)", recorder_.GetAlarmStatus(&status));
    script_.Check(status == kivara::alarm_indication::kAlarm, "GetAlarmStatus reads indication 1 (alarm)");

    recorder_events_.Forget();
    std::size_t mark = LogMark(*recorder_sim_);
    // The last two arguments select the mode: 0 with no callback for a call that finishes before
    // it returns, 1 with a callback object for one that reports its end later.
    script_.Result(recorder_, "recorder.AlarmOperation({lChannel=1, lOperation=1 reset}, sync)",
                   recorder_.AlarmOperation(KivaraAlarmOpeInfo{1, kivara::alarm_operation::kReset}, 0, nullptr));
    script_.ShowRequests(*recorder_sim_, mark, {"/cgi-bin/alarm.cgi"});
    Expect(
        recorder_events_, [](const Notification& n) { return IsAlarm(n, 0); }, "alarm cleared");

    recorder_events_.Forget();
    mark = LogMark(*recorder_sim_);
    script_.Result(
        recorder_, "recorder.AlarmOperation({lChannel=5, lOperation=2 trigger on}, async)",
        recorder_.AlarmOperation(KivaraAlarmOpeInfo{5, kivara::alarm_operation::kTriggerOn}, 1, &completions_));
    // Waits for the completion before showing the requests, because an asynchronous call may
    // return before the recorder has received anything.
    script_.Check(completions_.WaitFor("OnAlarmOperation()", kWaitMs), "completion callback called");
    script_.ShowRequests(*recorder_sim_, mark, {"/cgi-bin/alarm.cgi"});
    Expect(
        recorder_events_,
        [](const Notification& n) { return IsAlarm(n, kivara::alarm_indication::kAlarm) && n.a == 5; },
        "triggered alarm notified with source 5");
    recorder_events_.Forget();
    script_.Result(recorder_, "recorder.AlarmOperation({lChannel=5, lOperation=3 trigger off}, sync)",
                   recorder_.AlarmOperation(KivaraAlarmOpeInfo{5, kivara::alarm_operation::kTriggerOff}, 0, nullptr));
    Expect(
        recorder_events_, [](const Notification& n) { return IsAlarm(n, 0); }, "alarm cleared");

    // The recording steps use channel 2 throughout, so the start, the status read and the stop all
    // speak of the same channel.
    recorder_events_.Forget();
    mark = LogMark(*recorder_sim_);
    script_.Result(recorder_, "recorder.RecControl({lChannel=2, lControl=1 start}, sync)",
                   recorder_.RecControl(KivaraRecCtlInfo{2, kivara::recording::kStart}, 0, nullptr));
    script_.ShowRequests(*recorder_sim_, mark, {"/cgi-bin/rec.cgi"});
    Expect(
        recorder_events_,
        [](const Notification& n) {
          return n.kind == Notification::Kind::kRec && n.a == 2 && n.b == kivara::recording::kRecording;
        },
        "recording on channel 2 notified");
    // Reset because status still holds 1 from the alarm check, and 1 also means recording: without
    // this, a failed call could pass the check below.
    status = -1;
    script_.Result(recorder_, "recorder.GetRecControlStatus(2, &status)", recorder_.GetRecControlStatus(2, &status));
    script_.Check(status == kivara::recording::kRecording, "GetRecControlStatus reads 1 (recording) for channel 2");

    recorder_events_.Forget();
    script_.Result(recorder_, "recorder.RecControl({lChannel=2, lControl=0 stop}, async)",
                   recorder_.RecControl(KivaraRecCtlInfo{2, kivara::recording::kStop}, 1, &completions_));
    // Completions are not forgotten between steps as notifications are. This works because the
    // walk waits for each completion name once; a second wait for "OnRecControl(2)" could be met
    // by this call.
    script_.Check(completions_.WaitFor("OnRecControl(2)", kWaitMs), "completion callback called with channel 2");
    Expect(
        recorder_events_,
        [](const Notification& n) {
          return n.kind == Notification::Kind::kRec && n.a == 2 && n.b == kivara::recording::kNotRecording;
        },
        "end of recording on channel 2 notified");

    recorder_events_.Forget();
    script_.Say("simulator: the camera on channel 1 goes off the network");
    recorder_sim_->model().DisconnectCamera(1);
    Expect(
        recorder_events_,
        [](const Notification& n) {
          return n.kind == Notification::Kind::kDevice && n.a == 1 && n.b == kivara::camera_status::kNotConnected;
        },
        "channel 1 notified as not connected");
    // Needed here above all: the first poll already reported channel 1 as connected, and that
    // notification would match the wait for the reconnection.
    recorder_events_.Forget();
    script_.Say("simulator: the camera on channel 1 comes back");
    recorder_sim_->model().ConnectCamera(1);
    Expect(
        recorder_events_,
        [](const Notification& n) {
          return n.kind == Notification::Kind::kDevice && n.a == 1 && n.b == kivara::camera_status::kConnected;
        },
        "channel 1 notified as connected again");

    // Ends what the two Attach() calls began, so the sections that follow run without listeners.
    NotificationPrinter::Detach(recorder_);
    NotificationPrinter::Detach(camera_);
  }

  void Refusals() {
    script_.Section("Operations a device does not support");
    // Both refused calls must stay between this mark and the comparison at the end, and no other
    // call to the camera may be put there: one request in the log would fail the check.
    std::size_t mark = LogMark(*camera_sim_);
    script_.ExpectError(
        camera_, "camera.RecControl({lChannel=0, lControl=1}, sync)",
        camera_.RecControl(KivaraRecCtlInfo{kivara::recording::kWholeDevice, kivara::recording::kStart}, 0, nullptr),
        kivara::error::kNotSupported);
    script_.ExpectError(camera_, "camera.AlarmOperation({lChannel=1, lOperation=2 trigger on}, sync)",
                        camera_.AlarmOperation(KivaraAlarmOpeInfo{1, kivara::alarm_operation::kTriggerOn}, 0, nullptr),
                        613);
    script_.Check(LogMark(*camera_sim_) == mark, "nothing was sent for either");
  }

  // Ends the recorder's session first and checks it from both sides: the library's UID goes back
  // to "-1", and the simulator counts no valid session. The refusals at the end rely on that
  // logout, so they cannot be moved before it.
  void LogoutBoth() {
    script_.Section("Logout");
    std::size_t mark = LogMark(*recorder_sim_);
    script_.Result(recorder_, "recorder.Logout()", recorder_.Logout());
    script_.ShowRequests(*recorder_sim_, mark, {"/cgi-bin/logout.cgi"});
    script_.Say("recorder.GetUID -> \"" + Printable(Uid(recorder_)) + "\"");
    script_.Check(Uid(recorder_) == "-1" && recorder_sim_->model().ValidSessionCount() == 0,
                  "recorder session ended on both sides");
    script_.Result(camera_, "camera.Logout()", camera_.Logout());
    script_.Say("After logout the operations are refused:");
    long status = 0;
    script_.ExpectError(recorder_, "recorder.GetAlarmStatus(&status)", recorder_.GetAlarmStatus(&status),
                        kivara::error::kNotLoggedIn);
    script_.Say("and the current information is gone:");
    char value[64] = {};
    script_.ExpectError(recorder_, "recorder.GetInfoString(\"MAC\", value, 64)",
                        recorder_.GetInfoString("MAC", value, sizeof value), kivara::error::kNoCurrentInfo);
  }

  // The buffer starts as zeros, so if GetUID writes nothing the result is an empty string, which
  // the login checks count as a failure.
  static std::string Uid(CKivara& device) {
    char uid[32] = {};
    device.GetUID(uid, sizeof(uid));
    return FieldText(uid);
  }

  DemoScript script_;
  // The simulated devices outlive the library sessions that talk to them,
  // and the listeners and callbacks outlive the sessions that call them (the
  // error listener is called without a lock, so removing it does not wait
  // for a call in progress).
  std::unique_ptr<sim::SimDevice> recorder_sim_;
  // Both pointers are null until StartDevices() has succeeded, so the sections that dereference
  // them run only after it returned true.
  std::unique_ptr<sim::SimDevice> camera_sim_;
  // Own the strings that the parameters of both sessions point to. Being declared before the
  // sessions, they are destroyed after them.
  sim::ConnectionParams recorder_conn_;
  sim::ConnectionParams camera_conn_;
  CompletionLog completions_;
  NotificationPrinter recorder_events_;
  NotificationPrinter camera_events_;
  // Members are destroyed in reverse order of declaration, so the sessions, standing last, go
  // first. A new member that a session may call or point to belongs above them.
  CKivara recorder_;
  CKivara camera_;
};

}  // namespace

// Under --json, one object at the end: {"result": "ok" or "failed",
// "failures": n, "checks": [{"ok": true, "step": ...}, ...], "narration":
// [the lines the demo would have printed]}.
Json DemoJson(const DemoScript& script, const std::string& narration) {
  // Must be called after the run, when checks and narration are complete. Texts go through
  // JsonText, as they can contain what a device sent.
  Json checks = Json::array();
  for (const auto& [ok, what] : script.checks()) checks.push_back({{"ok", ok}, {"step", JsonText(what)}});
  Json lines = Json::array();
  // Cuts the captured text at line ends: "a\n\nb\n" gives "a", "" and "b", so blank lines stay and
  // the last newline adds none.
  std::istringstream in(narration);
  for (std::string line; std::getline(in, line);) lines.push_back(JsonText(line));
  return {{"result", script.failures() == 0 ? "ok" : "failed"},
          {"failures", script.failures()},
          {"checks", std::move(checks)},
          {"narration", std::move(lines)}};
}

// Registers the subcommand. Nothing is started here: the callback runs when the command line is
// parsed, so status must still be valid then.
void AddDemoCommand(CLI::App& app, int* status) {
  CLI::App* demo = app.add_subcommand(
      "demo", "Start a simulated Cobalt recorder and a camera in this process and walk through the library");
  demo->callback([status] {
    // Outlive the demo: its listeners may write until its sessions end.
    std::ostringstream narration;
    // With --json the narration is collected so that standard output carries one JSON object and
    // nothing else; otherwise the lines appear as the steps happen.
    LineWriter out(Options().json ? static_cast<std::ostream&>(narration) : std::cout);
    Demo demo(out);
    *status = demo.Run();
    // Without --json nothing is left to print, as the Result section has already been written.
    if (Options().json) PrintResult(DemoJson(demo.script(), narration.str()), {});
  });
}

}  // namespace tarn::tool
