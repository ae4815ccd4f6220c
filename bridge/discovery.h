// Home Assistant's MQTT discovery messages for a device: one retained
// message per entity on DISCOVERY/COMPONENT/NODE/OBJECT/config, naming the
// state and command topics of the bridge. Binary sensors for the alarm, its
// inputs, recording and camera connection; buttons for the alarm reset and
// the preset recalls; switches for recording and the auxiliary outputs; a
// select for the automatic mode of each channel. Every entity is available
// while both the bridge and the device are online.
#ifndef TARN_BRIDGE_DISCOVERY_H_
#define TARN_BRIDGE_DISCOVERY_H_

#include <string>
#include <vector>

#include "bridge/bridge_config.h"
#include "bridge/channel_plan.h"
#include "bridge/outbox.h"
#include "bridge/payloads.h"
#include "bridge/topic_names.h"

namespace tarn::bridge {

struct DiscoverySubject {
  const DeviceConfig& config;
  const DeviceFacts& facts;
  const ChannelPlan& plan;
};

// The messages (retained) for the device; none when discovery_prefix is
// empty.
std::vector<Publication> DiscoveryMessages(const DiscoverySubject& subject, const TopicNames& topics,
                                           const std::string& discovery_prefix);

// The options of the automatic-mode select, which are also the payloads its
// command topic takes.
const std::vector<std::string>& ModeOptions();

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_DISCOVERY_H_
