// Movement of the simulated cameras: positions follow the speeds over time.
#ifndef TARN_SIM_PTZ_MODEL_H_
#define TARN_SIM_PTZ_MODEL_H_

#include <cstdint>
#include <string>

#include "sim/device_config.h"
#include "sim/ptz_state.h"

namespace tarn::sim {

// Milliseconds of the monotonic clock the movement is measured with.
int64_t PtzNowMs();
// The channel's position at now_ms (speed x time since the last update).
PtzAxes PositionAt(const PtzChannel& channel, int64_t now_ms);
// Brings the position up to now_ms, then moves on with speed.
void SetSpeed(PtzChannel& channel, const PtzAxes& speed, int64_t now_ms);
// Stops every axis where the camera is now.
void Halt(PtzChannel& channel, int64_t now_ms);

// A few readable lines on every channel, or on one (channel > 0).
std::string DescribePtz(const PtzState& ptz, Family family, int channel = 0);

}  // namespace tarn::sim

#endif  // TARN_SIM_PTZ_MODEL_H_
