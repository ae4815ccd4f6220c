/*
 * Turns a device family and its model numbers into one row of capabilities, then answers for
 * single operation kinds from that row. Cameras and encoders are judged by their own model, Cobalt
 * recorders mainly by the camera on the channel, Brisk and Flint recorders by one fixed row. A
 * refusal of the whole target travels in the same struct, but the per-kind check does not look at
 * it, so a caller has to read the refusal first.
 */
#include "camera/operation_capabilities.h"

#include "core/device_type.h"
#include "identity/model_table.h"

namespace tarn {
namespace {

bool In(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// A capability row: track, pan, focus, max preset, delete, back focus, image
// mode, sequence, sort, max patrol.
OperationCapabilities Row(bool track, bool pan, bool focus, int32_t max_preset, bool del, bool abf, bool image,
                          bool seq, bool sort, int32_t max_patrol) {
  OperationCapabilities c;
  c.track = track;
  c.pan = pan;
  c.focus = focus;
  c.max_preset = max_preset;
  c.preset_delete = del;
  c.back_focus = abf;
  c.image_mode = image;
  c.sequence = seq;
  c.sort = sort;
  c.max_patrol = max_patrol;
  return c;
}

// The capabilities keep their defaults of false and 0. Asking UnsupportedKindDetail about such a
// target would still reject kAutoTrack, but with 610 instead of the detail stored here, and would
// accept kind 0.
OperationCapabilities Refused(uint32_t detail) {
  OperationCapabilities c;
  c.refusal = detail;
  return c;
}

// A target whose own model was not identified may do everything.
OperationCapabilities Everything() { return Row(true, true, true, 256, true, true, true, true, true, 4); }

// The tests cover 101 to 136 without overlap, so their order does not matter. A number outside
// that range falls through to the last line and is allowed everything.
OperationCapabilities CameraRow(int32_t m) {
  if (In(m, 101, 103) || m == 105 || m == 106 || m == 113 || m == 114 || m == 127 || m == 128 || m == 136) {
    return Refused(604);
  }
  if (m == 104 || m == 108 || m == 129 || m == 130) return Row(true, true, true, 64, true, false, true, true, false, 0);
  if (m == 131) return Row(false, true, true, 64, true, false, true, true, false, 0);
  if (In(m, 109, 112)) return Row(true, true, true, 256, true, false, true, true, false, 4);
  // No movement and no presets in this row or the next; they differ only in back focus. Model 115
  // accepts kBackFocus, while model 119 gets 640 for it.
  if (m == 107 || In(m, 115, 118) || m == 122 || m == 126 || m == 132) {
    return Row(false, false, false, 0, false, true, true, false, false, 0);
  }
  if (In(m, 119, 121) || In(m, 123, 125) || In(m, 133, 135)) {
    return Row(false, false, false, 0, false, false, true, false, false, 0);
  }
  return Everything();  // 999, or an identifier no row names
}

OperationCapabilities EncoderRow(int32_t m) {
  // Sort and patrol differ between the two rows: 201 and 202 can sort but have one patrol, 203 has
  // four patrols and no sort.
  if (m == 201 || m == 202) return Row(true, true, true, 256, false, false, false, true, true, 1);
  if (m == 203) return Row(true, true, true, 256, false, false, false, true, false, 4);
  return Everything();
}

// Within 101 to 136 this leaves 104, 108 to 112 and 129 to 131, the cameras CobaltChannelRow
// names. Model 115, which offers image mode when addressed directly, is refused as a whole behind
// a recorder.
bool CobaltChannelRefused(int32_t c) {
  return In(c, 101, 103) || In(c, 105, 107) || In(c, 113, 128) || In(c, 132, 136);
}

// The preset limit here is 256 for every camera, even for model 104, which has 64 when addressed
// directly.
OperationCapabilities CobaltChannelRow(int32_t c) {
  if (c == 104 || c == 108 || c == 129 || c == 130)
    return Row(true, true, true, 256, false, false, false, true, false, 0);
  if (In(c, 109, 112)) return Row(true, true, true, 256, false, false, false, true, false, 1);
  if (c == 131) return Row(false, true, true, 256, false, false, false, true, false, 0);
  // CapabilitiesOf also passes kModelIdNotIdentified when no channel model was consulted, so such
  // a channel gets this row.
  if (c == 201 || c == 202 || c == kModelIdNotIdentified) {
    return Row(true, true, true, 256, false, false, false, true, true, 1);
  }
  if (c == 203) return Row(true, true, true, 256, false, false, false, true, false, 1);
  return Row(true, true, true, 256, false, false, false, false, false, 0);
}

}  // namespace

OperationCapabilities CapabilitiesOf(int32_t device_type, int32_t model_id, int32_t channel_model,
                                     bool has_channel_model) {
  switch (device_type) {
    case kCamera:
      return CameraRow(model_id);
    case kEncoder:
      return EncoderRow(model_id);
    case kCobalt:
      // The channel's camera decides the refusal even when the recorder's
      // own model was not identified.
      if (has_channel_model && channel_model == kModelIdNoCamera) return Refused(609);
      if (has_channel_model && CobaltChannelRefused(channel_model)) return Refused(604);
      // Has to follow both refusals and precede the row choice: an unidentified recorder is
      // granted even back focus, which no channel row offers.
      if (model_id == kModelIdNotIdentified) return Everything();
      return CobaltChannelRow(has_channel_model ? channel_model : kModelIdNotIdentified);
    case kBrisk:
    case kFlint:
      if (model_id == kModelIdNotIdentified) return Everything();
      return Row(true, true, true, 256, false, false, false, true, true, 1);
    default:
      return Refused(604);
  }
}

uint32_t UnsupportedKindDetail(const OperationCapabilities& caps, int32_t kind) {
  switch (kind) {
    case kAutoTrack:
      return caps.track ? 0 : 610;
    case kAutoPan:
      return caps.pan ? 0 : 610;
    case kAutoFocus:
      return caps.focus ? 0 : 610;
    case kPresetSet:
    case kPresetRecall:
      return caps.max_preset > 0 ? 0 : 645;
    case kPresetDelete:
      // Both conditions count, so a row with deletion but no presets still yields 616.
      return caps.preset_delete && caps.max_preset > 0 ? 0 : 616;
    case kBackFocus:
      return caps.back_focus ? 0 : 640;
    case kImageMode:
      return caps.image_mode ? 0 : 641;
    case kPresetSequence:
      return caps.sequence ? 0 : 647;
    case kAutoSort:
      return caps.sort ? 0 : 648;
    case kPatrol:
      return caps.max_patrol > 0 ? 0 : 649;
    default:  // kind 0 is always accepted
      return 0;
  }
}

}  // namespace tarn
