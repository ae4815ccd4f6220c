/*
 * Turns one typed line into an action on a simulated device and a text reply. Execute splits the
 * line into words, answers the commands that need no device, resolves the second word with
 * FindDevice and then tries the remaining commands in a fixed order. The fault, camera setup,
 * recorded events and PTZ modules each get a turn and return an empty optional to pass the line
 * on. The first match wins, and a line that nobody takes is echoed back as not understood.
 */
#include "sim/sim_console.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "sim/camera_setup_console.h"
#include "sim/console_reply.h"
#include "sim/fault_console.h"
#include "sim/ptz_console.h"
#include "sim/recorded_events_console.h"
#include "transport/request_trace.h"

namespace tarn::sim {
namespace {

// Splits on runs of white space, with no quoting, so a single argument can never contain a space.
// A blank line gives an empty vector.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

using console::Done;
using console::Number;
using console::Refused;

}  // namespace

// Position in the vector fixes the number a device is addressed by. The pointers are used without
// a null check, so each must be non-null and stay valid as long as commands are executed.
SimConsole::SimConsole(std::vector<SimDevice*> devices) : devices_(std::move(devices)) {}

std::string SimConsole::Help() {
  return "Commands (<dev> is a device number from 1, or a family name for the first\n"
         "device of that family):\n"
         "  list                                  where each device listens\n"
         "  state <dev>                           identity and state of a device\n"
         "  alarm <dev> raise <src> <msg> [<ind>] raise an alarm (indication 1 by default)\n"
         "  alarm <dev> clear                     clear the alarm\n"
         "  rec <dev> <ch> on|off                 recording of a channel (0: every channel)\n"
         "  cam <dev> <ch> connect [<model>]      Cobalt: connect a camera (model as the\n"
         "                                        recorder reports it, e.g. CM-10x)\n"
         "  cam <dev> <ch> disconnect|remove      Cobalt: camera unreachable, or no camera\n"
         "  logout <dev>                          end every session from the device's side\n"
         "  expire <dev>                          drop every session as if idle too long\n"
         "  login <dev> key|uid                   first login answer: login key or UID\n"
         "  loginerr <dev> <code> [start|ulogin]  answer logins with QT84_ERR=<code>\n"
         "  loginerr <dev> none                   stop doing so\n"
         "  log <dev> [<n>]                       the last n requests the device received\n"
         "                                        (20 by default; passwords shown as ***)\n"
         "  help                                  this text\n"
         "alarm, rec, logout, expire, login and loginerr are for recorders.\n" +
         CameraSetupHelp() + RecordedEventsHelp() + PtzHelp() + FaultHelp() +
         "  quit                                  stop the devices and exit\n";
}

// The number is only printed; the caller passes index + 1 so that it matches what FindDevice
// accepts.
std::string SimConsole::Listing(int number, const SimDevice& device) {
  const DeviceIdentity& id = device.model().identity();
  const ConnectionParams c = device.connection();
  std::ostringstream out;
  out << "device " << number << ": " << FamilyName(id.family) << " " << id.written_model << ", " << id.channel_count
      << (id.channel_count == 1 ? " channel" : " channels") << ", listening on " << device.address() << ":"
      << device.port() << "\n"
      << "  DeviceType=" << c.device_type << " HttpURL=" << c.http_url << " HttpPort=" << c.http_port
      << " UserName=" << c.user_name << " Password=" << c.password << "\n";
  return out.str();
}

// An empty count means the word was not a number; it gets the same refusal as zero or a negative
// one.
SimConsole::Reply SimConsole::RequestLogText(const SimDevice& device, std::optional<int> count) {
  if (!count || *count < 1) return Refused("log <dev> [<n>]: n is a number from 1");
  const std::vector<ReceivedRequest> log = device.RequestLog();
  if (log.empty()) return Done("no requests");
  // Capping at the log size keeps the start index below from wrapping around. With 50 requests and
  // a count of 20, entries 30 to 49 are shown; with 5 requests, all of them from 0.
  const std::size_t shown = std::min(log.size(), static_cast<std::size_t>(*count));
  std::string text;
  for (std::size_t i = log.size() - shown; i < log.size(); ++i) {
    // The target goes through RedactTarget because the help text promises that passwords appear as
    // ***.
    text += log[i].method + " " + RedactTarget(log[i].target) + "\n";
  }
  return {text, true, false};
}

// A word that parses as a number is never tried as a family name. With three devices, "3" gives
// devices_[2], while "0" and "4" give null.
SimDevice* SimConsole::FindDevice(const std::string& name) const {
  if (std::optional<int> n = Number(name)) {
    if (*n >= 1 && *n <= static_cast<int>(devices_.size())) return devices_[*n - 1];
    return nullptr;
  }
  std::optional<Family> family = ParseFamily(name);
  if (!family) return nullptr;
  // List order decides, so a second device of the same family can be reached only by its number.
  for (SimDevice* device : devices_) {
    if (device->model().identity().family == *family) return device;
  }
  return nullptr;
}

// Most branches test the word count along with the command, which makes the later w[n] accesses
// valid. A known command with the wrong number of words therefore usually falls through to the
// last reply instead of getting its own message.
SimConsole::Reply SimConsole::Execute(std::string_view line) {
  const std::vector<std::string> w = Words(line);
  if (w.empty()) return {};
  const std::string& cmd = w[0];
  if (cmd == "help") return Done(Help());
  // The last flag is set in this reply alone among those written out here; it marks the request to
  // quit.
  if (cmd == "quit" || cmd == "exit") return {"", true, true};
  if (cmd == "list") {
    std::string text;
    for (std::size_t i = 0; i < devices_.size(); ++i) text += Listing(int(i) + 1, *devices_[i]);
    return {text, true, false};
  }
  if (w.size() < 2) return Refused("missing device; try \"help\"");
  SimDevice* device = FindDevice(w[1]);
  if (device == nullptr) return Refused("no device " + w[1]);
  // Runs before the recorder check below, so a fault command is offered for cameras and encoders
  // too. It takes the whole device, where the other modules get only its model.
  if (std::optional<Reply> reply = ExecuteFaultCommand(*device, w)) return *reply;
  DeviceModel& model = device->model();
  const bool cobalt = model.identity().family == Family::kCobalt;
  const bool recorder = IsRecorder(model.identity().family);
  // Cameras and encoders have no login exchange, no recording and no alarm
  // state that the library reads.
  if (!recorder &&
      (cmd == "alarm" || cmd == "rec" || cmd == "login" || cmd == "loginerr" || cmd == "logout" || cmd == "expire")) {
    return Refused(cmd + " is for recorders only");
  }

  if (cmd == "state" && w.size() == 2) {
    return {model.Describe() + "  behaviour: " + DescribeFaults(*device) + "\n", true, false};
  }
  // Without a third word the count is 20. A third word that is not a number arrives as an empty
  // optional and is refused there.
  if (cmd == "log" && w.size() <= 3) return RequestLogText(*device, w.size() == 3 ? Number(w[2]) : 20);
  if (std::optional<Reply> reply = ExecuteCameraSetupCommand(model, w)) return *reply;
  if (std::optional<Reply> reply = ExecuteRecordedEventsCommand(model, w)) return *reply;
  if (std::optional<Reply> reply = ExecutePtzCommand(model, w)) return *reply;
  if (cmd == "alarm" && w.size() == 3 && w[2] == "clear") {
    model.ClearAlarm();
    return Done("alarm cleared");
  }
  if (cmd == "alarm" && (w.size() == 5 || w.size() == 6) && w[2] == "raise") {
    const std::optional<int> src = Number(w[3]);
    const std::optional<int> msg = Number(w[4]);
    // An omitted indication becomes 1, but one that is present and not a number stays empty and is
    // refused below, not replaced by the default.
    const std::optional<int> ind = w.size() == 6 ? Number(w[5]) : std::optional<int>(1);
    if (!src || !msg || !ind) return Refused("alarm raise needs numbers");
    model.RaiseAlarm(*src, *msg, *ind);
    return Done("alarm raised");
  }
  if (cmd == "rec" && w.size() == 4 && (w[3] == "on" || w[3] == "off")) {
    const std::optional<int> ch = Number(w[2]);
    // The short circuit keeps SetRecording from being called without a number. Channel 0 is passed
    // on as it is, since the help text gives it the meaning of every channel.
    if (!ch || !model.SetRecording(*ch, w[3] == "on")) return Refused("no channel " + w[2]);
    return Done("recording " + w[3]);
  }
  // At least four words are required here because w[3] selects the action below.
  if (cmd == "cam" && w.size() >= 4) {
    if (!cobalt) return Refused("cameras are switched on Cobalt recorders only");
    const std::optional<int> ch = Number(w[2]);
    if (!ch) return Refused("no channel " + w[2]);
    bool done = false;
    if (w[3] == "connect" && w.size() <= 5) {
      // An omitted model name is passed as an empty string.
      done = model.ConnectCamera(*ch, w.size() == 5 ? w[4] : std::string());
    } else if (w[3] == "disconnect" && w.size() == 4) {
      done = model.DisconnectCamera(*ch);
    } else if (w[3] == "remove" && w.size() == 4) {
      done = model.RemoveCamera(*ch);
    } else {
      // Also reached by a known action with too many words, such as "cam 1 2 remove x".
      return Refused("cam <dev> <ch> connect [<model>] | disconnect | remove");
    }
    // A false result from the model, whichever action was asked for, ends in the same refusal
    // naming the action and channel.
    return done ? Done("camera " + w[3]) : Refused("cannot " + w[3] + " channel " + w[2]);
  }
  if (cmd == "logout" && w.size() == 2) {
    model.ForceLogoutAll();
    return Done("every session forced out");
  }
  if (cmd == "expire" && w.size() == 2) {
    model.ExpireSessions();
    return Done("every session dropped");
  }
  if (cmd == "login" && w.size() == 3 && (w[2] == "key" || w[2] == "uid")) {
    model.SetLoginMode(w[2] == "key" ? LoginMode::kLoginKey : LoginMode::kDirectUid);
    return Done("login answers with a " + std::string(w[2] == "key" ? "login key" : "UID"));
  }
  // Must come before the general form below: "none" is itself four letters and would otherwise be
  // handed over as an error code.
  if (cmd == "loginerr" && w.size() == 3 && w[2] == "none") {
    model.SetForcedLoginError({});
    return Done("login errors off");
  }
  if (cmd == "loginerr" && (w.size() == 3 || w.size() == 4)) {
    // Without a fourth word the error applies to the ulogin step.
    LoginStep step = LoginStep::kUlogin;
    if (w.size() == 4) {
      if (w[3] != "start" && w[3] != "ulogin") return Refused("step is start or ulogin");
      step = w[3] == "start" ? LoginStep::kStart : LoginStep::kUlogin;
    }
    // The form of the code is checked by the model, whose false result becomes this refusal.
    if (!model.SetForcedLoginError(w[2], step)) return Refused("a code is 1 to 8 letters or digits");
    return Done("login answers carry QT84_ERR=" + w[2]);
  }
  // Only printable characters of the line are echoed.
  std::string shown;
  for (char c : line) shown += (c >= ' ' && c < 0x7f) ? c : '?';
  return Refused("not understood: " + shown + " (try \"help\")");
}

}  // namespace tarn::sim
