// The camera positioning and settings steps of `kivara demo`.
#ifndef TARN_TOOLS_DEMO_CAMERA_SETUP_H_
#define TARN_TOOLS_DEMO_CAMERA_SETUP_H_

#include "kivara/kivara.h"
#include "sim/sim_device.h"
#include "tools/demo_script.h"

namespace tarn::tool {

// On a logged-in camera and recorder and their simulated devices: absolute
// position, centering, the auxiliary output, the camera settings and the
// time zone, each checked against what the device then reports.
void DemoCameraSetup(DemoScript& script, CKivara& camera, sim::SimDevice& camera_sim, CKivara& recorder,
                     sim::SimDevice& recorder_sim);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_DEMO_CAMERA_SETUP_H_
