/*
 * Answers page requests from, and applies outside changes to, the state of one simulated device.
 * The constructor resolves the identity, which then stays fixed, and fills in the starting state
 * for the family. Handle checks credentials, method, route and session in that order before a page
 * renders from the shared state. The state changers check their arguments first and then write
 * under the same mutex, so a page sees a change whole or not at all. The mutex is not recursive:
 * code that holds it must not call a public method that locks.
 */
#include "sim/device_model.h"

#include <iterator>

#include "sim/basic_auth.h"
#include "sim/camera_setup_model.h"
#include "sim/page_context.h"
#include "sim/page_routes.h"
#include "sim/pages.h"
#include "sim/ptz_model.h"
#include "sim/recorded_events_model.h"

namespace tarn::sim {
namespace {

// Cameras a Cobalt recorder starts with on its first channels; the rest of
// its channels have none.
constexpr const char* kStartCameras[] = {"CM-10x", "CM-104", "EN-202", "CM-109*"};
constexpr int kStartCameraCount = sizeof(kStartCameras) / sizeof(kStartCameras[0]);

// Presets a camera starts with.
constexpr const char* kStartPresetNames[] = {"Entrance", "Hall", "Yard"};

// Index of UTC in the cameras' and encoders' time-zone table.
constexpr int kCameraUtcZoneIndex = 25;
// Recorders start with this many recorded events.
constexpr int kSeededEvents = 40;

// Pads to two digits: channel 3 gives "Camera 03", channel 12 "Camera 12".
std::string DefaultTitle(int channel) {
  return std::string("Camera ") + (channel < 10 ? "0" : "") + std::to_string(channel);
}

// Accepts printable ASCII without the characters that would break a quoted value or the HTML
// around it. Bytes from 0x80 up fail whether char is signed (they are below ' ') or unsigned (they
// are above 0x7e). An empty text passes, so callers that need one must check for it.
bool IsPageText(const std::string& text, std::size_t longest) {
  if (text.size() > longest) return false;
  for (char c : text) {
    if (c < ' ' || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '&') return false;
  }
  return true;
}

// A camera model as a recorder writes it: letters, digits, '-', '*', and not
// the "--" that means no camera.
bool IsModelText(const std::string& text) {
  // Only a leading "--" is refused; an empty text passes, which ConnectCamera takes as a request
  // for the default or present model.
  if (text.size() > 16 || text.rfind("--", 0) == 0) return false;
  for (char c : text) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '*';
    if (!ok) return false;
  }
  return true;
}

// An empty code passes on purpose: SetForcedLoginError uses it to switch the forced error off.
bool IsErrorCode(const std::string& code) {
  if (code.size() > 8) return false;
  for (char c : code) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace

// ResolveIdentity may throw, and it runs before any state is set up. No lock is needed here, since
// no other thread can have the object yet.
DeviceModel::DeviceModel(const DeviceConfig& config) : id_(ResolveIdentity(config)) {
  state_.login.mode = config.login_mode;
  // The lists are one longer than the channel count so that a channel number is the index: 4
  // channels give 5 entries, with entry 0 unused.
  state_.recording.assign(id_.channel_count + 1, false);
  state_.cameras.assign(id_.channel_count + 1, CameraSlot{});
  state_.ptz.channels.assign(id_.channel_count + 1, PtzChannel{});
  state_.ptz.forwarded_ports.assign(id_.channel_count + 1, 0);
  if (IsRecorder(id_.family)) {
    SeedLogs(state_.logs);
    state_.recorded.events = SeedEvents(id_.family, id_.channel_count, kSeededEvents, 1);
    state_.recorded.next_id = kSeededEvents + 1;
  }
  // Replaces the default index, which is UTC in the recorders' table only.
  if (!IsRecorder(id_.family)) state_.settings.time_zone_index = kCameraUtcZoneIndex;
  if (id_.family == Family::kCamera)
    state_.settings.preset_names.assign(std::begin(kStartPresetNames), std::end(kStartPresetNames));
  if (id_.family == Family::kCobalt) {
    // Both bounds matter: a device with fewer channels than start cameras must not be written past
    // its list, and channels beyond the start cameras stay empty.
    for (int ch = 1; ch <= id_.channel_count && ch <= kStartCameraCount; ++ch) {
      state_.cameras[ch] = CameraSlot{true, true, kStartCameras[ch - 1], DefaultTitle(ch)};
    }
  }
}

// Credentials come first, so a request without them gets 401 even for a path that does not exist.
// These first checks read only the request and the fixed identity and need no lock.
PageAnswer DeviceModel::Handle(const ReceivedRequest& request) {
  if (!BasicAuthorizationMatches(request.Header("Authorization"), id_.user, id_.password)) {
    PageAnswer answer = StatusAnswer(401, "Unauthorized");
    answer.headers.emplace_back("WWW-Authenticate", "Basic realm=\"device\"");
    return answer;
  }
  if (request.method != "GET") return StatusAnswer(405, "Method Not Allowed");
  const PageRoute* route = FindRoute(request.path, id_.family);
  if (route == nullptr) return NotFoundAnswer();

  // Held until the page is rendered, because the context refers to the state and the sessions
  // directly rather than to copies.
  std::lock_guard<std::mutex> lock(mu_);
  PageContext ctx{request, id_, state_, sessions_, {}};
  if (route->uid != UidCheck::kNone) {
    ctx.uid = ctx.Param("UID");
    switch (sessions_.Touch(ctx.uid)) {
      case SessionTable::Lookup::kValid:
        // The mark works once and only a valid UID uses it up; an unknown UID leaves it set for a
        // later request. A route that ends the session is still rendered, so a logout gets its own
        // answer instead of the forced-logout page.
        if (state_.login.end_next_session) {
          state_.login.end_next_session = false;
          sessions_.ForceOut(ctx.uid);
          if (route->uid != UidCheck::kEndsSession) return ForcedLogoutPage();
        }
        break;
      case SessionTable::Lookup::kForcedOut:
        if (route->uid != UidCheck::kEndsSession) return ForcedLogoutPage();
        break;
      // Applies to routes that end a session too: with an unknown UID there is nothing to end.
      case SessionTable::Lookup::kUnknown:
        return LoginRequiredPage();
    }
  }
  return route->render(ctx);
}

// Replaces any earlier alarm; only the newest is kept in the state, while a recorder's event log
// gains an entry for each call.
void DeviceModel::RaiseAlarm(int source, int message, int indication) {
  std::lock_guard<std::mutex> lock(mu_);
  state_.alarm = AlarmState{source, message, indication};
  if (IsRecorder(id_.family)) LogAlarm(state_.logs, source);
}

// A recorder logs the reset even if no alarm was set.
void DeviceModel::ClearAlarm() {
  std::lock_guard<std::mutex> lock(mu_);
  state_.alarm = AlarmState{};
  if (IsRecorder(id_.family)) LogAlarmReset(state_.logs);
}

bool DeviceModel::SetRecording(int channel, bool on) {
  // Only recorders record; cameras and encoders have no recording pages.
  if (!IsRecorder(id_.family)) return false;
  if (channel != 0 && !IsChannel(channel)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  // Channel 0 switches all channels but leaves a single log entry with channel 0. An entry is
  // written even if the channel was already in the wanted state.
  for (int ch = 1; ch <= id_.channel_count; ++ch) {
    if (channel == 0 || ch == channel) state_.recording[ch] = on;
  }
  LogRecording(state_.logs, channel, on);
  return true;
}

// All checks come before the first write, so a refused call leaves the slot as it was.
bool DeviceModel::ConnectCamera(int channel, const std::string& model, const std::string& title) {
  if (id_.family != Family::kCobalt || !IsChannel(channel)) return false;
  // A title may not carry a line end or the '=' of a page key.
  if (!IsModelText(model) || !IsPageText(title, 64) || title.find('=') != std::string::npos) return false;
  std::lock_guard<std::mutex> lock(mu_);
  CameraSlot& cam = state_.cameras[channel];
  // A given model wins. Otherwise an empty channel gets a start camera, counted round: channel 6
  // takes index 5 % 4 = 1, "CM-104". A camera already there keeps its model, so connecting again
  // after DisconnectCamera restores it. The title follows the same rule.
  if (!model.empty()) {
    cam.model = model;
  } else if (!cam.present) {
    cam.model = kStartCameras[(channel - 1) % kStartCameraCount];
  }
  if (!title.empty()) {
    cam.title = title;
  } else if (!cam.present) {
    cam.title = DefaultTitle(channel);
  }
  cam.present = true;
  cam.connected = true;
  return true;
}

// Model and title stay in the slot; a channel without a camera gives false.
bool DeviceModel::DisconnectCamera(int channel) {
  if (id_.family != Family::kCobalt || !IsChannel(channel)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  CameraSlot& cam = state_.cameras[channel];
  if (!cam.present) return false;
  cam.connected = false;
  return true;
}

// Clears model and title too, so a later ConnectCamera starts from the defaults. Removing from an
// empty channel also returns true.
bool DeviceModel::RemoveCamera(int channel) {
  if (id_.family != Family::kCobalt || !IsChannel(channel)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  state_.cameras[channel] = CameraSlot{};
  return true;
}

// Replaces the whole list, and only after every name has passed. An empty name is refused, but an
// empty list is accepted and leaves no presets.
bool DeviceModel::SetPresetNames(const std::vector<std::string>& names) {
  if (id_.family != Family::kCamera) return false;
  for (const std::string& name : names) {
    if (name.empty() || !IsPageText(name, 32)) return false;
  }
  std::lock_guard<std::mutex> lock(mu_);
  state_.settings.preset_names = names;
  return true;
}

// The UIDs stay known as forced out, so Handle can answer them with the forced-logout page;
// ExpireSessions drops them, which leads to the login page instead.
void DeviceModel::ForceLogoutAll() {
  std::lock_guard<std::mutex> lock(mu_);
  sessions_.ForceLogoutAll();
}

void DeviceModel::ExpireSessions() {
  std::lock_guard<std::mutex> lock(mu_);
  sessions_.ExpireAll();
}

// Only sets or clears the mark; the session ends in Handle when the next valid UID arrives.
bool DeviceModel::EndNextSession(bool on) {
  if (!IsRecorder(id_.family)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  state_.login.end_next_session = on;
  return true;
}

void DeviceModel::SetLoginMode(LoginMode mode) {
  std::lock_guard<std::mutex> lock(mu_);
  state_.login.mode = mode;
}

bool DeviceModel::SetForcedLoginError(const std::string& code, LoginStep step) {
  if (!IsErrorCode(code)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  state_.login.forced_error = code;
  state_.login.forced_error_step = step;
  return true;
}

// The callback runs with the mutex held, so it must not call locking methods of this model, which
// would deadlock, and must not keep the reference after it returns.
bool DeviceModel::ChangePtz(int channel, const std::function<void(PtzChannel&)>& change) {
  if (!IsChannel(channel)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  change(state_.ptz.channels[channel]);
  return true;
}

bool DeviceModel::SetPortForwarding(bool on) {
  if (id_.family != Family::kCobalt) return false;
  std::lock_guard<std::mutex> lock(mu_);
  state_.ptz.port_forwarding = on;
  return true;
}

void DeviceModel::SetForwardedPort(int channel, int port) {
  if (!IsChannel(channel)) return;
  std::lock_guard<std::mutex> lock(mu_);
  state_.ptz.forwarded_ports[channel] = port;
}

// Stands for the camera behind a forwarded port and takes the device's own credentials. Unlike in
// Handle, a method other than GET gets 404, not 405.
PageAnswer DeviceModel::HandleForwarded(int channel, const ReceivedRequest& request) {
  if (!BasicAuthorizationMatches(request.Header("Authorization"), id_.user, id_.password)) {
    PageAnswer answer = StatusAnswer(401, "Unauthorized");
    answer.headers.emplace_back("WWW-Authenticate", "Basic realm=\"camera\"");
    return answer;
  }
  if (request.method != "GET" || request.path != "/cgi-bin/camposiset" || !IsChannel(channel)) {
    return NotFoundAnswer();
  }
  std::lock_guard<std::mutex> lock(mu_);
  // A camera reached through a switched-off forwarding is out of reach.
  if (!state_.ptz.port_forwarding) return StatusAnswer(503, "Service Unavailable");
  return PresetPositionOf(request, state_.ptz.channels[channel]);
}

// Copies the whole state under the lock, so the caller's copy is consistent and does not follow
// later changes.
DeviceState DeviceModel::State() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_;
}

std::size_t DeviceModel::ValidSessionCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return sessions_.valid_count();
}

// Reads the session counts from the table directly, because calling ValidSessionCount here would
// lock the mutex a second time.
std::string DeviceModel::Describe() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::string text = std::string(FamilyName(id_.family)) + " " + id_.written_model + " (model " +
                     std::to_string(id_.model_id) + ", " + std::to_string(id_.channel_count) +
                     (id_.channel_count == 1 ? " channel" : " channels") + ")\n";
  const AlarmState& alarm = state_.alarm;
  text += "  alarm: source " + std::to_string(alarm.source) + ", message " + std::to_string(alarm.message) +
          ", indication " + std::to_string(alarm.indication) + "\n";
  if (IsRecorder(id_.family)) {
    std::string channels;
    for (int ch = 1; ch <= id_.channel_count; ++ch) {
      if (state_.recording[ch]) channels += " " + std::to_string(ch);
    }
    text += "  recording:" + (channels.empty() ? std::string(" none") : channels) + "\n";
  }
  if (id_.family == Family::kCobalt) {
    std::string cameras;
    for (int ch = 1; ch <= id_.channel_count; ++ch) {
      const CameraSlot& cam = state_.cameras[ch];
      if (!cam.present) continue;
      cameras += "    " + std::to_string(ch) + ": " + cam.model + " \"" + cam.title + "\" " +
                 (cam.connected ? "connected" : "not connected") + "\n";
    }
    text += "  cameras (other channels have none):\n" + (cameras.empty() ? std::string("    none\n") : cameras);
  }
  text += DescribeCameraSetup(state_, id_.family);
  text += DescribePtz(state_.ptz, id_.family);
  if (IsRecorder(id_.family)) {
    const LoginBehaviour& login = state_.login;
    text += std::string("  login: ") + (login.mode == LoginMode::kLoginKey ? "login key" : "direct UID");
    if (!login.forced_error.empty()) {
      text += ", QT84_ERR=" + login.forced_error + " in the " +
              (login.forced_error_step == LoginStep::kStart ? "start" : "ulogin") + " answer";
    }
    text += "\n  sessions: " + std::to_string(sessions_.valid_count()) + " open, " +
            std::to_string(sessions_.forced_count()) + " forced out" +
            (login.end_next_session ? "; the next request of a session ends it" : "") + "\n";
    text += DescribeRecordedEvents(state_.recorded);
  }
  return text;
}

}  // namespace tarn::sim
