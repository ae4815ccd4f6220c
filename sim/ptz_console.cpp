/*
 * Carries out the console's camera movement and port forwarding commands on one device model. The
 * words are checked step by step, and a refusal for wrong words comes before the channel is
 * touched, so a mistyped command changes nothing there. Changes to a channel go through ChangePtz
 * as a small function, while the display commands format a state read from the model.
 */
#include "sim/ptz_console.h"

#include "sim/console_reply.h"
#include "sim/ptz_model.h"

namespace tarn::sim {
using console::Done;
using console::Number;
using console::Refused;

namespace {

// Automatic modes by console word.
const char* ModeOf(const std::string& word) {
  // Words match exactly, case included. The results are string literals, so the pointer stays
  // valid after the call; null means an unknown word.
  if (word == "off") return "off";
  if (word == "track") return "auto track";
  if (word == "pan") return "auto pan";
  if (word == "sequence") return "preset sequence";
  if (word == "sort") return "auto sort";
  if (word == "patrol1") return "patrol 1";
  if (word == "patrol2") return "patrol 2";
  if (word == "patrol3") return "patrol 3";
  if (word == "patrol4") return "patrol 4";
  return nullptr;
}

}  // namespace

std::string PtzHelp() {
  return "  ptz <dev> [<ch>]                      pan, tilt, zoom, focus, presets and mode\n"
         "  ptz <dev> <ch> at <p> <t> <z> <f>     place the camera (and stop it)\n"
         "  ptz <dev> <ch> stop                   stop every movement\n"
         "  ptz <dev> <ch> preset <n> [delete]    store the position as preset n, or delete it\n"
         "  ptz <dev> <ch> mode off|track|pan|sequence|sort|patrol1..4\n"
         "  portfw <dev> on|off                   Cobalt: port forwarding to the cameras\n";
}

// Returns nothing when the first word is not one of its commands, which is different from a
// refusal. The device is already chosen as `model`, so w[1] is not read; "ptz" must come with at
// least that word, because w[2] is read next.
std::optional<SimConsole::Reply> ExecutePtzCommand(DeviceModel& model, const std::vector<std::string>& w) {
  const std::string& cmd = w[0];
  if (cmd == "portfw") {
    if (w.size() != 3 || (w[2] != "on" && w[2] != "off")) return Refused("portfw <dev> on|off");
    if (!model.SetPortForwarding(w[2] == "on")) return Refused("port forwarding is on Cobalt recorders only");
    return Done("port forwarding " + w[2]);
  }
  if (cmd != "ptz") return std::nullopt;
  if (w.size() == 2) return SimConsole::Reply{DescribePtz(model.State().ptz, model.identity().family), true, false};
  const std::optional<int> ch = Number(w[2]);
  const int channels = model.identity().channel_count;
  // Channels count from 1: with a channel_count of 16, "16" is accepted while "0" and "17" are
  // refused.
  if (!ch || *ch < 1 || *ch > channels) return Refused("no channel " + w[2]);
  if (w.size() == 3) {
    return SimConsole::Reply{DescribePtz(model.State().ptz, model.identity().family, *ch), true, false};
  }
  const std::string& what = w[3];
  if (what == "stop" && w.size() == 4) {
    model.ChangePtz(*ch, [](PtzChannel& c) { Halt(c, PtzNowMs()); });
    return Done("channel " + w[2] + " stopped");
  }
  if (what == "at" && w.size() == 8) {
    const std::optional<int> p = Number(w[4]), t = Number(w[5]), z = Number(w[6]), f = Number(w[7]);
    if (!p || !t || !z || !f) return Refused("at needs four numbers");
    model.ChangePtz(*ch, [&](PtzChannel& c) {
      // Halt runs before the new position is set, so nothing it does to the position can replace
      // the given one.
      Halt(c, PtzNowMs());
      c.position = PtzAxes{double(*p), double(*t), double(*z), double(*f)};
    });
    return Done("channel " + w[2] + " placed");
  }
  if (what == "preset" && (w.size() == 5 || (w.size() == 6 && w[5] == "delete"))) {
    const std::optional<int> n = Number(w[4]);
    if (!n || *n < 1 || *n > 256) return Refused("a preset is 1 to 256");
    const bool remove = w.size() == 6;
    // The function captures locals by reference, so it must run before ChangePtz returns.
    model.ChangePtz(*ch, [&](PtzChannel& c) {
      if (remove) {
        c.presets.erase(*n);
      } else {
        // Stores the position computed for this moment, not the last one set, and replaces an
        // earlier preset of that number.
        c.presets[*n] = PositionAt(c, PtzNowMs());
      }
    });
    return Done("preset " + w[4] + (remove ? " deleted" : " stored"));
  }
  if (what == "mode" && w.size() == 5) {
    const char* mode = ModeOf(w[4]);
    if (mode == nullptr) return Refused("mode off|track|pan|sequence|sort|patrol1..4");
    model.ChangePtz(*ch, [&](PtzChannel& c) { c.mode = mode; });
    return Done(std::string("channel ") + w[2] + " mode " + mode);
  }
  // A known word with the wrong number of words also ends here, such as "stop" with something
  // after it.
  return Refused("ptz <dev> [<ch> [at <p> <t> <z> <f> | stop | preset <n> [delete] | mode <m>]]");
}

}  // namespace tarn::sim
