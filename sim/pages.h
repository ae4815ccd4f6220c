// The pages of the simulated devices, one function per CGI path. Each runs
// under the device model's lock with the route's UID check already done.
// A new page is one function here and one row in the route table
// (page_routes.cpp).
#ifndef TARN_SIM_PAGES_H_
#define TARN_SIM_PAGES_H_

#include <optional>

#include "sim/page_answer.h"
#include "sim/page_context.h"

namespace tarn::sim {

// Device information (info_pages.cpp).
PageAnswer RecorderInfoPage(PageContext& ctx);  // /cgi-bin/getinfo.cgi
PageAnswer CameraInfoPage(PageContext& ctx);    // /cgi-bin/getinfo

// Settings (settings_pages.cpp).
PageAnswer ExtendedInfoPage(PageContext& ctx);  // /cgi-bin/as_getinfo.cgi (recorders)
PageAnswer SettingsPage(PageContext& ctx);      // /cgi-bin/setdata (cameras, encoders)

// Login exchange (login_pages.cpp).
PageAnswer LoginStartPage(PageContext& ctx);  // /cgi-bin/start.cgi
PageAnswer UserLoginPage(PageContext& ctx);   // /cgi-bin/ulogin.cgi
PageAnswer SetTimeoutPage(PageContext& ctx);  // /cgi-bin/settimeout.cgi
PageAnswer LogoutPage(PageContext& ctx);      // /cgi-bin/logout.cgi
// What a recorder answers a request whose UID it does not know.
PageAnswer LoginRequiredPage();
// What it answers a request of a session that it has ended itself.
PageAnswer ForcedLogoutPage();

// Status (status_pages.cpp).
PageAnswer StatusPage(PageContext& ctx);  // /cgi-bin/status.cgi

// Cameras behind a Cobalt recorder (channel_pages.cpp).
PageAnswer HeaderInfoPage(PageContext& ctx);   // /cgi-bin/hdrinfo.cgi
PageAnswer NetworkInfoPage(PageContext& ctx);  // /cgi-bin/netinfo.cgi
// The address of the camera of a channel, empty for none.
std::string CameraAddress(const DeviceState& state, int channel);

// Logs (log_pages.cpp).
PageAnswer LogListPage(PageContext& ctx);  // /cgi-bin/loglist.cgi

// Alarm and recording (control_pages.cpp).
PageAnswer AlarmPage(PageContext& ctx);       // /cgi-bin/alarm.cgi
PageAnswer AlarmResetPage(PageContext& ctx);  // /cgi-bin/alarm_reset
PageAnswer RecordPage(PageContext& ctx);      // /cgi-bin/rec.cgi

// Absolute position and auxiliary outputs (camera_setup_pages.cpp).
PageAnswer AbsoluteControlPage(PageContext& ctx);  // /cgi-bin/absctrl
PageAnswer AbsoluteGetPage(PageContext& ctx);      // /cgi-bin/absget
PageAnswer AuxControlPage(PageContext& ctx);       // /cgi-bin/pioctrl
// Camera movement commands (camera_setup_pages.cpp answers the centering
// ones; other movement commands may be added to the same pages).
PageAnswer CameraControlPage(PageContext& ctx);   // /cgi-bin/camctrl
PageAnswer RecorderCameraPage(PageContext& ctx);  // /cgi-bin/camctl.cgi
PageAnswer MulticastPage(PageContext& ctx);       // /cgi-bin/set_mpeg, set_h264, set_mpeg_2, set_h264_2
PageAnswer CameraClockPage(PageContext& ctx);     // /cgi-bin/set_basic
PageAnswer SelectUserPage(PageContext& ctx);      // /cgi-bin/select_user
PageAnswer LedPage(PageContext& ctx);             // /cgi-bin/ledctrl
// Continuous control, presets and automatic modes (ptz_pages.cpp).
PageAnswer DirectControlPage(PageContext& ctx);          // /cgi-bin/directctrl (cameras, encoders)
PageAnswer RecorderDirectControlPage(PageContext& ctx);  // /cgi-bin/directctrl.cgi (Cobalt, Flint)
PageAnswer PresetPositionPage(PageContext& ctx);         // /cgi-bin/camposiset (cameras, encoders)
PageAnswer BackFocusPage(PageContext& ctx);              // /cgi-bin/back_focus (cameras)
PageAnswer ImageAdjustPage(PageContext& ctx);            // /cgi-bin/image_adjust (cameras)
PageAnswer PresetCommandPage(PageContext& ctx);          // /cgi-bin/psdctl.cgi (Brisk)
PageAnswer PortForwardingPage(PageContext& ctx);         // /cgi-bin/nwportforward.cgi (Cobalt)
// The presetset= or presetdel= request of camposiset on the channel's state;
// also what a Cobalt recorder's forwarded camera port answers.
PageAnswer PresetPositionOf(const ReceivedRequest& request, PtzChannel& channel);
// The commands of /cgi-bin/camctrl (times, bright, atmode, af, preset) and of
// /cgi-bin/camctl.cgi (zoom, focus, iris, automatic modes, presets; pan and
// tilt on Brisk) that continuous control and camera operations send; nothing
// for the other commands of those pages.
std::optional<PageAnswer> CameraPtzCommand(PageContext& ctx);
std::optional<PageAnswer> RecorderPtzCommand(PageContext& ctx);
// The output state the camera information page writes after "sAUX=".
std::string AuxInfoText(const CameraSetupState& setup, Family family);

// Recorded-event searches (search_pages.cpp).
PageAnswer SearchPage(PageContext& ctx);  // /cgi-bin/search.cgi
PageAnswer ListPage(PageContext& ctx);    // /cgi-bin/list.cgi

}  // namespace tarn::sim

#endif  // TARN_SIM_PAGES_H_
