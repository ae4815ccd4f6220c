/*
 * Turns a payload from the broker into one checked Command, by two routes: a JSON object whose
 * members are read through Members, or a plain payload whose meaning comes from its topic levels.
 * Both routes share the name tables and one way of failing: a reader throws a Refusal, and the
 * entry function catches it and stores its text as the error. The command is stored only as the
 * last step, so a refusal at any point leaves it empty, while the id and name read before that
 * point stay for the reply.
 */
#include "bridge/command.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

#include "kivara/kivara_values.h"

namespace tarn::bridge {
namespace {

// Thrown by the readers below and caught in ParseJsonCommand and ParseSetCommand. Other exception
// types are not caught there, so a new check should throw this one.
struct Refusal {
  std::string text;
};

// In bytes, not characters. The refusal text in ParseJsonCommand spells the number out, so the two
// must change together.
constexpr std::size_t kLongestId = 128;

struct NamedKind {
  const char* name;
  CommandKind kind;
};

// Used in both directions: ParseJsonCommand looks up the kind by name, CommandName the name by
// kind. A new kind needs an entry here, or JSON clients cannot send it and its results are named
// "unknown".
constexpr NamedKind kKinds[] = {
    {"alarm_reset", CommandKind::kAlarmReset}, {"alarm_trigger", CommandKind::kAlarmTrigger},
    {"recording", CommandKind::kRecording},    {"preset", CommandKind::kPreset},
    {"mode", CommandKind::kMode},              {"aux", CommandKind::kAux},
    {"position", CommandKind::kPosition},      {"move", CommandKind::kMove},
    {"stop", CommandKind::kStop},
};

struct NamedValue {
  const char* name;
  long value;
};

// The automatic modes by name: the CamOperation kinds.
constexpr NamedValue kModes[] = {
    {"off", kivara::cam_operation::kAutoOff},
    {"auto_track", kivara::cam_operation::kAutoTrack},
    {"auto_pan", kivara::cam_operation::kAutoPan},
    {"auto_focus", kivara::cam_operation::kAutoFocus},
    {"preset_sequence", kivara::cam_operation::kPresetSequence},
    {"auto_sort", kivara::cam_operation::kAutoSort},
    {"patrol", kivara::cam_operation::kPatrol},
};

constexpr NamedValue kPresetActions[] = {
    {"store", kivara::cam_operation::kPresetSet},
    {"recall", kivara::cam_operation::kPresetRecall},
    {"delete", kivara::cam_operation::kPresetDelete},
};

// The comparison is exact, including case. Set topics lower the payload first, so "Recall" works
// there, while the same text in a JSON command is refused.
template <std::size_t N>
std::optional<long> FindValue(const NamedValue (&table)[N], std::string_view name) {
  for (const NamedValue& v : table) {
    if (name == v.name) return v.value;
  }
  return std::nullopt;
}

template <std::size_t N>
std::string Names(const NamedValue (&table)[N]) {
  std::string text;
  for (const NamedValue& v : table) text += (text.empty() ? "" : ", ") + std::string(v.name);
  return text;
}

// The members of one JSON command, each read once; those left over are
// refused, so that a misspelled member is not silently a default.
class Members {
 public:
  // Keeps a reference, so the parsed object must outlive this reader.
  explicit Members(const Json& object) : object_(object) {}

  // Marks the key as known even when it is absent. The pointer leads into the object itself. A
  // member that is present but null is found, so "channel": null fails the type check instead of
  // taking the default.
  const Json* Find(const char* key) {
    used_.insert(key);
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }

  // A whole number from min to max; fallback when absent and not required.
  long Number(const char* key, long min, long max, std::optional<long> fallback) {
    const Json* v = Find(key);
    if (v == nullptr) {
      if (!fallback) throw Refusal{std::string("\"") + key + "\" is missing"};
      return *fallback;
    }
    // A number written with a fraction is refused even when it is whole, such as 5.0.
    if (!v->is_number_integer()) throw Refusal{std::string("\"") + key + "\" must be a whole number"};
    const auto out_of_range = [&] {
      return Refusal{std::string("\"") + key + "\" must be from " + std::to_string(min) + " to " + std::to_string(max)};
    };
    long long n = 0;
    // The parser keeps non-negative numbers as unsigned. They are compared with max before the
    // conversion to signed, because 18446744073709551615 would otherwise turn into -1 and could
    // pass a range that allows negative values.
    if (v->is_number_unsigned()) {
      const auto u = v->get<unsigned long long>();
      if (u > static_cast<unsigned long long>(max < 0 ? 0 : max)) throw out_of_range();
      n = static_cast<long long>(u);
    } else {
      n = v->get<long long>();
    }
    if (n < min || n > max) throw out_of_range();
    return static_cast<long>(n);
  }

