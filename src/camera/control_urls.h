// The requests of one continuous-control job: up to four request slots,
// built from the corrected control values and the channel's slot-held flags.
#ifndef TARN_CAMERA_CONTROL_URLS_H_
#define TARN_CAMERA_CONTROL_URLS_H_

#include <array>
#include <cstdint>
#include <string>

#include "camera/control_rules.h"

namespace tarn {

constexpr int kControlSlots = 4;

struct ControlRequests {
  std::array<std::string, kControlSlots> slots;  // empty: nothing to send
  bool repeat = false;                           // repeat the cycle every 500 ms
};

struct ControlTarget {
  int32_t device_type = 0;
  int32_t model_id = 0;
  int32_t channel = 1;
  std::string uid;
  long temp = 0;
};

// Builds the slots and updates held (the channel's four slot-held flags): a
// slot whose control moves becomes held; a held slot whose control stopped
// gets its stop request, if the family has one, and is released.
ControlRequests BuildControlRequests(const ControlTarget& target, const ControlValues& values,
                                     std::array<bool, kControlSlots>* held);

}  // namespace tarn

#endif  // TARN_CAMERA_CONTROL_URLS_H_
