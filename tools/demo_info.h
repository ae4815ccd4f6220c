// The device-information steps of `kivara demo`: the recorder's logs and
// the current information of both devices.
#ifndef TARN_TOOLS_DEMO_INFO_H_
#define TARN_TOOLS_DEMO_INFO_H_

#include "kivara/kivara.h"
#include "sim/sim_device.h"
#include "tools/demo_script.h"

namespace tarn::tool {

// On a logged-in Cobalt recorder and camera and their simulated devices,
// after the alarm and recording steps: the access and event logs, then
// GetDeviceCurrentInfo and a few keys of each device.
void DemoInfoQueries(DemoScript& script, CKivara& camera, sim::SimDevice& camera_sim, CKivara& recorder,
                     sim::SimDevice& recorder_sim);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_DEMO_INFO_H_
