// The device families, as the DeviceType connection parameter numbers them.
#ifndef TARN_CORE_DEVICE_TYPE_H_
#define TARN_CORE_DEVICE_TYPE_H_

#include <cstdint>

namespace tarn {

enum DeviceType : int32_t { kBrisk = 0, kCobalt = 1, kCamera = 2, kEncoder = 3, kFlint = 4 };

inline bool IsRecorder(int32_t device_type) {
  return device_type == kBrisk || device_type == kCobalt || device_type == kFlint;
}

}  // namespace tarn

#endif  // TARN_CORE_DEVICE_TYPE_H_
