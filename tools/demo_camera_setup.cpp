#include "tools/demo_camera_setup.h"

#include <string>

namespace tarn::tool {
namespace {

std::string PositionText(const KivaraCamPosInfo& p) {
  return "pan " + std::to_string(p.lPan) + ", tilt " + std::to_string(p.lTilt) + ", zoom " + std::to_string(p.lZoom) +
         ", focus " + std::to_string(p.lFocus);
}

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

void AuxOutput(DemoScript& script, CKivara& camera, sim::SimDevice& sim) {
  script.Section("Auxiliary output (CamAuxControl, GetCamAuxStatus)");
  std::size_t mark = LogMark(sim);
  script.Result(camera, "camera.CamAuxControl({1, output 0, state 1 on})",
                camera.CamAuxControl(KivaraCamAuxInfo{1, 0, 1}));
  script.ShowRequests(sim, mark, {"/cgi-bin/pioctrl"});
  long status = -1;
  script.Result(camera, "camera.GetCamAuxStatus(1, 0, &status)", camera.GetCamAuxStatus(1, 0, &status));
  script.Check(status == 1, "status 1: the output is open");
  script.Result(camera, "camera.CamAuxControl({1, output 0, state 0 off})",
                camera.CamAuxControl(KivaraCamAuxInfo{1, 0, 0}));
  status = -1;
  script.Result(camera, "camera.GetCamAuxStatus(1, 0, &status)", camera.GetCamAuxStatus(1, 0, &status));
  script.Check(status == 0, "status 0: the output is closed");
  script.ExpectError(camera, "camera.GetCamAuxStatus(1, 1, &status)", camera.GetCamAuxStatus(1, 1, &status), 320);
}

}  // namespace

void DemoCameraSetup(DemoScript& script, CKivara& camera, sim::SimDevice& camera_sim) {
  Position(script, camera, camera_sim);
  AuxOutput(script, camera, camera_sim);
}

}  // namespace tarn::tool
