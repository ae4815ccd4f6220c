// A simulated device of one family: its identity, its state and the pages it
// answers with. Thread-safe: pages are rendered on the HTTP server's threads
// and the state changers may be called from any thread.
#ifndef TARN_SIM_DEVICE_MODEL_H_
#define TARN_SIM_DEVICE_MODEL_H_

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/device_config.h"
#include "sim/device_state.h"
#include "sim/http_server.h"
#include "sim/page_answer.h"
#include "sim/session_table.h"

namespace tarn::sim {

class DeviceModel {
 public:
  // Throws std::invalid_argument when the configuration does not describe a
  // device of its family (see ResolveIdentity).
  explicit DeviceModel(const DeviceConfig& config);
  DeviceModel(const DeviceModel&) = delete;
  DeviceModel& operator=(const DeviceModel&) = delete;

  // Fixed for the device's life; safe to read without a lock.
  const DeviceIdentity& identity() const { return id_; }

  // The answer to one request. Requests without the device's credentials in
  // a Basic Authorization header get 401 with a Basic challenge; paths the
  // family lacks get 404; recorder requests that need a session and carry an
  // unknown or expired UID get the login-start page.
  PageAnswer Handle(const ReceivedRequest& request);

  // State changers. Channels count from 1; those taking a channel return
  // false (and change nothing) for a channel the device lacks.
  void RaiseAlarm(int source, int message, int indication = 1);
  void ClearAlarm();
  bool SetRecording(int channel, bool on);  // channel 0: every channel
  // Cameras of a Cobalt recorder (false on other families). Connect puts a
  // camera on the channel if it has none (model and title by default when
  // empty) and connects it; Disconnect keeps it configured but unreachable,
  // Remove leaves the channel without a camera. A model is a channel-table
  // text of at most 16 characters, a title at most 64 printable characters.
  bool ConnectCamera(int channel, const std::string& model = {}, const std::string& title = {});
  bool DisconnectCamera(int channel);
  bool RemoveCamera(int channel);
  // The camera's preset names in preset order (cameras only; false and no
  // change for another family or a name that is empty, longer than 32
  // characters or not printable, or holds '"').
  bool SetPresetNames(const std::vector<std::string>& names);
  // Ends every open session from the device's side: its status page then
  // reads "FORCED LOGOUT".
  void ForceLogoutAll();
  // Drops every session and login key, as if all had been idle too long.
  void ExpireSessions();
  // Recorders (false on cameras and encoders): the next request that comes
  // with the UID of an open session ends that session as ForceLogoutAll
  // would. on false takes the mark back if no request has used it.
  bool EndNextSession(bool on = true);
  void SetLoginMode(LoginMode mode);
  // Makes the given login answer carry QT84_ERR=<code> (1 to 8 letters or
  // digits); an empty code stops it. False for a code it cannot carry.
  bool SetForcedLoginError(const std::string& code, LoginStep step = LoginStep::kUlogin);

  // Cameras and encoders (false on recorders): the absolute position, and
  // the text the information page writes after "sAUX=" (at most 32
  // printable characters; empty: the state of the output).
  bool SetCameraPosition(const CameraPositionState& position);
  bool SetAuxText(const std::string& text);
  // The device clock (nothing: the computer's local time), the time-zone
  // index (0 to 99), the summer-time mode (recorders 0 to 2, else 0 or 1)
  // and, on recorders, summer-time period 1 to 10 with start and end as ten
  // digits YYMMDDhhmm or empty. Cameras: LED mode 0 to 13 and the selected
  // user (at most 64 printable characters). Cameras and encoders: automatic
  // multicast (0 or 1) of a video-settings page the device has.
  void SetClock(const std::optional<SimClock>& clock);
  bool SetTimeZoneIndex(int index);
  bool SetSummerTime(int mode);
  bool SetSummerPeriod(int period, const std::string& on, const std::string& off);
  bool SetLedMode(int mode);
  bool SetSelectedUser(const std::string& name);
  bool SetMulticast(const std::string& page, int on);

  // Recorders (false on cameras and encoders): adds an event (a kind of the
  // family's search request, a channel of the device, a motion area within
  // the 16 x 16 grid), adds `count` generated ones, drops every event, and
  // sets how many status requests a new search is reported running for and
  // how many result pages answer with the count not ready yet.
  bool AddEvent(RecordedEvent event);
  bool AddGeneratedEvents(int count);
  bool ClearEvents();
  bool SetSearchPace(int status_polls, int not_ready_pages);
  // Pan, tilt, zoom and focus: change runs on the channel's state under the
  // model's lock (false for a channel the device lacks). Port forwarding of
  // a Cobalt recorder (false on other families), and the answer of the
  // camera behind a channel's forwarded port.
  bool ChangePtz(int channel, const std::function<void(PtzChannel&)>& change);
  bool SetPortForwarding(bool on);
  void SetForwardedPort(int channel, int port);
  PageAnswer HandleForwarded(int channel, const ReceivedRequest& request);

  DeviceState State() const;
  std::size_t ValidSessionCount() const;
  // A few readable lines on the identity and the state.
  std::string Describe() const;

 private:
  bool IsChannel(int channel) const { return channel >= 1 && channel <= id_.channel_count; }

  const DeviceIdentity id_;
  mutable std::mutex mu_;
  DeviceState state_;      // guarded by mu_
  SessionTable sessions_;  // guarded by mu_
};

}  // namespace tarn::sim

#endif  // TARN_SIM_DEVICE_MODEL_H_
