// The request paths of the camera operations, by device family and kind.
#ifndef TARN_CAMERA_OPERATION_URLS_H_
#define TARN_CAMERA_OPERATION_URLS_H_

#include <cstdint>
#include <string>

namespace tarn {

struct OperationTarget {
  int32_t device_type = 0;
  long channel = 0;
  long value = 0;
  std::string uid;
  // Brisk preset programming: the recorder's control address, digits only.
  std::string control_address;
  long temp = 0;  // the TEMP value
};

// The one request of kind for the target, or empty when the family has none
// for it. The preset delete of a Cobalt or Flint recorder is the path sent to
// the camera behind the recorder's forwarded port.
std::string OperationUrl(const OperationTarget& target, int32_t kind);

// The four hexadecimal digits that program preset 1 to 256 on a Brisk
// recorder: preset + 99 for 1 to 64, preset + 4395 for 65 to 256.
uint32_t BriskPresetCode(long preset);

// The port-forwarding page of a Cobalt recorder.
std::string PortForwardingUrl(const std::string& uid, long temp);

}  // namespace tarn

#endif  // TARN_CAMERA_OPERATION_URLS_H_
