// kivara pos get|set, kivara center and kivara aux: absolute camera
// position, centering on a point of the picture and the auxiliary outputs of
// cameras and encoders, one library call each between login and logout.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>

#include "kivara/kivara_values.h"
#include "tools/commands.h"
#include "tools/device_connection.h"
#include "tools/failure.h"
#include "tools/option_values.h"
#include "tools/options.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

// One type serves pos, center and aux. Each command creates its own instance and uses only some of
// the fields, so a value set for one can't reach another.
struct SetupArgs {
  ConnectionOptions connection;
  long channel = 1;
  // The four position values are placeholders, since "pos set" requires all of them. The leading
  // channel is replaced in that command's callback.
  KivaraCamPosInfo position{1, 0, 0, 10, 14};
  long aux_no = 0;
  std::string aux_action;
  // Only the channel 1 at the front is a working default; the point and the picture size are
  // required arguments and overwrite the rest.
  KivaraCamCenterInfo center{1, 0, 0, 640, 480};
  bool wide = false;
};

// Used for reading and setting alike, so both commands word a position the same way.
std::string PositionText(const KivaraCamPosInfo& p) {
  return "pan " + std::to_string(p.lPan) + ", tilt " + std::to_string(p.lTilt) + ", zoom " + std::to_string(p.lZoom) +
         ", focus " + std::to_string(p.lFocus);
}

int RunGetPosition(CKivara& device, long channel) {
  // The struct goes both ways: it carries the channel into the call and brings the position back.
  // The output takes the channel from the parameter, not from the returned struct.
  KivaraCamPosInfo pos{channel, 0, 0, 0, 0};
  if (device.GetCamPosition(&pos) != 0) return ReportFailure(device, "GetCamPosition", std::cerr);
  PrintResult(
      {{"channel", channel}, {"pan", pos.lPan}, {"tilt", pos.lTilt}, {"zoom", pos.lZoom}, {"focus", pos.lFocus}},
      "position of channel " + std::to_string(channel) + ": " + PositionText(pos) + "\n");
  return kExitOk;
}

int RunSetPosition(CKivara& device, KivaraCamPosInfo pos) {
  if (device.SetCamPosition(pos) != 0) return ReportFailure(device, "SetCamPosition", std::cerr);
  // These are the values that were requested, not a position read back afterwards. The camera may
  // stop elsewhere, which is why the text mentions the model's limits.
  PrintResult(
      {{"channel", pos.lChannel}, {"pan", pos.lPan}, {"tilt", pos.lTilt}, {"zoom", pos.lZoom}, {"focus", pos.lFocus}},
      "camera sent to " + PositionText(pos) + " (the model's limits apply)\n");
  return kExitOk;
}

// The results are string literals, so the pointer stays valid for the caller. Numbers without a
// case give "unknown", and RunAux prints the number beside the word.
const char* AuxStatusMeaning(long status) {
  switch (status) {
    case kivara::aux_status::kClosed:
      return "close";
    case kivara::aux_status::kOpen:
      return "open";
    case kivara::aux_status::kOff:
      return "off";
    default:
      return "unknown";
  }
}

// Handles both reading and switching, told apart by the action word. The two paths use different
// library calls and print different fields: a reading gives status and meaning, a switch gives the
// channel and the action.
int RunAux(CKivara& device, long channel, long aux_no, const std::string& action) {
  if (action == "status") {
    long status = -1;
    if (device.GetCamAuxStatus(channel, aux_no, &status) != 0) {
      return ReportFailure(device, "GetCamAuxStatus", std::cerr);
    }
    PrintResult({{"output", aux_no}, {"status", status}, {"meaning", AuxStatusMeaning(status)}},
                "auxiliary output " + std::to_string(aux_no) + ": " + std::to_string(status) + " (" +
                    AuxStatusMeaning(status) + ")\n");
    return kExitOk;
  }
  // Everything but "on" means off here. That relies on AddAuxCommand accepting only on, off and
  // status, with status already handled above; a new action word needs its own branch before this
  // line.
  const long state = action == "on" ? kivara::aux_control::kOn : kivara::aux_control::kOff;
  if (device.CamAuxControl(KivaraCamAuxInfo{channel, aux_no, state}) != 0) {
    return ReportFailure(device, "CamAuxControl", std::cerr);
  }
  PrintResult({{"channel", channel}, {"output", aux_no}, {"switched", action}},
              "auxiliary output " + std::to_string(aux_no) + " of channel " + std::to_string(channel) + " switched " +
                  action + "\n");
  return kExitOk;
}

