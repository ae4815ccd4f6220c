// kivara time set, tz, led, multicast, user and aspect: the camera settings
// and the device's time zone, one library call each between login and
// logout.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "kivara/kivara_values.h"
#include "tools/commands.h"
#include "tools/date_time_text.h"
#include "tools/device_connection.h"
#include "tools/failure.h"
#include "tools/option_values.h"
#include "tools/options.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

// One instance serves all the commands below. CLI11 writes the parsed options straight into these
// members, and the callbacks read them afterwards. The initial values are the defaults of options
// the user leaves out.
struct SettingsArgs {
  ConnectionOptions connection;
  long channel = 1;
  std::string date;
  std::string time;
  bool summer = false;
  long led_mode = 0;
  std::string multicast;
  std::string codec = "h264";
  long stream = kivara::multicast::kStream1;
  std::string user;
};

// The sign is taken off first, since dividing a negative number would put a minus into both hours
// and minutes. -210 becomes 210, then 3 and 30, and prints as "UTC-03:30"; 0 prints as
// "UTC+00:00".
std::string Offset(long minutes) {
  const long m = minutes < 0 ? -minutes : minutes;
  char text[48];
  std::snprintf(text, sizeof text, "UTC%c%02ld:%02ld", minutes < 0 ? '-' : '+', m / 60, m % 60);
  return text;
}

const char* SummerMeaning(long mode) {
  switch (mode) {
    case kivara::summer_time::kOff:
      return "off";
    case kivara::summer_time::kOn:
      return "on";
    // The number itself is printed beside this word, so a mode without a name can still be told
    // apart.
    default:
      return "unknown";
  }
}

// Builds the JSON array and the table in one pass over the periods, then leaves it to PrintResult
// to show one of them. The signature is the one WithDevice calls, so the function is passed to it
// directly.
int RunTimeZone(CKivara& device) {
  KivaraTimezoneInfo info{};
  if (device.GetDevTimeZone(&info) != 0) return ReportFailure(device, "GetDevTimeZone", std::cerr);
  Json periods = Json::array();
  std::string table;
  for (int i = 0; i < static_cast<int>(std::size(info.DstPeriod)); ++i) {
    const KivaraDstPeriod& p = info.DstPeriod[i];
    // strnlen stops at the end of the field, so a time that fills it without a terminating zero is
    // not read past.
    const std::string on(p.szOnTime, strnlen(p.szOnTime, sizeof p.szOnTime));
    const std::string off(p.szOffTime, strnlen(p.szOffTime, sizeof p.szOffTime));
    periods.push_back({{"period", i + 1}, {"on", on}, {"off", off}});
    char line[80];
    // Only the table shows "-" for an empty time; the JSON keeps the empty text. Periods count
    // from 1 in both.
    std::snprintf(line, sizeof line, "  %2d  %-19s  %s\n", i + 1, on.empty() ? "-" : on.c_str(),
                  off.empty() ? "-" : off.c_str());
    table += line;
  }
  PrintResult({{"time_zone", info.lTimeZone}, {"summer_time", info.lSummerTime}, {"periods", periods}},
              "time zone: " + std::to_string(info.lTimeZone) + " minutes (" + Offset(info.lTimeZone) +
                  ")\nsummer time: " + std::to_string(info.lSummerTime) + " (" + SummerMeaning(info.lSummerTime) +
                  ")\nsummer-time periods:\n  no  start                end\n" + table);
  return kExitOk;
}

}  // namespace

