// The topics of the bridge, all below one prefix (broker.topic_prefix):
//
//   P/bridge/ID/availability      the bridge (ID is bridge.id)
//   P/bridge/ID/result            results of commands for unknown devices
//   P/DEVICE/availability | info | alarm | alarm/N | recording | recording/CH
//   P/DEVICE/camera/CH | operation/CH | aux/CH/N | error | result
//
// and the command topics it takes:
//
//   P/DEVICE/command              a JSON command
//   P/DEVICE/alarm/set | recording/set | recording/CH/set | aux/CH/N/set
//   P/DEVICE/operation/CH/set | preset/CH/N/set
//
// docs/bridge.md describes each.
#ifndef TARN_BRIDGE_TOPIC_NAMES_H_
#define TARN_BRIDGE_TOPIC_NAMES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::bridge {

// The topic level that holds the bridges' own topics; no device may be
// named so.
inline constexpr const char kBridgeTopicLevel[] = "bridge";

// Topic levels without wildcards, empty levels or a leading '$'.
bool IsTopicPrefix(std::string_view prefix);

// A topic the bridge takes commands on, split: the device name and the
// levels between it and the last one ("command" or "set").
struct CommandTopic {
  std::string device;
  std::vector<std::string> levels;  // e.g. {"recording", "3"} for P/D/recording/3/set
  bool json = false;                // P/D/command
};

class TopicNames {
 public:
  TopicNames(std::string prefix, std::string bridge_id);

  const std::string& prefix() const { return prefix_; }
  std::string BridgeAvailability() const;
  std::string BridgeResult() const;

  std::string Availability(const std::string& device) const { return Of(device, "availability"); }
  std::string Info(const std::string& device) const { return Of(device, "info"); }
  std::string Alarm(const std::string& device) const { return Of(device, "alarm"); }
  std::string AlarmInput(const std::string& device, long input) const;
  // Channel 0: the whole device.
  std::string Recording(const std::string& device, long channel) const;
  std::string Camera(const std::string& device, long channel) const;
  std::string Operation(const std::string& device, long channel) const;
  std::string Aux(const std::string& device, long channel, long output) const;
  std::string Error(const std::string& device) const { return Of(device, "error"); }
  std::string Result(const std::string& device) const { return Of(device, "result"); }

  // The command topics, as published to by a client.
  std::string Command(const std::string& device) const { return Of(device, "command"); }
  std::string AlarmSet(const std::string& device) const { return Of(device, "alarm/set"); }
  std::string RecordingSet(const std::string& device, long channel) const;
  std::string AuxSet(const std::string& device, long channel, long output) const;
  std::string OperationSet(const std::string& device, long channel) const;
  std::string PresetSet(const std::string& device, long channel, long preset) const;

  // The subscriptions that cover every command topic and nothing the bridge
  // publishes.
  std::vector<std::string> CommandSubscriptions() const;
  // A received topic as a command topic; nullopt when it is none.
  std::optional<CommandTopic> ParseCommandTopic(std::string_view topic) const;

 private:
  std::string Of(const std::string& device, std::string_view rest) const;

  std::string prefix_;
  std::string bridge_id_;
};

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_TOPIC_NAMES_H_
