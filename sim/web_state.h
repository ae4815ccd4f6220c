// What the web view shows, as JSON: every device with its reach, its
// behaviour, its alarm, its channels (recording, camera, operation status)
// and where each channel's camera points; and the scenario's steps with
// their state.
#ifndef TARN_SIM_WEB_STATE_H_
#define TARN_SIM_WEB_STATE_H_

#include <string>
#include <vector>

#include "sim/request_feed.h"
#include "sim/scenario_runner.h"
#include "sim/sim_device.h"

namespace tarn::sim {

// {"devices": [...], "scenario": [...]}; runner may be null.
std::string WebStateJson(const std::vector<SimDevice*>& devices, const ScenarioRunner* runner);
// [{"n": 1, "device": 2, "time": "...", "method": "GET", "target": "..."}, ...]
std::string FeedJson(const std::vector<FeedEntry>& entries);

}  // namespace tarn::sim

#endif  // TARN_SIM_WEB_STATE_H_