// The callbacks store the exit status through status when the command line is parsed, so it must
// still be valid then.
void AddSettingsCommands(CLI::App& app, int* status) {
  // Shared, because the options and callbacks use it after this function has returned; each
  // callback holds a reference.
  auto args = std::make_shared<SettingsArgs>();

  CLI::App* time = app.add_subcommand("time", "Set the clock of a camera or encoder");
  AddConnectionOptions(*time, args->connection);
  // "time" does nothing by itself, so leaving out "set" is an error of the command line.
  time->require_subcommand(1);
  CLI::App* set = time->add_subcommand("set", "Set the clock to a local date and time");
  set->add_option("date", args->date, "YYYY/MM/DD")->required();
  set->add_option("time", args->time, "hh:mm:ss")->required();
  set->add_flag("--summer", args->summer, "The time is summer time");
  // The connection options belong to "time", not to "set". This hands them up to the parent when
  // they are written after "set".
  set->fallthrough();
  set->callback([args, status] {
    const std::string text = args->date + " " + args->time;
    // Checked before connecting, so that a malformed date or time is reported as a usage error
    // without a login. The text checked is the very one sent to the device.
    if (const std::string problem = CheckDateTime(text); !problem.empty()) {
      *status = UsageError(problem);
      return;
    }
    *status = WithDevice(args->connection, [&](CKivara& device) {
      if (device.SetCameraTime(text.c_str(), args->summer ? kivara::summer_time::kOn : kivara::summer_time::kOff) !=
          0) {
        return ReportFailure(device, "SetCameraTime", std::cerr);
      }
      PrintResult({{"time", text}, {"summer_time", args->summer}},
                  "clock set to " + text + (args->summer ? " (summer time)" : "") + "\n");
      return kExitOk;
    });
  });

  CLI::App* tz = app.add_subcommand("tz", "Show the device's time zone, summer time and summer-time periods");
  AddConnectionOptions(*tz, args->connection);
  tz->callback([args, status] { *status = WithDevice(args->connection, RunTimeZone); });

  CLI::App* led = app.add_subcommand("led", "Set the mode of a camera's indicator LED");
  AddConnectionOptions(*led, args->connection);
  led->add_option("mode", args->led_mode, "Mode, 0 to 13")->required();
  led->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) {
      if (device.CameraLEDControl(args->led_mode) != 0) return ReportFailure(device, "CameraLEDControl", std::cerr);
      PrintResult({{"led_mode", args->led_mode}}, "LED mode " + std::to_string(args->led_mode) + "\n");
      return kExitOk;
    });
  });

  CLI::App* multicast = app.add_subcommand("multicast", "Switch automatic multicast of a video stream");
  AddConnectionOptions(*multicast, args->connection);
  multicast->add_option("--channel", args->channel, "Channel")->capture_default_str();
  WithValues(multicast->add_option("--codec", args->codec, "mpeg or h264")->capture_default_str(), {"mpeg", "h264"});
  multicast->add_option("--stream", args->stream, "Stream, 1 or 2 (encoders: 1)")->capture_default_str();
  WithValues(multicast->add_option("state", args->multicast, "on or off")->required(), {"on", "off"});
  multicast->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) {
      // Whatever is not "mpeg" counts as H.264 here, and whatever is not "on" counts as off below.
      // A further codec needs its own case as well as a place in the option's list.
      const long codec = args->codec == "mpeg" ? kivara::multicast::kMpeg : kivara::multicast::kH264;
      const long state = args->multicast == "on" ? kivara::multicast::kOn : kivara::multicast::kOff;
      // All four arguments are of type long, so the compiler would not notice two of them swapped:
      // channel, state, codec, stream.
      if (device.SetMultiAutoStMode(args->channel, state, codec, args->stream) != 0) {
        return ReportFailure(device, "SetMultiAutoStMode", std::cerr);
      }
      // Shows the words from the command line, not the library's numbers for them.
      PrintResult({{"channel", args->channel},
                   {"codec", args->codec},
                   {"stream", args->stream},
                   {"multicast", args->multicast}},
                  "automatic multicast of the " + args->codec + " stream " + std::to_string(args->stream) + " " +
                      args->multicast + "\n");
      return kExitOk;
    });
  });

  CLI::App* user = app.add_subcommand("user", "Select the camera's current user");
  AddConnectionOptions(*user, args->connection);
  // Required even to select no user: the empty name has to be given explicitly, and it is passed
  // on like any other.
  user->add_option("name", args->user, "User name, at most 64 characters (\"\" for none)")->required();
  user->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) {
      if (device.SetPersonalID(args->user.c_str()) != 0) return ReportFailure(device, "SetPersonalID", std::cerr);
      PrintResult({{"user", args->user}}, "user \"" + args->user + "\" selected\n");
      return kExitOk;
    });
  });

  CLI::App* aspect = app.add_subcommand("aspect", "Show whether a channel's picture is 16:9");
  AddConnectionOptions(*aspect, args->connection);
  aspect->add_option("--channel", args->channel, "Channel")->capture_default_str();
  aspect->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) {
      long ratio = 0;
      // The ratio counts only when the call returns 0; the initial 0 is never shown after a
      // failure.
      if (device.GetCamAspectRatio(args->channel, &ratio) != 0) {
        return ReportFailure(device, "GetCamAspectRatio", std::cerr);
      }
      // Only one value is told apart: every other ratio gives "wide" as false and the text "not
      // 16:9".
      PrintResult({{"channel", args->channel}, {"wide", ratio == kivara::aspect_ratio::k16x9}},
                  std::string("picture of channel ") + std::to_string(args->channel) +
                      (ratio == kivara::aspect_ratio::k16x9 ? ": 16:9\n" : ": not 16:9\n"));
      return kExitOk;
    });
  });
}

}  // namespace tarn::tool
