// The continuous control, preset and automatic-mode steps of `kivara demo`.
#ifndef TARN_TOOLS_DEMO_PTZ_H_
#define TARN_TOOLS_DEMO_PTZ_H_

#include "kivara/kivara.h"
#include "sim/sim_device.h"
#include "tools/demo_script.h"

namespace tarn::tool {

// On a logged-in camera and Cobalt recorder and their simulated devices:
// movement that the devices' positions follow and a stop, presets set and
// recalled, automatic modes with the operation-status notifications as they
// arrive, and a refusal.
void DemoPtz(DemoScript& script, CKivara& camera, sim::SimDevice& camera_sim, CKivara& recorder,
             sim::SimDevice& recorder_sim);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_DEMO_PTZ_H_
