/*
 * Carries out the typed commands that add, list, generate and clear a recorder's events and set
 * the pace of its searches. The words are checked for number and form here, and the model is
 * changed only through its own methods, which can still refuse the values. A command that is not
 * one of these gives nothing, while a known one ends in a reply, even when it is refused.
 */
#include "sim/recorded_events_console.h"

#include "sim/console_reply.h"
#include "sim/recorded_events_model.h"

namespace tarn::sim {
using console::Done;
using console::Number;
using console::Refused;

std::string RecordedEventsHelp() {
  return "  event <dev> <kind> <ch> <YYYY/MM/DD> <hh:mm:ss> <seconds> [<x1> <y1> <x2> <y2>]\n"
         "                                        add a recorded event, with a motion area\n"
         "                                        in cells of the 16 x 16 grid (0 to 15)\n"
         "  events <dev>                          list the recorded events\n"
         "  events <dev> add <n>                  add n generated events\n"
         "  events <dev> clear                    drop every recorded event\n"
         "  searchpace <dev> <polls> <notready>   a search runs for <polls> status requests;\n"
         "                                        its count is \"*\" for <notready> pages\n"
         "event, events and searchpace are for recorders; kinds are the keys of the\n"
         "search request (MANUAL, SCHEDULE, EMERGENCY, VMD, ...).\n";
}

std::optional<SimConsole::Reply> ExecuteRecordedEventsCommand(DeviceModel& model, const std::vector<std::string>& w) {
  // The list must hold at least the command word; the later words are read only after their number
  // has been checked.
  const std::string& cmd = w[0];
  if (cmd != "event" && cmd != "events" && cmd != "searchpace") return std::nullopt;
  const Family family = model.identity().family;
  if (!IsRecorder(family)) return Refused(cmd + " is for recorders only");
  if (cmd == "event") {
    // Seven words describe an event without a motion area, and the four corner numbers make it
    // eleven; a partial area is refused.
    if (w.size() != 7 && w.size() != 11) {
      return Refused("event <dev> <kind> <ch> <YYYY/MM/DD> <hh:mm:ss> <seconds> [<x1> <y1> <x2> <y2>]");
    }
    RecordedEvent e;
    const std::optional<std::string> kind = FindEventKind(family, w[2]);
    // A name longer than 16 characters is replaced by "?", which keeps the reply short.
    if (!kind) return Refused("this recorder has no event kind " + std::string(w[2].size() <= 16 ? w[2] : "?"));
    e.kind = *kind;
    const std::optional<int> ch = Number(w[3]);
    // The date and the time arrive as two words because the command line is split between them,
    // and they are parsed together.
    const std::optional<int64_t> start = ParseDisplayTime(w[4], w[5]);
    const std::optional<int> seconds = Number(w[6]);
    if (!ch || !start || !seconds) return Refused("event needs a channel, a time from 2000 to 2099 and seconds");
    e.channel = *ch;
    e.start = *start;
    e.duration = *seconds;
    // Without the four numbers motion stays empty, which means no motion was seen, not the whole
    // picture.
    if (w.size() == 11) {
      const std::optional<int> x1 = Number(w[7]), y1 = Number(w[8]), x2 = Number(w[9]), y2 = Number(w[10]);
      if (!x1 || !y1 || !x2 || !y2) return Refused("a motion area is four numbers");
      e.motion = MotionArea{*x1, *y1, *x2, *y2};
    }
    if (!model.AddEvent(e)) return Refused("event refused: channel, duration (at most 999:59) or area out of range");
    return Done("event added");
  }
  if (cmd == "events") {
    if (w.size() == 2) return SimConsole::Reply{ListRecordedEvents(model.State().recorded), true, false};
    if (w.size() == 3 && w[2] == "clear") {
      model.ClearEvents();
      return Done("every recorded event dropped");
    }
    if (w.size() == 4 && w[2] == "add") {
      const std::optional<int> n = Number(w[3]);
      // The order matters: the count must have been read before it is dereferenced, and the model
      // is asked last, so its refusal covers the limit.
      if (!n || !model.AddGeneratedEvents(*n)) return Refused("events add <n>: at most 20000 events in all");
      return Done(w[3] + " events added");
    }
    return Refused("events <dev> [add <n> | clear]");
  }
  if (w.size() != 4) return Refused("searchpace <dev> <polls> <notready>");
  const std::optional<int> polls = Number(w[2]), not_ready = Number(w[3]);
  // Both counts are tested before the model is called, so an unreadable word leaves the current
  // pace as it was.
  if (!polls || !not_ready || !model.SetSearchPace(*polls, *not_ready)) return Refused("searchpace needs two counts");
  return Done("searches run for " + w[2] + " status requests");
}

}  // namespace tarn::sim
