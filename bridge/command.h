// Commands a client sends to a device: a JSON object on P/DEVICE/command,
// or a plain payload ("ON", "RESET", a mode name ...) on one of the
// P/DEVICE/.../set topics that Home Assistant's entities publish to. Both
// become one Command; anything malformed becomes an error text, and then
// nothing is sent to the device. Messages from the broker are outside input:
// every member is checked for its type and range.
#ifndef TARN_BRIDGE_COMMAND_H_
#define TARN_BRIDGE_COMMAND_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/payloads.h"

namespace tarn::bridge {

enum class CommandKind { kAlarmReset, kAlarmTrigger, kRecording, kPreset, kMode, kAux, kPosition, kMove, kStop };

// "alarm_reset", "recording", ...: the value of the "command" member.
const char* CommandName(CommandKind kind);

// The longest command payload the bridge reads.
inline constexpr std::size_t kLongestCommand = 4096;
// The longest timed movement ("ms").
inline constexpr long kLongestMoveMs = 60000;

struct Command {
  CommandKind kind = CommandKind::kAlarmReset;
  long channel = 1;
  bool on = false;     // alarm_trigger, recording, aux
  long operation = 0;  // preset and mode: the CamOperation kind
  long value = 0;      // preset: its number; mode: the patrol number
  long output = 1;     // aux: the output, from 1
  long pan = 0;        // position and move
  long tilt = 0;
  long zoom = 0;
  long focus = 0;
  long iris = 0;  // move only
  long duration_ms = 0;
};

struct ParsedCommand {
  std::optional<Command> command;  // empty when refused
  std::string name;                // the command's name, when it was read
  Json id;                         // the client's correlation id, null when none
  std::string error;               // why it was refused
};

ParsedCommand ParseJsonCommand(std::string_view payload);
// levels: the topic levels between the device and "set".
ParsedCommand ParseSetCommand(const std::vector<std::string>& levels, std::string_view payload);

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_COMMAND_H_
