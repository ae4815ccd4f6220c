// Continuous control, presets and automatic modes of the simulated devices:
// cameras and encoders directly, and the cameras behind recorder channels.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "sim/pages.h"
#include "sim/ptz_model.h"

namespace tarn::sim {
namespace {

// The channel a request addresses: a camera has one; an encoder and a
// recorder name it with the first of the keys given that is present.
std::optional<int> ChannelOf(const PageContext& ctx, std::initializer_list<const char*> keys) {
  // The first key present decides: if its value is bad the result is nothing, even when a later
  // key would be good. Channel 0 is turned away because entry 0 of the channel vector is unused.
  if (ctx.id.family == Family::kCamera) return 1;
  for (const char* key : keys) {
    if (!ctx.request.HasQueryKey(key)) continue;
    const std::optional<int> ch = ctx.IntParam(key, ctx.id.channel_count);
    if (!ch || *ch == 0) return std::nullopt;
    return ch;
  }
  return std::nullopt;
}

// The index is not checked here, so the channel must already have passed ChannelOf or the caller's
// own range check.
PtzChannel& Ptz(PageContext& ctx, int channel) { return ctx.state.ptz.channels[channel]; }

void Recall(PtzChannel& c, int preset) {
  // Halting first zeroes the speed and restarts the clock, so the old movement cannot carry the
  // camera away from the preset. Preset 0 is the home position with every axis at 0. A number that
  // was never stored leaves the camera stopped where it was, yet still becomes last_preset.
  Halt(c, PtzNowMs());
  c.mode = "off";
  c.last_preset = preset;
  if (preset == 0) {
    c.position = PtzAxes{};
  } else if (auto found = c.presets.find(preset); found != c.presets.end()) {
    c.position = found->second;
  }
}

// Saves the position computed for this moment, so a preset can be taken while the camera moves,
// and the movement goes on. Storing under a used number replaces the earlier position.
void Store(PtzChannel& c, int preset) { c.presets[preset] = PositionAt(c, PtzNowMs()); }

// A continuous command: the given axes move at their speeds, the others
// keep theirs.
void Move(PtzChannel& c, std::optional<int> pan, std::optional<int> tilt, std::optional<int> zoom,
          std::optional<int> focus) {
  // Starting from the current speed is what separates 0, which stops an axis, from an absent
  // value, which leaves it running. With pan at 32, a command that gives only zoom 1 leaves both
  // axes moving.
  PtzAxes speed = c.speed;
  if (pan) speed.pan = *pan;
  if (tilt) speed.tilt = *tilt;
  if (zoom) speed.zoom = *zoom;
  if (focus) speed.focus = *focus;
  SetSpeed(c, speed, PtzNowMs());
  ++c.commands;
}

// Turns the request's word into the mode text the console shows, or null for an unknown word,
// which the caller must check before assigning it to a string.
const char* CameraMode(const std::string& atmode) {
  if (atmode == "off") return "off";
  if (atmode == "attrack") return "auto track";
  if (atmode == "atpan") return "auto pan";
  if (atmode == "seq") return "preset sequence";
  if (atmode == "sort") return "auto sort";
  if (atmode == "patrol") return "patrol 1";
  if (atmode == "patrol2") return "patrol 2";
  if (atmode == "patrol3") return "patrol 3";
  if (atmode == "patrol4") return "patrol 4";
  return nullptr;
}

// Brisk preset programming: PARAM=<channel, five digits>:903<code, four
// upper-case hexadecimal digits>; the preset from its code.
std::optional<std::pair<int, int>> ParseGs1(const std::string& param) {
  // The exact length of 13 makes every index below valid: five digits, four fixed characters, four
  // hexadecimal digits. The channel is checked for syntax only; its range is left to the caller.
  if (param.size() != 13 || param.compare(5, 4, ":903") != 0) return std::nullopt;
  int channel = 0;
  for (int i = 0; i < 5; ++i) {
    if (param[i] < '0' || param[i] > '9') return std::nullopt;
    channel = channel * 10 + (param[i] - '0');
  }
  int code = 0;
  for (int i = 9; i < 13; ++i) {
    const char c = param[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
    if (digit < 0) return std::nullopt;
    code = code * 16 + digit;
  }
  // Two code ranges join into one run of presets: 100 to 163 give 1 to 64, and 4460 to 4651 give
  // 65 to 256. For example, "00003:9030065" is channel 3 with code 0x65 = 101, so preset 2.
  if (code >= 100 && code <= 163) return std::make_pair(channel, code - 99);
  if (code >= 4460 && code <= 4651) return std::make_pair(channel, code - 4395);
  return std::nullopt;
}

}  // namespace

std::optional<PageAnswer> CameraPtzCommand(PageContext& ctx) {
  const ReceivedRequest& r = ctx.request;
  // Nothing is returned when none of these keys is present, before the channel is looked at, so an
  // unrelated request is not answered as a bad one. When several are present, only the first in
  // the order of the branches below is acted on.
  const bool ours = r.HasQueryKey("times") || r.HasQueryKey("bright") || r.HasQueryKey("atmode") ||
                    r.HasQueryKey("af") || r.HasQueryKey("preset");
  if (!ours) return std::nullopt;
  const std::optional<int> ch = ChannelOf(ctx, {"ch", "CH"});
  if (!ch) return BadRequestAnswer();
  PtzChannel& c = Ptz(ctx, *ch);
  if (r.HasQueryKey("times")) {
    const std::string step = ctx.Param("times");
    if (step != "up" && step != "down") return BadRequestAnswer();
    c.position = PositionAt(c, PtzNowMs());
    c.position.zoom += step == "up" ? 1 : -1;
    ++c.commands;
  } else if (r.HasQueryKey("bright")) {
    const std::string bright = ctx.Param("bright");
    if (bright == "up") {
      ++c.iris;
    } else if (bright == "down") {
      --c.iris;
    } else if (bright == "1") {
      c.iris = 0;
    } else {
      return BadRequestAnswer();
    }
    ++c.commands;
  } else if (r.HasQueryKey("atmode")) {
    // The mode is only recorded: it starts no movement and does not add to the command count.
    const char* mode = CameraMode(ctx.Param("atmode"));
    if (mode == nullptr) return BadRequestAnswer();
    c.mode = mode;
  } else if (r.HasQueryKey("af")) {
    if (ctx.Param("af") != "on") return BadRequestAnswer();
    ++c.auto_focus_runs;
  } else {
    // Preset 0 is accepted here because Recall takes it as the home position.
    const std::optional<int> preset = ctx.IntParam("preset", 256);
    if (!preset) return BadRequestAnswer();
    Recall(c, *preset);
  }
  return DoneAnswer();
}

std::optional<PageAnswer> RecorderPtzCommand(PageContext& ctx) {
  const std::string cmd = ctx.Param("CMD");
  const std::string ctrl = ctx.Param("CTRL");
  const bool brisk = ctx.id.family == Family::kBrisk;
  // Pan and tilt by START and END are the Brisk recorders' own; the other
  // recorders take CMD=PT for centering.
  const bool ours = (brisk && cmd == "PT") || cmd == "ZOOM" || cmd == "FOCUS" || cmd == "IRIS" || cmd == "AUTOPAN" ||
                    cmd == "AUTOTRACK" || cmd == "PRESET" || cmd == "PRESETPRG" || cmd == "PRESETSEQ" ||
                    cmd == "ATSORT" || cmd == "PATROL";
  // As in CameraPtzCommand, a command that belongs elsewhere leaves before the channel check; past
  // this point every outcome is an answer.
  if (!ours) return std::nullopt;
  const std::optional<int> ch = ChannelOf(ctx, {"CH"});
  if (!ch) return BadRequestAnswer();
  PtzChannel& c = Ptz(ctx, *ch);
  const bool start = ctrl == "START";
  const bool end = ctrl == "END";
  if (cmd == "PT") {
    if (end) {
      // Stops pan and tilt only; a zoom or focus movement under way goes on.
      Move(c, 0, 0, std::nullopt, std::nullopt);
    } else {
      const std::optional<int> x = ctx.IntParam("X", 32);
      const std::optional<int> y = ctx.IntParam("Y", 32);
      if (!start || !x || !y) return BadRequestAnswer();
      // 16 is the resting value on both axes, and the sign is reversed: X=16 gives 0, X=12 gives
      // (16 - 12) x 16 = 64 and X=20 gives -64.
      Move(c, (16 - *x) * 16, (16 - *y) * 16, std::nullopt, std::nullopt);
    }
  } else if (cmd == "ZOOM" && (ctrl == "WIDE" || ctrl == "TELE" || end)) {
    // END carries no direction, so it sets the zoom speed to 0 whichever way it was going.
    Move(c, std::nullopt, std::nullopt, end ? 0 : (ctrl == "TELE" ? 1 : -1), std::nullopt);
  } else if (cmd == "FOCUS" && ctrl == "AUTO") {
    // An automatic focus run is only counted; the focus position and speed stay as they are.
    ++c.auto_focus_runs;
  } else if (cmd == "FOCUS" && (ctrl == "NEAR" || ctrl == "FAR" || end)) {
    Move(c, std::nullopt, std::nullopt, std::nullopt, end ? 0 : (ctrl == "FAR" ? 1 : -1));
  } else if (cmd == "IRIS" && (ctrl == "OPEN" || ctrl == "CLOSE" || ctrl == "RESET" || end)) {
    // END adds 0 because each OPEN or CLOSE is already a whole step, but it still counts as a
    // command.
    c.iris = ctrl == "RESET" ? 0 : c.iris + (ctrl == "OPEN" ? 1 : (ctrl == "CLOSE" ? -1 : 0));
    ++c.commands;
  } else if (cmd == "AUTOPAN" && (start || end)) {
    c.mode = end ? "off" : "auto pan";
  } else if (start && (cmd == "AUTOTRACK" || cmd == "PRESETSEQ" || cmd == "ATSORT" || cmd == "PATROL")) {
    c.mode = cmd == "AUTOTRACK"   ? "auto track"
             : cmd == "PRESETSEQ" ? "preset sequence"
             : cmd == "ATSORT"    ? "auto sort"
                                  : "patrol 1";
  } else if (cmd == "PRESET" || cmd == "PRESETPRG") {
    const std::optional<int> no = ctx.IntParam("NO", 256);
    // Preset 0 can be recalled as the home position but not programmed, since Recall would never
    // look up a stored entry 0.
    if (!no || (cmd == "PRESETPRG" && *no == 0)) return BadRequestAnswer();
    if (cmd == "PRESET") {
      Recall(c, *no);
    } else {
      Store(c, *no);
    }
  } else {
    // A known command with a CTRL it does not take ends here with the channel unchanged, for
    // example ZOOM with START.
    return BadRequestAnswer();
  }
  return DoneAnswer();
}

// dpan, dtilt and zoom (or pan, tilt and zoom), or focus: speeds.
PageAnswer DirectControlPage(PageContext& ctx) {
  const std::optional<int> ch = ChannelOf(ctx, {"CH", "ch"});
  if (!ch) return BadRequestAnswer();
  PtzChannel& c = Ptz(ctx, *ch);
  // Focus is handled alone: when it is present the other axes are not read and keep their speeds.
  if (ctx.request.HasQueryKey("focus")) {
    const std::optional<int> focus = ctx.SignedParam("focus");
    if (!focus) return BadRequestAnswer();
    Move(c, std::nullopt, std::nullopt, std::nullopt, *focus);
    return DoneAnswer();
  }
  // The presence of "pan" chooses the names for both axes, so pan goes with tilt and dpan with
  // dtilt.
  const bool plain = ctx.request.HasQueryKey("pan");
  const std::optional<int> pan = ctx.SignedParam(plain ? "pan" : "dpan");
  const std::optional<int> tilt = ctx.SignedParam(plain ? "tilt" : "dtilt");
  // A missing zoom means speed 0 and so stops a running zoom, while a zoom that is present but
  // unreadable refuses the request.
  const std::optional<int> zoom = ctx.request.HasQueryKey("zoom") ? ctx.SignedParam("zoom") : std::optional<int>(0);
  if (!pan || !tilt || !zoom) return BadRequestAnswer();
  Move(c, *pan, *tilt, *zoom, std::nullopt);
  return DoneAnswer();
}

// DPAN, DTILT and ZOOM, or FOCUS, of a recorder channel's camera.
PageAnswer RecorderDirectControlPage(PageContext& ctx) {
  const std::optional<int> ch = ChannelOf(ctx, {"CH"});
  if (!ch) return BadRequestAnswer();
  PtzChannel& c = Ptz(ctx, *ch);
  if (ctx.request.HasQueryKey("FOCUS")) {
    const std::optional<int> focus = ctx.SignedParam("FOCUS");
    if (!focus) return BadRequestAnswer();
    Move(c, std::nullopt, std::nullopt, std::nullopt, *focus);
    return DoneAnswer();
  }
  const std::optional<int> pan = ctx.SignedParam("DPAN");
  const std::optional<int> tilt = ctx.SignedParam("DTILT");
  const std::optional<int> zoom = ctx.SignedParam("ZOOM");
  // All three values are checked before Move, so a refused request changes no axis. ZOOM has no
  // default here, unlike in DirectControlPage.
  if (!pan || !tilt || !zoom) return BadRequestAnswer();
  Move(c, *pan, *tilt, *zoom, std::nullopt);
  return DoneAnswer();
}

// presetset=N or presetdel=N.
PageAnswer PresetPositionPage(PageContext& ctx) {
  const std::optional<int> ch = ChannelOf(ctx, {"ch"});
  if (!ch) return BadRequestAnswer();
  return PresetPositionOf(ctx.request, Ptz(ctx, *ch));
}

// Works on a channel the caller has already chosen. When both keys are present, presetset wins and
// presetdel is ignored.
PageAnswer PresetPositionOf(const ReceivedRequest& request, PtzChannel& c) {
  const bool set = request.HasQueryKey("presetset");
  const std::string text = request.QueryValue(set ? "presetset" : "presetdel");
  int preset = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, preset);
  // from_chars stops at the first character it cannot use, so ptr must have reached the end: "12a"
  // is refused. "-3" parses but fails the range, and a number too large for int sets ec.
  if (text.empty() || ec != std::errc() || ptr != end || preset < 1 || preset > 256) return BadRequestAnswer();
  if (set) {
    Store(c, preset);
  } else {
    // Erasing a number that was never stored changes nothing and is still answered as done.
    c.presets.erase(preset);
  }
  return DoneAnswer();
}

PageAnswer BackFocusPage(PageContext& ctx) {
  if (ctx.Param("auto") != "on") return BadRequestAnswer();
  // Works on channel 1 directly, without reading a channel from the request.
  ++Ptz(ctx, 1).back_focus_runs;
  return DoneAnswer();
}

PageAnswer ImageAdjustPage(PageContext& ctx) {
  const std::optional<int> sd = ctx.IntParam("sd", 1);
  if (!sd) return BadRequestAnswer();
  Ptz(ctx, 1).image_mode = *sd;
  return DoneAnswer();
}

// The Brisk recorders' preset programming through the control address.
PageAnswer PresetCommandPage(PageContext& ctx) {
  if (ctx.Param("FORMAT") != "1" || ctx.Param("CMD") != "GS1") return BadRequestAnswer();
  if (ctx.Param("TOADR") != "0" + ctx.id.control_address) return BadRequestAnswer();
  const auto target = ParseGs1(ctx.Param("PARAM"));
  // ParseGs1 checks only the form, so the channel must be held against the device's count here,
  // before Ptz uses it as an index.
  if (!target || target->first < 1 || target->first > ctx.id.channel_count) return BadRequestAnswer();
  Store(Ptz(ctx, target->first), target->second);
  return DoneAnswer();
}

PageAnswer PortForwardingPage(PageContext& ctx) {
  const PtzState& ptz = ctx.state.ptz;
  std::string body = std::string("PORTFWSWITCH=") + (ptz.port_forwarding ? "01" : "00") + "\r\n";
  char line[32];
  for (int ch = 1; ch <= ctx.id.channel_count; ++ch) {
    // The port list may be shorter than the channel count; a channel beyond its end is written
    // with port 0, so each channel gets a line. Channel 3 with port 8003 becomes "PORTFW003=8003".
    const int port = ch < static_cast<int>(ptz.forwarded_ports.size()) ? ptz.forwarded_ports[ch] : 0;
    std::snprintf(line, sizeof line, "PORTFW%03d=%d\r\n", ch, port);
    body += line;
  }
  return TextAnswer(body);
}

}  // namespace tarn::sim
