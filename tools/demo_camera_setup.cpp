/*
 * Takes a camera and a recorder through positioning, centering, settings, time zone and
 * auxiliary-output calls, and compares the outcome with what the simulated devices recorded. A
 * step usually marks the request log, makes its call, prints the requests that arrived since the
 * mark, and then checks the device model or the returned value. The simulators are changed
 * directly only for the time zone steps, which need a known zone, period and clock. The steps
 * share the two devices, so what one leaves behind is there for the next.
 */
#include "tools/demo_camera_setup.h"

#include <cstring>
#include <optional>
#include <string>

#include "kivara/kivara_values.h"

namespace tarn::tool {
namespace {

std::string PositionText(const KivaraCamPosInfo& p) {
  return "pan " + std::to_string(p.lPan) + ", tilt " + std::to_string(p.lTilt) + ", zoom " + std::to_string(p.lZoom) +
         ", focus " + std::to_string(p.lFocus);
}

// Sends a position past the model's pan and zoom limits and reads it back: pan 3599 returns as
// 3500 and zoom 300 as 220, while tilt and focus come back unchanged. Pan 3600 is a different
// case: it is not limited but refused with 312, and the unchanged log size shows that no request
// left the library.
void Position(DemoScript& script, CKivara& camera, sim::SimDevice& sim) {
  script.Section("Absolute position (SetCamPosition, GetCamPosition)");
  std::size_t mark = LogMark(sim);
  script.Result(camera, "camera.SetCamPosition({1, pan 3599, tilt -120, zoom 300, focus 2000})",
                camera.SetCamPosition(KivaraCamPosInfo{1, 3599, -120, 300, 2000}));
  script.ShowRequests(sim, mark, {"/cgi-bin/absctrl"});
  script.Say("This model turns at most to pan 3500 and zooms at most to 220; the library applies its limits.");
  KivaraCamPosInfo pos{1, 0, 0, 0, 0};
  script.Result(camera, "camera.GetCamPosition(&pos)", camera.GetCamPosition(&pos));
  script.Say("pos: " + PositionText(pos));
  script.Check(pos.lPan == 3500 && pos.lTilt == -120 && pos.lZoom == 220 && pos.lFocus == 2000,
               "the camera reports the limited position");
  mark = LogMark(sim);
  script.ExpectError(camera, "camera.SetCamPosition({1, pan 3600, ...})",
                     camera.SetCamPosition(KivaraCamPosInfo{1, 3600, 0, 10, 14}), 312);
  script.Check(LogMark(sim) == mark, "nothing was sent");
}

std::string LastMove(const sim::SimDevice& sim) { return sim.model().State().camera_setup.last_move; }

// Tries three forms of centering command: step counts, a point and a grid cell. The checks compare
// the whole text in which the model records its last move, so a change in that wording fails them
// even when the movement is right.
void Centering(DemoScript& script, CKivara& camera, sim::SimDevice& camera_sim, CKivara& recorder,
               sim::SimDevice& recorder_sim) {
  script.Section("Centering on a clicked point (CamCentering, CamCentering2)");
  script.Say("The point is rescaled to a 640 x 480 frame; this camera model then takes step counts.");
  std::size_t mark = LogMark(camera_sim);
  script.Result(camera, "camera.CamCentering({1, x 0, y 0, 1280 x 960})",
                camera.CamCentering(KivaraCamCenterInfo{1, 0, 0, 1280, 960}));
  script.ShowRequests(camera_sim, mark, {"/cgi-bin/camctrl"});
  script.Check(LastMove(camera_sim) == "steps -5,-4", "the camera took 5 steps left and 4 up");
  script.Say("A 16:9 picture on the 640 x 360 frame goes to the camera as a point:");
  mark = LogMark(camera_sim);
  // 1280,720 on a 1280 x 720 picture scales to 640,360, which is one past the last column and row
  // of a frame counted from 0, so it is held at 639,359.
  script.Result(camera, "camera.CamCentering2({1, x 1280, y 720, 1280 x 720})",
                camera.CamCentering2(KivaraCamCenterInfo{1, 1280, 720, 1280, 720}));
  script.ShowRequests(camera_sim, mark, {"/cgi-bin/camctrl"});
  script.Check(LastMove(camera_sim) == "point 639,359", "the far corner is the last point inside the frame");
  script.Say("A Cobalt recorder gets the grid cell of the point (0..32, 16 at the centre):");
  mark = LogMark(recorder_sim);
  // Y 240 is exactly half of 480 and gives the centre cell 16. X 321 is one pixel past the middle
  // and already falls in the neighbouring cell, 15.
  script.Result(recorder, "recorder.CamCentering({2, x 321, y 240, 640 x 480})",
                recorder.CamCentering(KivaraCamCenterInfo{2, 321, 240, 640, 480}));
  script.ShowRequests(recorder_sim, mark, {"/cgi-bin/camctl.cgi"});
  script.Check(LastMove(recorder_sim) == "grid 15,16 on channel 2", "cell X=15, Y=16 on channel 2");
  // Both logs are marked because one of the two refused calls goes to the recorder and the other
  // to the camera, and a single check covers them.
  mark = LogMark(recorder_sim);
  const std::size_t camera_mark = LogMark(camera_sim);
  script.ExpectError(recorder, "recorder.CamCentering({1, ...}) (channel 1's camera model cannot centre)",
                     recorder.CamCentering(KivaraCamCenterInfo{1, 0, 0, 640, 480}), 606);
  script.ExpectError(camera, "camera.CamCentering({1, x 0, y 0, 0 x 480})",
                     camera.CamCentering(KivaraCamCenterInfo{1, 0, 0, 0, 480}), 314);
  script.Check(LogMark(recorder_sim) == mark && LogMark(camera_sim) == camera_mark, "nothing was sent for either");
}

void AuxOutput(DemoScript& script, CKivara& camera, sim::SimDevice& sim) {
  script.Section("Auxiliary output (CamAuxControl, GetCamAuxStatus)");
  std::size_t mark = LogMark(sim);
  script.Result(camera, "camera.CamAuxControl({1, output 0, state 1 on})",
                camera.CamAuxControl(KivaraCamAuxInfo{1, 0, kivara::aux_control::kOn}));
  script.ShowRequests(sim, mark, {"/cgi-bin/pioctrl"});
  long status = -1;
  script.Result(camera, "camera.GetCamAuxStatus(1, 0, &status)", camera.GetCamAuxStatus(1, 0, &status));
  script.Check(status == kivara::aux_status::kOpen, "status 1: the output is open");
  script.Result(camera, "camera.CamAuxControl({1, output 0, state 0 off})",
                camera.CamAuxControl(KivaraCamAuxInfo{1, 0, kivara::aux_control::kOff}));
  // Reset so that the check rests on what this call writes and not on the value left by the first
  // query.
  status = -1;
  script.Result(camera, "camera.GetCamAuxStatus(1, 0, &status)", camera.GetCamAuxStatus(1, 0, &status));
  script.Check(status == kivara::aux_status::kClosed, "status 0: the output is closed");
  script.ExpectError(camera, "camera.GetCamAuxStatus(1, 1, &status)", camera.GetCamAuxStatus(1, 1, &status), 320);
}

void Settings(DemoScript& script, CKivara& camera, sim::SimDevice& sim) {
  script.Section(
      "Camera settings (SetCameraTime, SetMultiAutoStMode, CameraLEDControl, SetPersonalID, GetCamAspectRatio)");
  std::size_t mark = LogMark(sim);
  script.Say("The clock goes on a 12-hour clock; fields out of range carry over (month 13 is next January):");
  // Month 13 of 2025 carries into January of the next year, giving 2026/01/01. Hour 12 has to
  // survive the 12-hour clock as noon and not come back as 0.
  script.Result(camera, "camera.SetCameraTime(\"2025/13/01 12:30:05\", summer time 0)",
                camera.SetCameraTime("2025/13/01 12:30:05", kivara::summer_time::kOff));
  script.ShowRequests(sim, mark, {"/cgi-bin/set_basic"});
  // A named copy of the state is kept because clock below refers into it. The optional is tested
  // before its fields are read, so a camera without a set time fails the check.
  const sim::DeviceState state = sim.model().State();
  const std::optional<sim::SimClock>& clock = state.camera_setup.clock;
  script.Check(clock && clock->year == 2026 && clock->month == 1 && clock->day == 1 && clock->hour == 12,
               "the camera's clock reads 2026/01/01 12:30:05");
  script.ExpectError(camera, "camera.SetCameraTime(\"2005/12/31 23:59:59\", 0)",
                     camera.SetCameraTime("2005/12/31 23:59:59", kivara::summer_time::kOff), 652);
  mark = LogMark(sim);
  script.Result(
      camera, "camera.SetMultiAutoStMode(1, on, codec 3, stream 2)",
      camera.SetMultiAutoStMode(1, kivara::multicast::kOn, kivara::multicast::kH264, kivara::multicast::kStream2));
  script.Result(camera, "camera.CameraLEDControl(5)", camera.CameraLEDControl(5));
  script.Result(camera, "camera.SetPersonalID(\"night shift\")", camera.SetPersonalID("night shift"));
  script.ShowRequests(sim, mark, {"/cgi-bin/set_h264_2", "/cgi-bin/ledctrl", "/cgi-bin/select_user"});
  const sim::DeviceState after = sim.model().State();
  // count comes before at, since at throws on a missing key and && stops at the first false part.
  script.Check(after.camera_setup.multicast.count("set_h264_2") == 1 &&
                   after.camera_setup.multicast.at("set_h264_2") == 1 && after.camera_setup.led_mode == 5 &&
                   after.camera_setup.user == "night shift",
               "the camera took all three (the name arrives decoded)");
  long ratio = -1;
  script.Result(camera, "camera.GetCamAspectRatio(1, &ratio)", camera.GetCamAspectRatio(1, &ratio));
  script.Check(ratio == kivara::aspect_ratio::k4x3,
               "ratio 0: the picture is not 16:9 (known from login, nothing sent)");
}

// strnlen bounds the read to the array, so a time that fills its field without a terminator is not
// read past the end. An empty time is shown as a dash.
std::string PeriodText(const KivaraDstPeriod& p) {
  const std::string on(p.szOnTime, strnlen(p.szOnTime, sizeof p.szOnTime));
  const std::string off(p.szOffTime, strnlen(p.szOffTime, sizeof p.szOffTime));
  return (on.empty() ? "-" : on) + " to " + (off.empty() ? "-" : off);
}

// The recorder is asked twice with only its clock changed in between, which shows that the
// summer-time flag follows the clock and the period and not the mode alone.
void TimeZone(DemoScript& script, CKivara& camera, sim::SimDevice& camera_sim, CKivara& recorder,
              sim::SimDevice& recorder_sim) {
  script.Section("Time zone and summer time (GetDevTimeZone)");
  camera_sim.model().SetTimeZoneIndex(13);
  KivaraTimezoneInfo tz{};
  script.Result(camera, "camera.GetDevTimeZone(&tz) (the camera's zone index is 13)", camera.GetDevTimeZone(&tz));
  script.Check(tz.lTimeZone == -300, "lTimeZone -300 minutes");
  script.Say("The recorder follows its summer-time periods (mode 2) against its own clock:");
  sim::DeviceModel& r = recorder_sim.model();
  r.SetTimeZoneIndex(21);
  r.SetSummerTime(2);
  // Both recorder checks depend on this period: the July clock set next lies inside it, and the
  // December clock further down lies outside.
  r.SetSummerPeriod(1, "2503300100", "2510260100");
  r.SetClock(sim::SimClock{2025, 7, 1, 8, 15, 0});
  std::size_t mark = LogMark(recorder_sim);
  tz = KivaraTimezoneInfo{};
  script.Result(recorder, "recorder.GetDevTimeZone(&tz) (clock 2025/07/01 08:15)", recorder.GetDevTimeZone(&tz));
  script.ShowRequests(recorder_sim, mark, {"/cgi-bin/as_getinfo.cgi", "/cgi-bin/status.cgi"});
  script.Say("period 1: " + PeriodText(tz.DstPeriod[0]));
  script.Check(tz.lTimeZone == 330 && tz.lSummerTime == 1, "UTC+05:30, in summer time");
  r.SetClock(sim::SimClock{2025, 12, 1, 0, 0, 0});
  tz = KivaraTimezoneInfo{};
  script.Result(recorder, "recorder.GetDevTimeZone(&tz) (clock 2025/12/01 00:00)", recorder.GetDevTimeZone(&tz));
  script.Check(tz.lSummerTime == 0, "outside the period: no summer time");
  // Clears the recorder's clock, summer-time mode and period so that they do not affect later
  // steps. Its zone is left at index 13, the same as the camera's.
  r.SetClock(std::nullopt);
  r.SetSummerTime(0);
  r.SetSummerPeriod(1, "", "");
  r.SetTimeZoneIndex(13);
}

}  // namespace

void DemoCameraSetup(DemoScript& script, CKivara& camera, sim::SimDevice& camera_sim, CKivara& recorder,
                     sim::SimDevice& recorder_sim) {
  Position(script, camera, camera_sim);
  Centering(script, camera, camera_sim, recorder, recorder_sim);
  Settings(script, camera, camera_sim);
  TimeZone(script, camera, camera_sim, recorder, recorder_sim);
  AuxOutput(script, camera, camera_sim);
}

}  // namespace tarn::tool
