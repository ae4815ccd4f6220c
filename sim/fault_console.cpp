/*
 * Carries out the console commands that make one simulated device misbehave or recover, and words
 * its present faults for display. A command is recognised by its first word together with its
 * number of words, and its arguments are checked before the device is touched. The reply says what
 * was done or why it was refused. The faults themselves live in the device, in its reach, its
 * answer faults and its model, and the description reads them back from there.
 */
#include "sim/fault_console.h"

#include "sim/console_reply.h"

namespace tarn::sim {
using console::Done;
using console::Number;
using console::Refused;

namespace {

// Longest stall, delay and reboot a command takes: an hour, far beyond any
// client's time-out.
constexpr int kLongestMs = 3600 * 1000;
// How long a reboot keeps the device down unless told.
constexpr int kDefaultRebootMs = 2000;

// Both bounds are included: with lowest 1, "0" gives nothing and "3600000" is the largest text
// accepted.
std::optional<int> Milliseconds(const std::string& text, int lowest) {
  const std::optional<int> ms = Number(text);
  if (!ms || *ms < lowest || *ms > kLongestMs) return std::nullopt;
  return ms;
}

std::string MsText(int64_t ms) { return std::to_string(ms) + " ms"; }

}  // namespace

std::string FaultHelp() {
  // The 2000 in this text is written out, not taken from kDefaultRebootMs, so the two must change
  // together.
  return "  down <dev>                            refuse connections (the port stays held)\n"
         "  up <dev>                              take connections again\n"
         "  reboot <dev> [<ms>]                   down, every session dropped, up after ms\n"
         "                                        (2000 by default)\n"
         "  stall <dev> <ms>                      accept, but answer nothing for ms\n"
         "  slow <dev> <ms>                       answer every request ms late (0: at once)\n"
         "  http <dev> <code> [<path>]            answer every request (or those to path)\n"
         "                                        with HTTP status code\n"
         "  end-session <dev>                     recorders: the next request of a session\n"
         "                                        ends it with the forced-logout answer\n"
         "  normal <dev>                          all of these off, and up\n";
}

// Joins its parts with commas in a fixed order, so a device that is down and set 200 ms slow reads
// "down, answers 200 ms late".
std::string DescribeFaults(const SimDevice& device) {
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  switch (device.reach()) {
    case SimDevice::Reach::kUp:
      break;
    case SimDevice::Reach::kDown:
      add("down");
      break;
    case SimDevice::Reach::kRebooting:
      add("rebooting");
      break;
  }
  // One snapshot serves all the tests below, so the stall time tested is also the one printed,
  // even if the stall runs out meanwhile.
  const AnswerFaults::Settings faults = device.faults().Current();
  if (faults.stall_left_ms > 0) add("stalled for " + MsText(faults.stall_left_ms) + " more");
  if (faults.slow_ms > 0) add("answers " + MsText(faults.slow_ms) + " late");
  if (faults.status != 0) {
    add("answers HTTP " + std::to_string(faults.status) +
        (faults.status_path.empty() ? std::string() : " to " + faults.status_path));
  }
  if (device.model().State().login.end_next_session) add("ends the next session");
  return text.empty() ? "normal" : text;
}

std::optional<SimConsole::Reply> ExecuteFaultCommand(SimDevice& device, const std::vector<std::string>& w) {
  // The list must not be empty, since the first word is read before any size is checked. Later
  // words are read only behind the size test of their own branch.
  const std::string& cmd = w[0];
  if (cmd == "down" && w.size() == 2) {
    return device.Down() ? Done("down: connections refused") : Refused("cannot take the device down");
  }
  if (cmd == "up" && w.size() == 2) return device.Up() ? Done("up") : Refused("cannot listen again");
  if (cmd == "reboot" && (w.size() == 2 || w.size() == 3)) {
    const std::optional<int> ms = w.size() == 3 ? Milliseconds(w[2], 0) : kDefaultRebootMs;
    if (!ms) return Refused("reboot <dev> [<ms>]: ms is 0 to " + std::to_string(kLongestMs));
    device.Reboot(*ms);
    return Done("rebooting: down for " + MsText(*ms) + ", every session dropped");
  }
  if ((cmd == "stall" || cmd == "slow") && w.size() == 3) {
    // A stall needs at least 1 ms, while slow takes 0 as the way to switch its delay off.
    const std::optional<int> ms = Milliseconds(w[2], cmd == "stall" ? 1 : 0);
    if (!ms) {
      return Refused(cmd + " <dev> <ms>: ms is " + (cmd == "stall" ? "1" : "0") + " to " + std::to_string(kLongestMs));
    }
    if (cmd == "stall") {
      device.faults().StallFor(*ms);
      return Done("stalled for " + MsText(*ms));
    }
    device.faults().SetSlow(*ms);
    return Done(*ms == 0 ? "answers at once" : "answers " + MsText(*ms) + " late");
  }
  if (cmd == "http" && (w.size() == 3 || w.size() == 4)) {
    // A status of the final kinds; 1xx are no answers.
    const std::optional<int> code = Number(w[2]);
    if (!code || *code < 200 || *code > 599) return Refused("http <dev> <code> [<path>]: code is 200 to 599");
    // The test for an empty path comes first, because front() must not be called on an empty
    // string.
    if (w.size() == 4 && (w[3].empty() || w[3].front() != '/' || w[3].find('?') != std::string::npos)) {
      return Refused("http <dev> <code> [<path>]: path begins with / and has no query");
    }
    device.faults().SetStatus(*code, w.size() == 4 ? w[3] : std::string());
    return Done(w.size() == 4 ? "requests to " + w[3] + " answered with HTTP " + w[2]
                              : "every request answered with HTTP " + w[2]);
  }
  if (cmd == "end-session" && w.size() == 2) {
    if (!device.model().EndNextSession()) return Refused("end-session is for recorders only");
    return Done("the next request of a session ends it");
  }
  if (cmd == "normal" && w.size() == 2) {
    device.faults().Clear();
    // The result is ignored here, unlike in end-session, so normal also works on a device that
    // refuses that command.
    device.model().EndNextSession(false);
    // By now the other faults are already off, so a refusal here means only that the device could
    // not be brought up.
    if (device.reach() != SimDevice::Reach::kUp && !device.Up()) return Refused("cannot listen again");
    return Done("normal");
  }
  // A known command gets here only with a wrong number of words, so "stall" without a time is
  // answered with its usage line.
  if (cmd == "down" || cmd == "up" || cmd == "reboot" || cmd == "stall" || cmd == "slow" || cmd == "http" ||
      cmd == "end-session" || cmd == "normal") {
    return Refused("usage: " + cmd + " <dev>" +
                   (cmd == "reboot"                   ? " [<ms>]"
                    : cmd == "http"                   ? " <code>"
                    : cmd == "stall" || cmd == "slow" ? " <ms>"
                                                      : ""));
  }
  return std::nullopt;
}

}  // namespace tarn::sim
