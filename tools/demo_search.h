// The recorded-event search steps of `kivara demo`.
#ifndef TARN_TOOLS_DEMO_SEARCH_H_
#define TARN_TOOLS_DEMO_SEARCH_H_

#include "kivara/kivara.h"
#include "sim/sim_device.h"
#include "tools/demo_script.h"

namespace tarn::tool {

// On a logged-in recorder and its simulated device: an event search and a
// motion search checked against the events the device holds, and a search
// cancelled while the device is still searching.
void DemoSearch(DemoScript& script, CKivara& recorder, sim::SimDevice& recorder_sim);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_DEMO_SEARCH_H_
