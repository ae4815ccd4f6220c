// Readable lines on the camera positioning and settings state of a device.
#ifndef TARN_SIM_CAMERA_SETUP_MODEL_H_
#define TARN_SIM_CAMERA_SETUP_MODEL_H_

#include <string>

#include "sim/device_state.h"
#include "sim/device_config.h"

namespace tarn::sim {

std::string DescribeCameraSetup(const DeviceState& state, Family family);

}  // namespace tarn::sim

#endif  // TARN_SIM_CAMERA_SETUP_MODEL_H_
