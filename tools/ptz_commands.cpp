// kivara ptz, preset, auto and opstatus: continuous movement for a while and
// the stop that follows, presets, automatic modes and the operation status
// of a channel.
#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "kivara/kivara_values.h"
#include "tools/commands.h"
#include "tools/device_connection.h"
#include "tools/failure.h"
#include "tools/operation_status.h"
#include "tools/option_values.h"
#include "tools/options.h"
#include "tools/stop_signal.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

// How long the stop request is given before the logout.
constexpr int kStopDeliveryMs = 500;

// One set of fields for all four commands: ptz uses control, which has its own channel, and
// duration_ms; the others use channel, and action and number where they take them. The initial
// control is channel 1 with all speeds 0 and no iris command.
struct PtzArgs {
  ConnectionOptions connection;
  KivaraCamCtlInfo control{1, 0, 0, 0, 0, kivara::iris::kNone};
  long duration_ms = 2000;
  long channel = 1;
  std::string action;
  long number = 0;
};

// What GetCamOperationStatus gives, in words.
std::string StatusMeaning(long status) { return OperationStatusName(status, "unknown"); }

// Soft refusals: the library set the named control to 0 and went on with the
// others.
bool RefusedInPart(long detail) {
  namespace e = kivara::error;
  return detail == e::kNoPanTiltZoom || detail == e::kNoFocus || detail == e::kFocusYields;
}

// Starts the movement, waits for duration_ms or a signal, sends the stop and reports. The order
// matters: StopSignal is installed before the camera moves, so that a signal arriving right after
// the start is not missed.
int RunPtz(CKivara& device, const KivaraCamCtlInfo& control, long duration_ms) {
  // Ctrl-C ends the movement early; the stop is sent either way.
  StopSignal stop;
  const bool can_stop = stop.Install();
  using kivara::cam_control::kStop;
  // The channel is the only field taken over; each axis is set to kStop, including those that were
  // not asked to move, and the iris gets no command.
  const KivaraCamCtlInfo halt{control.lChannel, kStop, kStop, kStop, kStop, kivara::iris::kNone};
  if (device.CamControl(control) != 0) {
    // The error is read before halt is sent, so the report concerns the refused movement and not
    // the outcome of the stop.
    const LibraryError error = LastErrorOf(device);
    FailureKind kind = ClassifyFailure("CamControl", error);
    // A refusal in part still counts as a failure: the function returns through ReportError
    // without waiting for duration_ms, and only the words of kind are replaced.
    if (RefusedInPart(error.detail())) {
      // The rest of the movement may have started: the camera is stopped at
      // once rather than moved other than asked.
      device.CamControl(halt);
      std::this_thread::sleep_for(std::chrono::milliseconds(kStopDeliveryMs));
      kind.words = "refused in part: not moved as asked, the camera was stopped at once";
    }
    return ReportError(error, "CamControl", kind, std::cerr);
  }
  int signo = 0;
  // Without the signal handling the wait cannot be cut short here; signo stays 0 and the movement
  // counts as not interrupted.
  if (can_stop) {
    // The cast loses nothing: --duration is limited to 600000.
    signo = stop.Wait(static_cast<int>(duration_ms));
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(duration_ms));
  }
  // A failed stop ends in a failure report, so "stopped": true below is printed only after
  // CamControl has accepted the stop.
  if (device.CamControl(halt) != 0) {
    return ReportFailure(device, "CamControl", std::cerr);
  }
  // The stop request goes out on the library's own thread; the logout that
  // follows would stop that thread before it sends. One cycle is long enough.
  std::this_thread::sleep_for(std::chrono::milliseconds(kStopDeliveryMs));
  // duration_ms is the time asked for, not a measured one; after a signal the text therefore says
  // "less than" before it.
  PrintResult({{"channel", control.lChannel},
               {"pan", control.lPan},
               {"tilt", control.lTilt},
               {"zoom", control.lZoom},
               {"focus", control.lFocus},
               {"iris", control.lIris},
               {"duration_ms", duration_ms},
               {"interrupted", signo != 0},
               {"stopped", true}},
              "channel " + std::to_string(control.lChannel) + " moved (pan " + std::to_string(control.lPan) +
                  ", tilt " + std::to_string(control.lTilt) + ", zoom " + std::to_string(control.lZoom) + ", focus " +
                  std::to_string(control.lFocus) + ", iris " + std::to_string(control.lIris) + ") for " +
                  (signo != 0 ? "less than " : "") + std::to_string(duration_ms) + " ms, then stopped" +
                  (signo != 0 ? " (interrupted)" : "") + "\n");
  // An interrupted movement returns kExitCancelled even though the stop succeeded and the result
  // was printed.
  return signo != 0 ? kExitCancelled : kExitOk;
}

// Sends one operation and then reads the channel's status back; a failure of either call is
// reported under that call's name. The status is printed as read and not compared with the
// operation asked for; what serves only as text for the result.
int RunOperation(CKivara& device, long channel, long kind, long value, const std::string& what) {
  if (device.CamOperation(KivaraCamOpeInfo{channel, kind, value}, 0, nullptr) != 0) {
    return ReportFailure(device, "CamOperation", std::cerr);
  }
  long status = 0;
  if (device.GetCamOperationStatus(channel, &status) != 0) {
    return ReportFailure(device, "GetCamOperationStatus", std::cerr);
  }
  PrintResult({{"channel", channel}, {"operation", what}, {"value", value}, {"status", status}},
              what + " on channel " + std::to_string(channel) + "; operation status " + std::to_string(status) + " (" +
                  StatusMeaning(status) + ")\n");
  return kExitOk;
}

}  // namespace

