// Words for the library's enumerated values that the programs over it print
// and publish alike.
#ifndef TARN_COMMON_VALUE_NAMES_H_
#define TARN_COMMON_VALUE_NAMES_H_

namespace tarn::common {

// "no camera", "connected", "not connected", or "unknown".
const char* CameraStatusName(long status);

}  // namespace tarn::common

#endif  // TARN_COMMON_VALUE_NAMES_H_
