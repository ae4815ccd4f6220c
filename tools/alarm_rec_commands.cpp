// kivara alarm reset|trigger|off|status and kivara rec on|off|status: one
// synchronous library call between login and logout.
#include <CLI/CLI.hpp>
#include <functional>
#include <iostream>
#include <memory>

#include "kivara/kivara_values.h"
#include "tools/channel_option.h"
#include "tools/commands.h"
#include "tools/device_connection.h"
#include "tools/failure.h"
#include "tools/options.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

// Shared by reset, trigger and off. The action word goes into the result fields and done into the
// readable sentence; on failure the value from ReportFailure is passed up as the exit status.
int RunAlarmOperation(CKivara& device, long channel, long operation, const char* action, const char* done) {
  if (device.AlarmOperation(KivaraAlarmOpeInfo{channel, operation}, 0, nullptr) != 0) {
    return ReportFailure(device, "AlarmOperation", std::cerr);
  }
  PrintResult({{"alarm", action}, {"channel", channel}},
              std::string(done) + " (channel " + std::to_string(channel) + ")\n");
  return kExitOk;
}

int RunAlarmStatus(CKivara& device) {
  long status = 0;
  if (device.GetAlarmStatus(&status) != 0) return ReportFailure(device, "GetAlarmStatus", std::cerr);
  using namespace kivara::alarm_indication;
  // A status outside the three known values is still a successful read: the number is printed
  // beside "unknown value" and the command exits with kExitOk.
  const char* meaning = status == kNone          ? "no alarm"
                        : status == kAlarm       ? "alarm"
                        : status == kNotReported ? "not reported by this device"
                                                 : "unknown value";
  PrintResult({{"indication", status}, {"meaning", meaning}},
              "alarm indication: " + std::to_string(status) + " (" + meaning + ")\n");
  return kExitOk;
}

// Recorders of model classes 7 and 8 record per channel; the library sends
// every other model's channel request for the whole device. The output says
// which of the two the device was asked to do.
bool RecordsPerChannel(CKivara& device) {
  // A failed query gives false, the same answer as for a model that records as a whole. The order
  // of the tests matters, since ModelClass is looked at only after the call has succeeded.
  KivaraDeviceInfo info{};
  return device.GetDeviceInfo(&info) == 0 && (info.ModelClass == 7 || info.ModelClass == 8);
}

int RunRecControl(CKivara& device, long channel, long control) {
  // Asking for the whole device settles the matter without a query to the device. Otherwise the
  // model decides: channel 3 gives false on model class 7 and true on class 5. The flag shapes
  // only the output; RecControl gets the channel as the user gave it.
  const bool whole_device = channel == kivara::recording::kWholeDevice || !RecordsPerChannel(device);
  if (device.RecControl(KivaraRecCtlInfo{channel, control}, 0, nullptr) != 0) {
    return ReportFailure(device, "RecControl", std::cerr);
  }
  std::string text = std::string("recording ") + (control == kivara::recording::kStart ? "started" : "stopped") + " ";
  // There are three endings: one channel, the whole device as requested, and the whole device
  // although a channel was named. The last explains why more than the named channel was affected.
  if (!whole_device) {
    text += "(channel " + std::to_string(channel) + ")\n";
  } else if (channel == kivara::recording::kWholeDevice) {
    text += "(whole device)\n";
  } else {
    text += "(whole device: this model records only as a whole)\n";
  }
  // The channel field keeps what was asked for, so channel 3 together with whole_device true shows
  // that the request was wider than the argument.
  PrintResult(
      {{"recording", control == kivara::recording::kStart}, {"channel", channel}, {"whole_device", whole_device}},
      text);
  return kExitOk;
}

int RunRecStatus(CKivara& device, long channel) {
  long status = 0;
  if (device.GetRecControlStatus(channel, &status) != 0) {
    return ReportFailure(device, "GetRecControlStatus", std::cerr);
  }
  // As with the alarm indication, an unexpected number is reported as it stands and isn't treated
  // as a failure.
  const char* meaning = status == kivara::recording::kNotRecording ? "not recording"
                        : status == kivara::recording::kRecording  ? "recording"
                                                                   : "unknown value";
  PrintResult({{"channel", channel}, {"status", status}, {"meaning", meaning}},
              "recording status of " +
                  (channel == kivara::recording::kWholeDevice ? std::string("the device")
                                                              : "channel " + std::to_string(channel)) +
                  ": " + std::to_string(status) + " (" + meaning + ")\n");
  return kExitOk;
}