int RunCenter(CKivara& device, const KivaraCamCenterInfo& info, bool wide) {
  // The name is chosen by the same flag as the call below, so that a failure is reported under the
  // function that was really used. Keep the two in step.
  const char* call = wide ? "CamCentering2" : "CamCentering";
  if ((wide ? device.CamCentering2(info) : device.CamCentering(info)) != 0) {
    return ReportFailure(device, call, std::cerr);
  }
  // For the point 320 240 in a 640 480 picture on channel 1 the text reads "channel 1 centred on
  // 320,240 of a 640x480 picture"; with --wide, " 16:9" comes before "picture".
  const std::string point = std::to_string(info.lX) + "," + std::to_string(info.lY);
  const std::string size = std::to_string(info.lWidth) + "x" + std::to_string(info.lHeight);
  PrintResult({{"channel", info.lChannel},
               {"x", info.lX},
               {"y", info.lY},
               {"width", info.lWidth},
               {"height", info.lHeight},
               {"wide", wide}},
              "channel " + std::to_string(info.lChannel) + " centred on " + point + " of a " + size +
                  (wide ? " 16:9" : "") + " picture\n");
  return kExitOk;
}

}  // namespace

void AddPositionCommand(CLI::App& app, int* status) {
  auto args = std::make_shared<SetupArgs>();
  CLI::App* pos = app.add_subcommand("pos", "Read or set the absolute position of a camera");
  AddConnectionOptions(*pos, args->connection);
  // Set on the parent, so get and set share one option and one default. It fills args->channel,
  // not the channel inside position.
  pos->add_option("--channel", args->channel, "Channel")->capture_default_str();
  pos->require_subcommand(1);

  CLI::App* get = pos->add_subcommand("get", "Show the camera's absolute position");
  get->fallthrough();
  get->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) { return RunGetPosition(device, args->channel); });
  });

  CLI::App* set = pos->add_subcommand("set", "Move the camera to an absolute position");
  // Positional arguments are filled in the order they are added, so these four lines fix the order
  // on the command line: pan, tilt, zoom, focus.
  set->add_option("pan", args->position.lPan, "Pan, 0 to 3599")->required();
  set->add_option("tilt", args->position.lTilt, "Tilt, -300 to 900")->required();
  set->add_option("zoom", args->position.lZoom, "Zoom, 10 to 360")->required();
  set->add_option("focus", args->position.lFocus, "Focus, 14 to 9999")->required();
  // Lets --channel and the connection options, which belong to pos, also be written after "set".
  set->fallthrough();
  set->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) {
      // No option writes position.lChannel, which is still 1 at this point. Without the assignment
      // below, "--channel 4" would be ignored and camera 1 would move.
      KivaraCamPosInfo pos = args->position;
      pos.lChannel = args->channel;
      return RunSetPosition(device, pos);
    });
  });
}

void AddCenterCommand(CLI::App& app, int* status) {
  auto args = std::make_shared<SetupArgs>();
  CLI::App* center = app.add_subcommand("center", "Turn a camera so that a point of its picture comes to the centre");
  AddConnectionOptions(*center, args->connection);
  // Stored straight into the struct that is passed to the library, so this callback has no channel
  // to copy, unlike the one of "pos set".
  center->add_option("--channel", args->center.lChannel, "Channel")->capture_default_str();
  center->add_option("x", args->center.lX, "Horizontal position of the point, from the left edge")->required();
  center->add_option("y", args->center.lY, "Vertical position of the point, from the top edge")->required();
  center->add_option("width", args->center.lWidth, "Width of the picture")->required();
  center->add_option("height", args->center.lHeight, "Height of the picture")->required();
  center->add_flag("--wide", args->wide, "The picture is 16:9 (Cobalt recorders and cameras)");
  center->callback([args, status] {
    *status =
        WithDevice(args->connection, [&](CKivara& device) { return RunCenter(device, args->center, args->wide); });
  });
}

void AddAuxCommand(CLI::App& app, int* status) {
  auto args = std::make_shared<SetupArgs>();
  CLI::App* aux = app.add_subcommand("aux", "Switch or read an auxiliary output (cameras, encoders)");
  AddConnectionOptions(*aux, args->connection);
  aux->add_option("--channel", args->channel, "Channel")->capture_default_str();
  aux->add_option("output", args->aux_no, "Output number, 0 to 2 (status: 0)")->required();
  // The list is what RunAux depends on: another word fails while the command line is parsed,
  // before the device is contacted.
  WithValues(aux->add_option("action", args->aux_action, "on, off or status")->required(), {"on", "off", "status"});
  // aux has no subcommands; the action is an ordinary argument. The callback therefore sits on the
  // command itself and no fallthrough is needed.
  aux->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) {
      return RunAux(device, args->channel, args->aux_no, args->aux_action);
    });
  });
}

}  // namespace tarn::tool
