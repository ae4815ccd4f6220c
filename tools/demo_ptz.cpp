/*
 * Drives a camera and a recorder's channels through continuous movement, presets and automatic
 * modes, and checks the simulated positions and modes against the calls. Movement starts a
 * repeating job per channel, sleeps while it runs and ends it with a call whose speeds are all
 * zero. Operations instead waits, up to a time limit, for completion callbacks and status
 * notifications, because these arrive on their own time. Both look at the device through a new
 * snapshot of its state each time, since the axes can move between two looks.
 */
#include "tools/demo_ptz.h"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "kivara/kivara_values.h"
#include "sim/ptz_model.h"
#include "tools/completion_log.h"
#include "tools/notification_printer.h"

namespace tarn::tool {
namespace {

// Longest wait for one callback or notification. When it runs out, the check concerned fails and
// the demo goes on.
constexpr int kWaitMs = 6000;

// Every speed zero: the movement of the channel ends.
KivaraCamCtlInfo Stop(long channel) {
  using kivara::cam_control::kStop;
  return KivaraCamCtlInfo{channel, kStop, kStop, kStop, kStop, kivara::iris::kNone};
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Returns a copy, so indexing its presets cannot alter the device. Each call takes a new look, and
// two calls in one expression may see different moments.
sim::PtzChannel PtzOf(const sim::SimDevice& sim, int channel) { return sim.model().State().ptz.channels[channel]; }

// PositionAt works out the axes for the present moment from the channel's state, so the text is
// right for a moving channel too. The values are rounded for display, and equal texts need not
// mean equal positions.
std::string Where(const sim::SimDevice& sim, int channel) {
  const sim::PtzAxes p = sim::PositionAt(PtzOf(sim, channel), sim::PtzNowMs());
  return "pan " + std::to_string(std::lround(p.pan)) + ", tilt " + std::to_string(std::lround(p.tilt)) + ", zoom " +
         std::to_string(std::lround(p.zoom)) + ", focus " + std::to_string(std::lround(p.focus));
}

bool IsOperation(const Notification& n, long channel, long status) {
  return n.kind == Notification::Kind::kOperation && n.a == channel && n.b == status;
}

void Movement(DemoScript& script, CKivara& camera, sim::SimDevice& camera_sim, CKivara& recorder,
              sim::SimDevice& recorder_sim) {
  script.Section("Continuous camera control (CamControl)");
  script.Say("A call starts a job that repeats its request every 500 ms until the next call for the channel.");
  std::size_t mark = LogMark(camera_sim);
  script.Result(camera, "camera.CamControl({1, pan 100, tilt -40, zoom 0, focus 0, iris 0})",
                camera.CamControl(KivaraCamCtlInfo{1, 100, -40, 0, 0, 0}));
  // With one request at once and another every 500 ms, 1200 ms leave room for those at 0, 500 and
  // 1000, which are the three that the check below asks for at least.
  SleepMs(1200);
  script.ShowRequests(camera_sim, mark, {"/cgi-bin/directctrl"});
  script.Say("This model takes speeds in sixteen steps: 100 -> 7, -40 -> -3.");
  const std::size_t moving = LogMark(camera_sim) - mark;
  script.Check(moving >= 3, "the request went out again every 500 ms");
  script.Say("simulator: camera at " + Where(camera_sim, 1));
  script.Check(PtzOf(camera_sim, 1).speed.pan > 0, "the camera turns right");
  mark = LogMark(camera_sim);
  script.Result(camera, "camera.CamControl({1, 0, 0, 0, 0, 0})", camera.CamControl(Stop(1)));
  // Longer than one 500 ms interval, so a job that had not ended would have added another request
  // to the list.
  SleepMs(700);
  script.ShowRequests(camera_sim, mark, {"/cgi-bin/directctrl"});
  script.Check(PtzOf(camera_sim, 1).speed.pan == 0,
               "one stop request, then nothing: the camera stands at " + Where(camera_sim, 1));

  script.Say("Through the recorder: channel 1's camera model has no pan, channel 2's zooms and turns.");
  mark = LogMark(recorder_sim);
  // The pan is refused with 606, yet the zoom in the same call is expected to run, which is why
  // channel 1 is stopped below as well.
  script.ExpectError(recorder, "recorder.CamControl({1, pan 50, zoom 2, ...})",
                     recorder.CamControl(KivaraCamCtlInfo{1, 50, 0, 2, 0, 0}), 606);
  script.Result(recorder, "recorder.CamControl({2, pan -60, zoom 2, ...})",
                recorder.CamControl(KivaraCamCtlInfo{2, -60, 0, 2, 0, 0}));
  SleepMs(1100);
  // The single | makes both stops run whatever either returns, where || would skip the second
  // after a failure. The combined value is 0 only if both are 0; one -1 makes it -1.
  script.Result(recorder, "recorder.CamControl({1, 0, ...}) and ({2, 0, ...})",
                recorder.CamControl(Stop(1)) | recorder.CamControl(Stop(2)));
  SleepMs(200);
  script.ShowRequests(recorder_sim, mark, {"/cgi-bin/directctrl.cgi"});
  script.Say("simulator: channel 1 at " + Where(recorder_sim, 1) + "; channel 2 at " + Where(recorder_sim, 2));
  script.Check(PtzOf(recorder_sim, 1).position.pan == 0 && PtzOf(recorder_sim, 2).position.pan < 0 &&
                   PtzOf(recorder_sim, 2).speed.zoom == 0,
               "channel 1 only zoomed; channel 2 turned left, and both stand still");
}

// Stores a preset, starts an automatic mode and recalls the preset, first on the camera and then
// through the recorder. The mode checks follow the waits for the status notifications, so that
// they look at the device after it has reported the change.
void Operations(DemoScript& script, CKivara& camera, sim::SimDevice& camera_sim, CKivara& recorder,
                sim::SimDevice& recorder_sim) {
  script.Section("Presets and automatic modes (CamOperation, GetCamOperationStatus)");
  NotificationPrinter camera_events(script.out(), "camera:   ");
  NotificationPrinter recorder_events(script.out(), "recorder: ");
  CompletionLog completions(script.out());
  camera.SetOnOperationStatusListener(&camera_events);
  recorder.SetOnOperationStatusListener(&recorder_events);

  std::size_t mark = LogMark(camera_sim);
  script.Result(camera, "camera.CamOperation({1, 4 preset set, 5}, sync)",
                camera.CamOperation(KivaraCamOpeInfo{1, kivara::cam_operation::kPresetSet, 5}, 0, nullptr));
  script.ShowRequests(camera_sim, mark, {"/cgi-bin/camposiset"});
  const sim::PtzAxes preset = PtzOf(camera_sim, 1).presets[5];
  script.Check(PtzOf(camera_sim, 1).presets.count(5) == 1, "preset 5 stored at " + Where(camera_sim, 1));
  // Puts the camera away from the preset, so that finding it there later shows that the recall
  // worked.
  camera_sim.model().ChangePtz(1, [](sim::PtzChannel& c) { c.position = sim::PtzAxes{1800, 300, 100, 500}; });
  script.Say("simulator: the camera is turned elsewhere, to " + Where(camera_sim, 1));

  mark = LogMark(camera_sim);
  // The asynchronous call is followed in two ways: the completion callback belongs to this one
  // call, while the status notification reports the mode the device is in. The two are awaited
  // separately.
  script.Result(camera, "camera.CamOperation({1, 2 auto pan}, async)",
                camera.CamOperation(KivaraCamOpeInfo{1, kivara::cam_operation::kAutoPan, 0}, 1, &completions));
  script.Check(completions.WaitFor("OnCamOperation(1)", kWaitMs), "completion callback called with channel 1");
  script.Check(
      camera_events.WaitFor([](const Notification& n) { return IsOperation(n, 1, kivara::operation_status::kAutoPan); },
                            kWaitMs),
      "operation status 2 (auto pan) notified");
  script.Check(PtzOf(camera_sim, 1).mode == "auto pan", "the camera pans by itself");
  mark = LogMark(camera_sim);
  script.Result(camera, "camera.CamOperation({1, 5 preset recall, 5}, sync)",
                camera.CamOperation(KivaraCamOpeInfo{1, kivara::cam_operation::kPresetRecall, 5}, 0, nullptr));
  script.ShowRequests(camera_sim, mark, {"/cgi-bin/camctrl"});
  script.Say("The running auto pan is ended first, then the preset recalled.");
  script.Check(camera_events.WaitFor(
                   [](const Notification& n) { return IsOperation(n, 1, kivara::operation_status::kNone); }, kWaitMs),
               "operation status 0 notified");
  // Worked out for the present moment, so a camera still in motion would not match. Pan and tilt
  // are compared unrounded, unlike the text printed by Where.
  const sim::PtzAxes now = sim::PositionAt(PtzOf(camera_sim, 1), sim::PtzNowMs());
  script.Check(PtzOf(camera_sim, 1).mode == "off" && now.pan == preset.pan && now.tilt == preset.tilt,
               "the camera is back at preset 5: " + Where(camera_sim, 1));
  mark = LogMark(camera_sim);
  script.ExpectError(camera, "camera.CamOperation({1, 11 patrol, 1}, sync) (this model has no patrol)",
                     camera.CamOperation(KivaraCamOpeInfo{1, kivara::cam_operation::kPatrol, 1}, 0, nullptr), 649);
  script.Check(LogMark(camera_sim) == mark, "nothing was sent");

  mark = LogMark(recorder_sim);
  script.Result(recorder, "recorder.CamOperation({2, 4 preset set, 3}, sync)",
                recorder.CamOperation(KivaraCamOpeInfo{2, kivara::cam_operation::kPresetSet, 3}, 0, nullptr));
  script.Result(recorder, "recorder.CamOperation({2, 1 auto track}, sync)",
                recorder.CamOperation(KivaraCamOpeInfo{2, kivara::cam_operation::kAutoTrack, 0}, 0, nullptr));
  script.Check(
      recorder_events.WaitFor(
          [](const Notification& n) { return IsOperation(n, 2, kivara::operation_status::kAutoTrack); }, kWaitMs),
      "operation status 1 (auto track) notified for channel 2");
  long status = -1;
  script.Result(recorder, "recorder.GetCamOperationStatus(2, &status)", recorder.GetCamOperationStatus(2, &status));
  script.Check(status == kivara::operation_status::kAutoTrack, "status 1: auto track");
  script.Result(recorder, "recorder.CamOperation({2, 5 preset recall, 3}, sync)",
                recorder.CamOperation(KivaraCamOpeInfo{2, kivara::cam_operation::kPresetRecall, 3}, 0, nullptr));
  script.ShowRequests(recorder_sim, mark, {"/cgi-bin/camctl.cgi"});
  script.Check(recorder_events.WaitFor(
                   [](const Notification& n) { return IsOperation(n, 2, kivara::operation_status::kNone); }, kWaitMs),
               "operation status 0 notified for channel 2");
  script.Check(PtzOf(recorder_sim, 2).mode == "off" && PtzOf(recorder_sim, 2).presets.count(3) == 1,
               "the recorder's camera left auto track for preset 3");

  // The printers are locals of this function, so both devices must let go of them before it
  // returns; a later notification would otherwise reach a destroyed object.
  camera.SetOnOperationStatusListener(nullptr);
  recorder.SetOnOperationStatusListener(nullptr);
}

}  // namespace

// Movement leaves the channels stopped, so Operations starts with cameras at rest and stores its
// first preset at a settled position.
void DemoPtz(DemoScript& script, CKivara& camera, sim::SimDevice& camera_sim, CKivara& recorder,
             sim::SimDevice& recorder_sim) {
  Movement(script, camera, camera_sim, recorder, recorder_sim);
  Operations(script, camera, camera_sim, recorder, recorder_sim);
}

}  // namespace tarn::tool
