/*
 * Turns a camera status into a string literal, which the caller must not free; a status outside
 * the three cases gives "unknown".
 */
#include "common/value_names.h"

#include "kivara/kivara_values.h"

namespace tarn::common {

const char* CameraStatusName(long status) {
  switch (status) {
    case kivara::camera_status::kNoCamera:
      return "no camera";
    case kivara::camera_status::kConnected:
      return "connected";
    case kivara::camera_status::kNotConnected:
      return "not connected";
    default:
      return "unknown";
  }
}

}  // namespace tarn::common
