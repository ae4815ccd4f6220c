/*
 * Builds the topic names below one prefix and takes received command topics apart again. Device
 * topics are joined by Of, and each "set" topic that has a state topic is that topic plus "/set".
 * CommandSubscriptions and ParseCommandTopic are the receiving side and have to agree with those
 * shapes: a new command topic needs a pattern in the first and must pass the second. Nothing here
 * checks device names or the prefix; IsTopicPrefix is there to be called before a TopicNames is
 * built.
 */
#include "bridge/topic_names.h"

namespace tarn::bridge {
namespace {

std::vector<std::string> SplitLevels(std::string_view topic) {
  std::vector<std::string> levels;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = topic.find('/', start);
    // Empty levels are kept: "a//b" gives "a", "", "b", and an empty topic gives one empty level.
    // IsTopicPrefix relies on this to refuse "/a", "a/" and "a//b".
    levels.emplace_back(topic.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return levels;
}

}  // namespace

bool IsTopicPrefix(std::string_view prefix) {
  if (prefix.empty() || prefix[0] == '$') return false;
  for (const std::string& level : SplitLevels(prefix)) {
    if (level.empty()) return false;
    for (char c : level) {
      // The cast keeps bytes from 0x80 up, as in UTF-8 names, from being negative where char is
      // signed and so refused as control characters.
      if (c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20) return false;
    }
  }
  return true;
}

TopicNames::TopicNames(std::string prefix, std::string bridge_id)
    : prefix_(std::move(prefix)), bridge_id_(std::move(bridge_id)) {}

std::string TopicNames::Of(const std::string& device, std::string_view rest) const {
  std::string topic = prefix_;
  topic += '/';
  topic += device;
  topic += '/';
  topic += rest;
  return topic;
}

std::string TopicNames::BridgeAvailability() const {
  return prefix_ + "/" + kBridgeTopicLevel + "/" + bridge_id_ + "/availability";
}

std::string TopicNames::BridgeResult() const { return prefix_ + "/" + kBridgeTopicLevel + "/" + bridge_id_ + "/result"; }

std::string TopicNames::AlarmInput(const std::string& device, long input) const {
  return Of(device, "alarm/" + std::to_string(input));
}

std::string TopicNames::Recording(const std::string& device, long channel) const {
  return channel == 0 ? Of(device, "recording") : Of(device, "recording/" + std::to_string(channel));
}

std::string TopicNames::Camera(const std::string& device, long channel) const {
  return Of(device, "camera/" + std::to_string(channel));
}

std::string TopicNames::Operation(const std::string& device, long channel) const {
  return Of(device, "operation/" + std::to_string(channel));
}

std::string TopicNames::Aux(const std::string& device, long channel, long output) const {
  return Of(device, "aux/" + std::to_string(channel) + "/" + std::to_string(output));
}

std::string TopicNames::RecordingSet(const std::string& device, long channel) const {
  // Channel 0 carries over from Recording, giving "recording/set" for the whole device.
  return Recording(device, channel) + "/set";
}

std::string TopicNames::AuxSet(const std::string& device, long channel, long output) const {
  return Aux(device, channel, output) + "/set";
}

std::string TopicNames::OperationSet(const std::string& device, long channel) const {
  return Operation(device, channel) + "/set";
}

std::string TopicNames::PresetSet(const std::string& device, long channel, long preset) const {
  return Of(device, "preset/" + std::to_string(channel) + "/" + std::to_string(preset) + "/set");
}

std::vector<std::string> TopicNames::CommandSubscriptions() const {
  // A '+' stands for exactly one level, so the last three patterns cover one to three levels
  // between device and "set": alarm/set, recording/3/set and aux/1/2/set.
  return {prefix_ + "/+/command", prefix_ + "/+/+/set", prefix_ + "/+/+/+/set", prefix_ + "/+/+/+/+/set"};
}

std::optional<CommandTopic> TopicNames::ParseCommandTopic(std::string_view topic) const {
  // The size test comes first, so that the index below is in range and something follows the
  // slash. The slash test keeps prefix "home" from matching "homework/x/command".
  if (topic.size() <= prefix_.size() + 1 || topic.compare(0, prefix_.size(), prefix_) != 0 ||
      topic[prefix_.size()] != '/') {
    return std::nullopt;
  }
  std::vector<std::string> levels = SplitLevels(topic.substr(prefix_.size() + 1));
  // Topics under the bridge level belong to the bridges and are never a device's command.
  if (levels.size() < 2 || levels[0].empty() || levels[0] == kBridgeTopicLevel) return std::nullopt;
  CommandTopic command;
  command.device = levels[0];
  if (levels.size() == 2 && levels[1] == "command") {
    command.json = true;
    return command;
  }
  // Refuses P/D/set, which names nothing to set. The levels between are not judged here, so
  // P/D/other/set is still returned as a command.
  if (levels.size() < 3 || levels.back() != "set") return std::nullopt;
  // Drops the device and the last level: {"D", "recording", "3", "set"} leaves {"recording", "3"}.
  command.levels.assign(levels.begin() + 1, levels.end() - 1);
  return command;
}

}  // namespace tarn::bridge
