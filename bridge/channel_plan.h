// Which of a device's channels, alarm inputs and outputs the bridge
// publishes, from its family, what it read at login and the configuration.
#ifndef TARN_BRIDGE_CHANNEL_PLAN_H_
#define TARN_BRIDGE_CHANNEL_PLAN_H_

#include <utility>
#include <vector>

#include "bridge/bridge_config.h"
#include "bridge/payloads.h"

namespace tarn::bridge {

struct ChannelPlan {
  bool recorder = false;
  // Recording switched per channel; otherwise the recorder as a whole.
  bool per_channel_recording = false;
  // The published channels: recording state, alarm inputs, automatic mode
  // and presets.
  std::vector<long> channels;
  // Channels whose camera connection the library watches: every channel of
  // a Cobalt recorder, the first of any other device.
  std::vector<long> camera_channels;
  // Auxiliary outputs as (channel, output from 1): a camera's one output,
  // an encoder's three on each channel.
  std::vector<std::pair<long, long>> aux_outputs;
  bool operator==(const ChannelPlan&) const = default;
};

ChannelPlan MakeChannelPlan(const DeviceConfig& config, const DeviceFacts& facts);

// An output of the plan as the lAuxNo of CamAuxControl: an encoder's output
// 3 is its number 0; a camera does not send the number.
long AuxNumber(long family, long output);

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_CHANNEL_PLAN_H_
