/*
 * Turns the words of a typed setup command into calls on one DeviceModel and words the reply. By
 * the time a command arrives, w[0] is its name and w[1] the device, so arguments start at w[2].
 * The code here checks word counts and the shape of numbers, dates and times, while most range and
 * family checks are left to the model's setters, whose false result becomes a refusal. A command
 * that is not handled here yields no reply at all, which differs from a refusal.
 */
#include "sim/camera_setup_console.h"

#include "sim/console_reply.h"

namespace tarn::sim {
using console::Done;
using console::Number;
using console::Refused;

std::string CameraSetupHelp() {
  // The ranges quoted here are enforced elsewhere, mostly by the DeviceModel setters, and repeated
  // in the refusal texts, so a changed limit has to be changed in all of these places.
  return "  pos <dev> <pan> <tilt> <zoom> <focus> camera: set the absolute position\n"
         "  aux <dev> text <text>                 what the information page writes after sAUX=\n"
         "  aux <dev> state                       sAUX= follows the output state again\n"
         "  clock <dev> YYYY/MM/DD hh:mm:ss       set the device clock (it then stands still)\n"
         "  clock <dev> now                       the device clock is the computer's again\n"
         "  tz <dev> zone <index>                 time-zone index as the device writes it\n"
         "  tz <dev> summer <mode>                summer time: 0 off, 1 on, 2 by the periods\n"
         "  tz <dev> period <n> YY/MM/DD hh:mm YY/MM/DD hh:mm\n"
         "                                        recorders: summer-time period n (1 to 10)\n"
         "  tz <dev> period <n> clear             recorders: period n not programmed\n"
         "  led <dev> <mode>                      camera: indicator LED mode 0 to 13\n"
         "  user <dev> <name>                     camera: the selected user\n"
         "  multicast <dev> <page> 0|1            automatic multicast of set_mpeg, set_h264\n"
         "                                        (cameras also set_mpeg_2, set_h264_2)\n"
         "pos and aux are for cameras (aux also encoders).\n";
}

namespace {

// "YYYY/MM/DD" and "hh:mm:ss" as a clock, each field in its calendar range.
std::optional<SimClock> ParseClock(const std::string& date, const std::string& time) {
  // Lengths and separators come first, so every substr below starts inside its text and cuts out
  // exactly one field.
  if (date.size() != 10 || time.size() != 8 || date[4] != '/' || date[7] != '/' || time[2] != ':' || time[5] != ':') {
    return std::nullopt;
  }
  const std::optional<int> y = Number(date.substr(0, 4)), mo = Number(date.substr(5, 2)), d = Number(date.substr(8, 2)),
                           h = Number(time.substr(0, 2)), mi = Number(time.substr(3, 2)),
                           se = Number(time.substr(6, 2));
  // The empty checks stand before the range checks because the latter dereference the values.
  // "2026/03/09" with "14:05:00" becomes {2026, 3, 9, 14, 5, 0}; leading zeros are read as
  // decimal.
  if (!y || !mo || !d || !h || !mi || !se || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 ||
      *se > 59) {
    return std::nullopt;
  }
  return SimClock{*y, *mo, *d, *h, *mi, *se};
}

// "YY/MM/DD" and "hh:mm" as the ten digits YYMMDDhhmm.
std::optional<std::string> ParseMoment(const std::string& date, const std::string& time) {
  if (date.size() != 8 || time.size() != 5 || date[2] != '/' || date[5] != '/' || time[2] != ':') return std::nullopt;
  // "26/03/29" with "02:00" becomes "2603290200", the form that SetSummerPeriod accepts.
  const std::string digits =
      date.substr(0, 2) + date.substr(3, 2) + date.substr(6, 2) + time.substr(0, 2) + time.substr(3, 2);
  // Digits are tested one by one because Number reads into an int, which a moment such as
  // 9912312359 would overflow.
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return digits;
}

// Picks the form by the third word and the exact word count; whatever fits no form falls through
// to the usage text at the end.
std::optional<SimConsole::Reply> TimeZoneCommand(DeviceModel& model, const std::vector<std::string>& w) {
  if (w.size() == 4 && w[2] == "zone") {
    const std::optional<int> index = Number(w[3]);
    // One refusal serves both a word that is no number and an index the model rejects; the short
    // circuit keeps an empty value from being dereferenced.
    if (!index || !model.SetTimeZoneIndex(*index)) return Refused("a time-zone index is 0 to 99");
    return Done("time-zone index " + w[3]);
  }
  if (w.size() == 4 && w[2] == "summer") {
    const std::optional<int> mode = Number(w[3]);
    if (!mode || !model.SetSummerTime(*mode)) return Refused("summer time is 0 or 1 (recorders also 2)");
    return Done("summer time " + w[3]);
  }
  if (w.size() >= 5 && w[2] == "period") {
    const std::optional<int> n = Number(w[3]);
    if (!n) return Refused("tz <dev> period <n> ...");
    if (w.size() == 5 && w[4] == "clear") {
      // Two empty moments are the stored form of a period that is not programmed, and
      // DescribeCameraSetup leaves such a period out.
      if (!model.SetSummerPeriod(*n, "", "")) return Refused("periods 1 to 10, recorders only");
      return Done("period " + w[3] + " cleared");
    }
    // Eight words are tz, device, period and number, followed by two date and time pairs.
    if (w.size() == 8) {
      const std::optional<std::string> on = ParseMoment(w[4], w[5]), off = ParseMoment(w[6], w[7]);
      if (!on || !off) return Refused("a moment is YY/MM/DD hh:mm");
      if (!model.SetSummerPeriod(*n, *on, *off)) return Refused("periods 1 to 10, recorders only");
      return Done("period " + w[3] + " set");
    }
  }
  return Refused("tz <dev> zone <index> | summer <mode> | period <n> YY/MM/DD hh:mm YY/MM/DD hh:mm | period <n> clear");
}

}  // namespace

// Expects at least one word, since w[0] is read unchecked. A Reply means the command was
// recognised, even if it was refused.
std::optional<SimConsole::Reply> ExecuteCameraSetupCommand(DeviceModel& model, const std::vector<std::string>& w) {
  const std::string& cmd = w[0];
  const Family family = model.identity().family;
  if (cmd == "pos") {
    if (family != Family::kCamera) return Refused("pos is for cameras only");
    if (w.size() != 6) return Refused("pos <dev> <pan> <tilt> <zoom> <focus>");
    // Number takes a leading minus sign, so negative positions such as -5 can be entered.
    const std::optional<int> pan = Number(w[2]), tilt = Number(w[3]), zoom = Number(w[4]), focus = Number(w[5]);
    if (!pan || !tilt || !zoom || !focus) return Refused("pos needs four numbers");
    // The result can be ignored: the setter refuses by family only, and the family was checked
    // above.
    model.SetCameraPosition(CameraPositionState{*pan, *tilt, *zoom, *focus});
    return Done("position set");
  }
  if (cmd == "aux") {
    if (family != Family::kCamera && family != Family::kEncoder) return Refused("aux is for cameras and encoders");
    if (w.size() == 3 && w[2] == "state") {
      // An empty text is the signal to derive sAUX= from the stored outputs again, see
      // AuxInfoText.
      model.SetAuxText("");
      return Done("sAUX follows the output state");
    }
    // The text has to arrive as a single word; with more words the usage text is returned.
    if (w.size() == 4 && w[2] == "text") {
      if (!model.SetAuxText(w[3])) return Refused("a text is at most 32 printable characters");
      return Done("sAUX=" + w[3]);
    }
    return Refused("aux <dev> text <text> | state");
  }
  if (cmd == "clock") {
    if (w.size() == 3 && w[2] == "now") {
      model.SetClock(std::nullopt);
      return Done("clock follows the computer's");
    }
    // A wrong word count gives the same empty value as an unreadable clock, so a single refusal
    // covers both.
    const std::optional<SimClock> clock = w.size() == 4 ? ParseClock(w[2], w[3]) : std::nullopt;
    if (!clock) return Refused("clock <dev> YYYY/MM/DD hh:mm:ss | now");
    model.SetClock(*clock);
    return Done("clock set");
  }
  if (cmd == "tz") return TimeZoneCommand(model, w);
  if (cmd == "led") {
    const std::optional<int> mode = w.size() == 3 ? Number(w[2]) : std::nullopt;
    if (!mode || !model.SetLedMode(*mode)) return Refused("led <dev> <mode>: cameras, mode 0 to 13");
    return Done("LED mode " + w[2]);
  }
  if (cmd == "user") {
    if (w.size() != 3 || !model.SetSelectedUser(w[2]))
      return Refused("user <dev> <name>: cameras, at most 64 characters");
    return Done("user " + w[2]);
  }
  if (cmd == "multicast") {
    const std::optional<int> on = w.size() == 4 ? Number(w[3]) : std::nullopt;
    // The model decides whether this family has the page and whether the number is 0 or 1.
    if (!on || !model.SetMulticast(w[2], *on)) return Refused("multicast <dev> <page> 0|1: a page the device has");
    return Done(w[2] + " multicast " + w[3]);
  }
  // No reply tells the caller that the command is not one of these, so it can be looked for
  // elsewhere.
  return std::nullopt;
}

}  // namespace tarn::sim
