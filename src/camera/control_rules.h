// The model rules of continuous camera control: which controls a target
// takes, and how the pan, tilt, zoom and focus values are converted for it.
#ifndef TARN_CAMERA_CONTROL_RULES_H_
#define TARN_CAMERA_CONTROL_RULES_H_

#include <cstdint>
#include <vector>

namespace tarn {

struct ControlValues {
  int32_t pan = 0;
  int32_t tilt = 0;
  int32_t zoom = 0;
  int32_t focus = 0;
  int32_t iris = 0;
  bool operator==(const ControlValues&) const = default;
};

// 1..16 -> 1, 17..32 -> 2, 256 -> 16, and the same for negative values.
int32_t SixteenStep(int32_t v);
// Negative 1, positive 2, zero 0.
int32_t SignCode(int32_t v);

struct RuleOutcome {
  ControlValues values;
  // The error details recorded, in order (606, 607, 608, 609); the last one
  // stays the last error.
  std::vector<uint32_t> errors;
};

// Applies the rules of the target to values that passed the range checks:
// pan and tilt first, then zoom, then focus, which therefore sees the
// corrected pan, tilt and zoom. channel_model is the ChannelModelId of the
// channel (Cobalt only).
RuleOutcome ApplyControlRules(int32_t device_type, int32_t model_id, int32_t channel_model, ControlValues values);

}  // namespace tarn

#endif  // TARN_CAMERA_CONTROL_RULES_H_