  std::string Text(const char* key, bool required) {
    const Json* v = Find(key);
    if (v == nullptr) {
      if (required) throw Refusal{std::string("\"") + key + "\" is missing"};
      return {};
    }
    if (!v->is_string()) throw Refusal{std::string("\"") + key + "\" must be a text"};
    return v->get<std::string>();
  }

  // Takes the lower-case texts only; a JSON true or false is refused as not being a text.
  bool OnOff(const char* key) {
    const std::string state = Text(key, true);
    if (state == "on") return true;
    if (state == "off") return false;
    throw Refusal{std::string("\"") + key + "\" must be \"on\" or \"off\""};
  }

  // Call it after every member of the command has been looked up, since a key not yet asked for
  // counts as unknown.
  void Finish() const {
    for (const auto& [key, value] : object_.items()) {
      if (used_.count(key) == 0) throw Refusal{"unknown member " + Dump(JsonText(key.substr(0, 60)))};
    }
  }

 private:
  const Json& object_;
  std::set<std::string> used_;
};

// Fixed to 32 bits so that the accepted range is the same where long has 64.
constexpr long kLongMax = std::numeric_limits<int32_t>::max();
constexpr long kLongMin = std::numeric_limits<int32_t>::min();

Command ReadJson(CommandKind kind, Members& m) {
  Command c;
  c.kind = kind;
  const long max_channel = kivara::kMaxChannels;
  switch (kind) {
    case CommandKind::kAlarmReset:
      c.channel = m.Number("channel", 1, max_channel, 1);
      break;
    case CommandKind::kAlarmTrigger:
      // No default here: a trigger that does not name its channel is refused, whereas a reset
      // falls back to channel 1.
      c.channel = m.Number("channel", 1, max_channel, std::nullopt);
      c.on = m.OnOff("state");
      break;
    case CommandKind::kRecording:
      // Without a channel the command is for the whole device; 0 says the same explicitly.
      c.channel = m.Number("channel", 0, max_channel, kivara::recording::kWholeDevice);
      c.on = m.OnOff("state");
      break;
    case CommandKind::kPreset: {
      const std::string action = m.Text("action", true);
      const std::optional<long> op = FindValue(kPresetActions, action);
      if (!op) throw Refusal{"\"action\" must be one of " + Names(kPresetActions)};
      c.operation = *op;
      c.channel = m.Number("channel", 1, max_channel, 1);
      // Preset 0 is the home position, which can be recalled only.
      const long lowest = *op == kivara::cam_operation::kPresetRecall ? kivara::cam_operation::kHomePosition : 1;
      c.value = m.Number("preset", lowest, 256, std::nullopt);
      break;
    }
    case CommandKind::kMode: {
      const std::string mode = m.Text("mode", true);
      const std::optional<long> op = FindValue(kModes, mode);
      if (!op) throw Refusal{"\"mode\" must be one of " + Names(kModes)};
      c.operation = *op;
      c.channel = m.Number("channel", 1, max_channel, 1);
      if (*op == kivara::cam_operation::kPatrol) {
        c.value = m.Number("patrol", 1, kivara::cam_operation::kMaxPatrol, 1);
      } else if (m.Find("patrol") != nullptr) {
        // Find has marked the member as known, so Finish would let it pass; without this refusal a
        // patrol number sent with another mode would be ignored silently.
        throw Refusal{"\"patrol\" goes with the mode \"patrol\" only"};
      }
      break;
    }
    case CommandKind::kAux:
      c.channel = m.Number("channel", 1, max_channel, 1);
      // Only the general bound. Whether this device has the output is checked against its plan
      // when DeviceWorker runs the command.
      c.output = m.Number("output", 1, kivara::aux_control::kMaxAuxNo + 1, 1);
      c.on = m.OnOff("state");
      break;
    case CommandKind::kPosition:
      // The library holds the values to the camera's ranges and limits.
      c.channel = m.Number("channel", 1, max_channel, 1);
      // All four values are required, because a missing one would otherwise be sent as 0, which is
      // a position too.
      c.pan = m.Number("pan", kLongMin, kLongMax, std::nullopt);
      c.tilt = m.Number("tilt", kLongMin, kLongMax, std::nullopt);
      c.zoom = m.Number("zoom", kLongMin, kLongMax, std::nullopt);
      c.focus = m.Number("focus", kLongMin, kLongMax, std::nullopt);
      break;
    case CommandKind::kMove:
      c.channel = m.Number("channel", 1, max_channel, 1);
      // Speeds are signed and default to 0, so a client names only the axes it wants to move. The
      // duration has no default.
      c.pan = m.Number("pan", -kivara::cam_control::kMaxPan, kivara::cam_control::kMaxPan, 0);
      c.tilt = m.Number("tilt", -kivara::cam_control::kMaxTilt, kivara::cam_control::kMaxTilt, 0);
      c.zoom = m.Number("zoom", -kivara::cam_control::kMaxZoom, kivara::cam_control::kMaxZoom, 0);
      c.focus = m.Number("focus", -kivara::cam_control::kMaxFocus, kivara::cam_control::kMaxFocus, 0);
      c.iris = m.Number("iris", kivara::iris::kNone, kivara::iris::kReset, kivara::iris::kNone);
      c.duration_ms = m.Number("ms", 1, kLongestMoveMs, std::nullopt);
      // An iris action alone is enough to make a move.
      if (c.pan == 0 && c.tilt == 0 && c.zoom == 0 && c.focus == 0 && c.iris == kivara::iris::kNone) {
        throw Refusal{"a move needs a speed that is not 0 (\"stop\" ends a movement)"};
      }
      break;
    case CommandKind::kStop:
      c.channel = m.Number("channel", 1, max_channel, 1);
      break;
  }
  return c;
}

// Makes " ON\n" read as "ON"; a payload of blanks only becomes empty and then matches no value.
std::string Trimmed(std::string_view payload) {
  std::size_t b = 0;
  std::size_t e = payload.size();
  while (b < e && std::isspace(static_cast<unsigned char>(payload[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(payload[e - 1]))) --e;
  std::string text(payload.substr(b, e - b));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A topic level that is a number from min to max.
long LevelNumber(const std::string& level, long min, long max, const char* what) {
  // The digit test refuses signs and blanks, and the limit of three characters keeps std::stol
  // from overflowing, whose exception would not be a Refusal. So "007" is read as 7, but "0012" is
  // refused.
  if (level.empty() || level.size() > 3 ||
      !std::all_of(level.begin(), level.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw Refusal{std::string("the ") + what + " in the topic must be a number"};
  }
  const long n = std::stol(level);
  if (n < min || n > max) {
    throw Refusal{std::string("the ") + what + " in the topic must be from " + std::to_string(min) + " to " +
                  std::to_string(max)};
  }
  return n;
}

bool PayloadOnOff(const std::string& payload) {
  const std::string p = Lower(payload);
  if (p == "on") return true;
  if (p == "off") return false;
  throw Refusal{"the payload must be ON or OFF"};
}

}  // namespace

const char* CommandName(CommandKind kind) {
  for (const NamedKind& k : kKinds) {
    if (k.kind == kind) return k.name;
  }
  return "unknown";
}

ParsedCommand ParseJsonCommand(std::string_view payload) {
  ParsedCommand parsed;
  parsed.id = nullptr;
  // Checked before parsing, so an oversized payload costs no parsing; its reply carries neither id
  // nor name.
  if (payload.size() > kLongestCommand) {
    parsed.error = "the command is longer than " + std::to_string(kLongestCommand) + " bytes";
    return parsed;
  }
  // The last argument turns parse exceptions off: malformed text gives a discarded value, tested
  // next.
  const Json body = Json::parse(payload.begin(), payload.end(), nullptr, false);
  if (body.is_discarded()) {
    parsed.error = "the command is not JSON";
    return parsed;
  }
  if (!body.is_object()) {
    parsed.error = "the command must be a JSON object";
    return parsed;
  }
  try {
    Members m(body);
    // Read before anything else, so that a later refusal still carries the client's id. An absent
    // id stays null, but an explicit null is refused.
    if (const Json* id = m.Find("id")) {
      if (id->is_string() && id->get<std::string>().size() <= kLongestId) {
        parsed.id = *id;
      } else if (id->is_number_integer()) {
        parsed.id = *id;
      } else {
        throw Refusal{"\"id\" must be a text of at most 128 bytes or a whole number"};
      }
    }
    const std::string name = m.Text("command", true);
    const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const NamedKind& k) { return name == k.name; });
    if (kind == std::end(kKinds)) {
      std::string known;
      for (const NamedKind& k : kKinds) known += (known.empty() ? "" : ", ") + std::string(k.name);
      throw Refusal{"unknown command; the commands are " + known};
    }
    // Set before the other members are read, so that a bad channel, for instance, is reported
    // under the command's name.
    parsed.name = kind->name;
    Command c = ReadJson(kind->kind, m);
    m.Finish();
    parsed.command = c;
  } catch (const Refusal& r) {
    parsed.error = r.text;
  }
  return parsed;
}

// The levels choose the command and its numbers, the payload the action: {"aux", "2", "3"} with
// "on" switches output 3 of channel 2 on.
ParsedCommand ParseSetCommand(const std::vector<std::string>& levels, std::string_view payload) {
  ParsedCommand parsed;
  parsed.id = nullptr;
  if (payload.size() > kLongestCommand) {
    parsed.error = "the command is longer than " + std::to_string(kLongestCommand) + " bytes";
    return parsed;
  }
  const std::string text = Trimmed(payload);
  try {
    Command c;
    // The conditional yields a temporary string, which this reference keeps alive to the end of
    // the block. Without levels it is empty and ends in the last branch.
    const std::string& what = levels.empty() ? std::string() : levels[0];
    const long max_channel = kivara::kMaxChannels;
    if (what == "alarm" && levels.size() == 1) {
      parsed.name = CommandName(CommandKind::kAlarmReset);
      if (Lower(text) != "reset") throw Refusal{"the payload must be RESET"};
      c.kind = CommandKind::kAlarmReset;
    } else if (what == "recording" && levels.size() <= 2) {
      parsed.name = CommandName(CommandKind::kRecording);
      c.kind = CommandKind::kRecording;
      // The whole device is addressed by leaving the channel level out; a level "0" is refused
      // here, unlike channel 0 in JSON.
      c.channel = levels.size() == 2 ? LevelNumber(levels[1], 1, max_channel, "channel") : kivara::recording::kWholeDevice;
      c.on = PayloadOnOff(text);
    } else if (what == "aux" && levels.size() == 3) {
      parsed.name = CommandName(CommandKind::kAux);
      c.kind = CommandKind::kAux;
      c.channel = LevelNumber(levels[1], 1, max_channel, "channel");
      c.output = LevelNumber(levels[2], 1, kivara::aux_control::kMaxAuxNo + 1, "output");
      c.on = PayloadOnOff(text);
    } else if (what == "operation" && levels.size() == 2) {
      parsed.name = CommandName(CommandKind::kMode);
      c.kind = CommandKind::kMode;
      c.channel = LevelNumber(levels[1], 1, max_channel, "channel");
      const std::optional<long> op = FindValue(kModes, Lower(text));
      if (!op) throw Refusal{"the payload must be one of " + Names(kModes)};
      c.operation = *op;
      // The topic has no place for a patrol number, so it is the first one, as when JSON leaves it
      // out.
      if (*op == kivara::cam_operation::kPatrol) c.value = 1;
    } else if (what == "preset" && levels.size() == 3) {
      parsed.name = CommandName(CommandKind::kPreset);
      c.kind = CommandKind::kPreset;
      c.channel = LevelNumber(levels[1], 1, max_channel, "channel");
      c.value = LevelNumber(levels[2], 0, 256, "preset");
      const std::string action = Lower(text);
      const std::optional<long> op = FindValue(kPresetActions, action);
      if (!op) throw Refusal{"the payload must be RECALL, STORE or DELETE"};
      // The range above lets 0 through for every action, so the home position is checked once the
      // action is known.
      if (c.value == kivara::cam_operation::kHomePosition && *op != kivara::cam_operation::kPresetRecall) {
        throw Refusal{"preset 0, the home position, can be recalled only"};
      }
      c.operation = *op;
    } else {
      throw Refusal{"no command has this topic"};
    }
    parsed.command = c;
  } catch (const Refusal& r) {
    parsed.error = r.text;
  }
  return parsed;
}

}  // namespace tarn::bridge
