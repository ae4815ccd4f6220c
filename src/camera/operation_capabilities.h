// Which camera operations a target accepts: the refusal of whole targets and
// the per-kind capabilities, by device family, the device's model and, on a
// Cobalt recorder, the model of the channel's camera.
#ifndef TARN_CAMERA_OPERATION_CAPABILITIES_H_
#define TARN_CAMERA_OPERATION_CAPABILITIES_H_

#include <cstdint>

namespace tarn {

// The operation kinds of KivaraCamOpeInfo::lOperation.
enum OperationKind : int32_t {
  kAutoOff = 0,
  kAutoTrack = 1,
  kAutoPan = 2,
  kAutoFocus = 3,
  kPresetSet = 4,
  kPresetRecall = 5,
  kPresetDelete = 6,
  kBackFocus = 7,
  kImageMode = 8,
  kPresetSequence = 9,
  kAutoSort = 10,
  kPatrol = 11,
};

struct OperationCapabilities {
  uint32_t refusal = 0;  // 604 or 609 for every kind; 0 when the target is served
  bool track = false, pan = false, focus = false;
  int32_t max_preset = 0;  // presets 0..max for kinds 4 to 6; 0: no presets
  bool preset_delete = false, back_focus = false, image_mode = false, sequence = false, sort = false;
  int32_t max_patrol = 0;  // 0: no patrol
};

// channel_model is the ChannelModelId of the channel (Cobalt only; ignored
// otherwise); has_channel_model is false when the channel is outside 1..64,
// where no channel model is consulted.
OperationCapabilities CapabilitiesOf(int32_t device_type, int32_t model_id, int32_t channel_model,
                                     bool has_channel_model);

// The error detail of a kind the target does not support, or 0 when it does.
uint32_t UnsupportedKindDetail(const OperationCapabilities& caps, int32_t kind);

}  // namespace tarn

#endif  // TARN_CAMERA_OPERATION_CAPABILITIES_H_