// The callbacks run during the later parse, after this function has returned; they hold the
// shared_ptr by value, which keeps alive the fields the options write to. status is a plain
// pointer and must stay valid until the parse ends.
void AddPtzCommands(CLI::App& app, int* status) {
  auto args = std::make_shared<PtzArgs>();
  CLI::App* ptz = app.add_subcommand("ptz", "Move a camera with the given speeds for a while, then stop it");
  AddConnectionOptions(*ptz, args->connection);
  ptz->add_option("--channel", args->control.lChannel, "Channel")->capture_default_str();
  ptz->add_option("--pan", args->control.lPan, "Pan speed, -256 (left) to 256 (right)")->capture_default_str();
  ptz->add_option("--tilt", args->control.lTilt, "Tilt speed, -256 (up) to 256 (down)")->capture_default_str();
  ptz->add_option("--zoom", args->control.lZoom, "Zoom speed, -4 (wide) to 4 (tele)")->capture_default_str();
  ptz->add_option("--focus", args->control.lFocus, "Focus speed, -4 (near) to 4 (far)")->capture_default_str();
  ptz->add_option("--iris", args->control.lIris, "Iris: 0 none, 1 open, 2 close, 3 reset")->capture_default_str();
  ptz->add_option("--duration", args->duration_ms, "Milliseconds to move before the stop")
      ->check(CLI::Range(0L, 600000L))
      ->capture_default_str();
  ptz->callback([args, status] {
    *status =
        WithDevice(args->connection, [&](CKivara& device) { return RunPtz(device, args->control, args->duration_ms); });
  });

  auto preset_args = std::make_shared<PtzArgs>();
  CLI::App* preset = app.add_subcommand("preset", "Store, recall or delete a preset position");
  AddConnectionOptions(*preset, preset_args->connection);
  preset->add_option("--channel", preset_args->channel, "Channel")->capture_default_str();
  WithValues(preset->add_option("action", preset_args->action, "set, go or delete")->required(),
             {"set", "go", "delete"});
  preset->add_option("number", preset_args->number, "Preset number (0: the home position, go only)")->required();
  preset->callback([preset_args, status] {
    const std::string& a = preset_args->action;
    using namespace kivara::cam_operation;
    // WithValues lets only set, go and delete through, so the last branch means delete.
    const long kind = a == "set" ? kPresetSet : (a == "go" ? kPresetRecall : kPresetDelete);
    // Composes the words for the result: with number 3, "preset 3 stored", "went to preset 3" or
    // "deleted preset 3".
    const std::string what = (a == "set"  ? "preset "
                              : a == "go" ? "went to preset "
                                          : "deleted preset ") +
                             std::to_string(preset_args->number) + (a == "set" ? " stored" : "");
    *status = WithDevice(preset_args->connection, [&](CKivara& device) {
      return RunOperation(device, preset_args->channel, kind, preset_args->number, what);
    });
  });

  auto auto_args = std::make_shared<PtzArgs>();
  // PtzArgs starts number at 0, but patrols count from 1; set before add_option, so that
  // capture_default_str shows 1 in the help.
  auto_args->number = 1;
  CLI::App* automatic = app.add_subcommand("auto", "Start an automatic mode, or end it (off)");
  AddConnectionOptions(*automatic, auto_args->connection);
  automatic->add_option("--channel", auto_args->channel, "Channel")->capture_default_str();
  automatic->add_option("--patrol", auto_args->number, "Patrol number, 1 to 4 (patrol only)")->capture_default_str();
  WithValues(
      automatic->add_option("mode", auto_args->action, "track, pan, focus, sequence, sort, patrol or off")->required(),
      {"track", "pan", "focus", "sequence", "sort", "patrol", "off"});
  automatic->callback([auto_args, status] {
    const std::string& m = auto_args->action;
    using namespace kivara::cam_operation;
    // The final kPatrol is reached by "patrol" alone, as WithValues refuses other words; a mode
    // added to that list needs its own branch here, or it would start a patrol.
    const long kind = m == "off"        ? kAutoOff
                      : m == "track"    ? kAutoTrack
                      : m == "pan"      ? kAutoPan
                      : m == "focus"    ? kAutoFocus
                      : m == "sequence" ? kPresetSequence
                      : m == "sort"     ? kAutoSort
                                        : kPatrol;
    // --patrol matters to kPatrol only: "track" with --patrol 3 sends 0, "patrol" with --patrol 3
    // sends 3.
    const long value = kind == kPatrol ? auto_args->number : 0;
    const std::string what = m == "off" ? std::string("automatic mode off") : "auto " + m + " started";
    *status = WithDevice(auto_args->connection,
                         [&](CKivara& device) { return RunOperation(device, auto_args->channel, kind, value, what); });
  });

  auto status_args = std::make_shared<PtzArgs>();
  CLI::App* opstatus = app.add_subcommand("opstatus", "Show which automatic mode a channel runs");
  AddConnectionOptions(*opstatus, status_args->connection);
  opstatus->add_option("--channel", status_args->channel, "Channel")->capture_default_str();
  // Only reads the status; unlike RunOperation, it sends no operation first.
  opstatus->callback([status_args, status] {
    *status = WithDevice(status_args->connection, [&](CKivara& device) {
      long value = 0;
      if (device.GetCamOperationStatus(status_args->channel, &value) != 0) {
        return ReportFailure(device, "GetCamOperationStatus", std::cerr);
      }
      PrintResult({{"channel", status_args->channel}, {"status", value}, {"meaning", StatusMeaning(value)}},
                  "operation status of channel " + std::to_string(status_args->channel) + ": " + std::to_string(value) +
                      " (" + StatusMeaning(value) + ")\n");
      return kExitOk;
    });
  });
}

}  // namespace tarn::tool
