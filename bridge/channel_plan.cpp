/*
 * Turns the configured channel list and the device's login facts into the lists that decide what
 * is published, and maps a listed auxiliary output to the number the library takes.
 */
#include "bridge/channel_plan.h"

#include <algorithm>

#include "bridge/device_facts.h"
#include "kivara/kivara_values.h"

namespace tarn::bridge {
namespace {

constexpr long kEncoderOutputs = 3;

}  // namespace

long AuxNumber(long family, long output) {
  if (family == kivara::device_type::kEncoder) return output % kEncoderOutputs;
  return 0;
}

ChannelPlan MakeChannelPlan(const DeviceConfig& config, const DeviceFacts& facts) {
  ChannelPlan plan;
  plan.recorder = IsRecorderFamily(config.family);
  plan.per_channel_recording = plan.recorder && RecordsPerChannel(facts.model_class);
  for (long ch = 1; ch <= facts.channel_count; ++ch) {
    // An empty list selects every channel. Walking the device's own channels keeps the result
    // ascending and without duplicates: {5, 2, 40, 2} on 16 channels gives {2, 5}.
    if (config.channels.empty() || std::find(config.channels.begin(), config.channels.end(), ch) != config.channels.end()) {
      plan.channels.push_back(ch);
    }
  }
  if (config.family == kivara::device_type::kCobalt) {
    plan.camera_channels = plan.channels;
  } else {
    // Set even when the configuration leaves channel 1 out.
    plan.camera_channels = {1};
  }
  if (config.family == kivara::device_type::kCamera) {
    plan.aux_outputs.emplace_back(1, 1);
  } else if (config.family == kivara::device_type::kEncoder) {
    for (long ch : plan.channels) {
      for (long output = 1; output <= kEncoderOutputs; ++output) plan.aux_outputs.emplace_back(ch, output);
    }
  }
  return plan;
}

}  // namespace tarn::bridge