// Holds what the parser fills in for one parent command. Its subcommands share the fields, which
// works because only one of them can be chosen in a run.
struct ChannelArgs {
  ConnectionOptions connection;
  // This default takes effect when rec is given no channel. The alarm actions that read this field
  // require the argument, so they don't fall back on it.
  long channel = kivara::recording::kWholeDevice;
  // Kept apart from channel because the defaults differ: a reset without an argument must send 1,
  // not the value for the whole device.
  long reset_channel = 1;  // every device has a channel 1
};

}  // namespace

void AddAlarmCommand(CLI::App& app, int* status) {
  // The options store into this object and the callbacks read it after this function has returned.
  // Each callback holds a copy of the shared pointer, which keeps the object alive until then.
  auto args = std::make_shared<ChannelArgs>();
  CLI::App* alarm = app.add_subcommand("alarm", "Reset, trigger or read the device's alarm");
  AddConnectionOptions(*alarm, args->connection);
  // Exactly one action must follow, so "kivara alarm" alone is a parse error and reaches no
  // device.
  alarm->require_subcommand(1);

  CLI::App* reset = alarm->add_subcommand("reset", "Reset the alarm");
  // The argument may be left out; capture_default_str makes the help show the 1 that is then used.
  AddChannelArgument(*reset, &args->reset_channel, ChannelRule::kOneUp,
                     "Channel (the device wants one even for a reset)")
      ->capture_default_str();
  // The connection options belong to the parent command. Falling through lets the user write them
  // after the action too, as in "alarm reset --host ...".
  reset->fallthrough();
  reset->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) {
      return RunAlarmOperation(device, args->reset_channel, kivara::alarm_operation::kReset, "reset", "alarm reset");
    });
  });

  CLI::App* trigger = alarm->add_subcommand("trigger", "Trigger an alarm on a channel (Cobalt, Flint)");
  // Required, unlike the channel of reset, because the field's default means the whole device and
  // the rule here starts at 1.
  AddChannelArgument(*trigger, &args->channel, ChannelRule::kOneUp, "Channel")->required();
  trigger->fallthrough();
  trigger->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) {
      return RunAlarmOperation(device, args->channel, kivara::alarm_operation::kTriggerOn, "trigger",
                               "alarm triggered");
    });
  });

  CLI::App* off = alarm->add_subcommand("off", "End a triggered alarm on a channel (Cobalt, Flint)");
  AddChannelArgument(*off, &args->channel, ChannelRule::kOneUp, "Channel")->required();
  off->fallthrough();
  off->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) {
      return RunAlarmOperation(device, args->channel, kivara::alarm_operation::kTriggerOff, "off", "alarm trigger off");
    });
  });

  CLI::App* state = alarm->add_subcommand("status", "Show the alarm indication");
  state->fallthrough();
  // Reading the indication takes no channel, so the function is handed over directly instead of
  // through a lambda.
  state->callback([args, status] { *status = WithDevice(args->connection, RunAlarmStatus); });
}

void AddRecCommand(CLI::App& app, int* status) {
  auto args = std::make_shared<ChannelArgs>();
  CLI::App* rec = app.add_subcommand("rec", "Start, stop or read recording (recorders)");
  AddConnectionOptions(*rec, args->connection);
  rec->require_subcommand(1);

  const char* channel_help = "Channel; 0 or none for the whole device";
  CLI::App* on = rec->add_subcommand("on", "Start recording");
  // Not required: without the argument the field keeps kWholeDevice, so "rec on" starts recording
  // on the whole device. An explicit 0 passes the check under this rule.
  AddChannelArgument(*on, &args->channel, ChannelRule::kZeroForWholeDevice, channel_help);
  on->fallthrough();
  on->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) {
      return RunRecControl(device, args->channel, kivara::recording::kStart);
    });
  });

  CLI::App* off = rec->add_subcommand("off", "Stop recording");
  AddChannelArgument(*off, &args->channel, ChannelRule::kZeroForWholeDevice, channel_help);
  off->fallthrough();
  off->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) {
      return RunRecControl(device, args->channel, kivara::recording::kStop);
    });
  });

  CLI::App* state = rec->add_subcommand("status", "Show the recording status");
  AddChannelArgument(*state, &args->channel, ChannelRule::kZeroForWholeDevice, channel_help);
  state->fallthrough();
  // status reads the same channel field as on and off, and so has the same default of the whole
  // device.
  state->callback([args, status] {
    *status = WithDevice(args->connection, [&](CKivara& device) { return RunRecStatus(device, args->channel); });
  });
}

}  // namespace tarn::tool
