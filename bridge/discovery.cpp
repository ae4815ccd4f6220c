/*
 * Turns one device's configuration, facts and channel plan into the list of Home Assistant
 * discovery messages that describe its entities. DiscoveryMessages walks the plan and calls a
 * Builder method for each entity; each of these fills in the fields of its own kind and hands them
 * to Add, which merges in the shared availability and device blocks and appends one publication.
 * Nothing is sent from here: the caller gets the finished list from Take.
 */
#include "bridge/discovery.h"

#include "kivara/kivara_values.h"

namespace tarn::bridge {
namespace {

// Jinja tests truthiness, so false, 0 and an empty value all render OFF. ON and OFF are also Home
// Assistant's default binary sensor payloads, which is why BinarySensor sets none.
constexpr const char kOnTemplate[] = "{{ 'ON' if value_json.%s else 'OFF' }}";

// The fixed text takes 36 characters, so a member name of up to 59 fits the buffer; snprintf would
// cut a longer one and break the template.
std::string OnTemplate(const char* member) {
  char text[96];
  std::snprintf(text, sizeof text, kOnTemplate, member);
  return text;
}

// Letters, digits, '_' and '-' of text; anything else becomes '_'.
std::string IdText(const std::string& text) {
  // Works byte by byte, so "site/a" becomes "site_a" and a two-byte UTF-8 letter becomes two
  // underscores.
  std::string id = text;
  for (char& c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) c = '_';
  }
  return id;
}

// Keeps references to the subject, topics and prefix, so it must not outlive the call that
// supplied them.
class Builder {
 public:
  Builder(const DiscoverySubject& s, const TopicNames& topics, const std::string& prefix)
      : s_(s), topics_(topics), prefix_(prefix), node_(IdText(topics.prefix()) + "_" + s.config.name) {
    Json availability = Json::array();
    for (const std::string& topic : {topics.BridgeAvailability(), topics.Availability(s.config.name)}) {
      availability.push_back({{"topic", topic}, {"value_template", "{{ value_json.state }}"}});
    }
    common_["availability"] = std::move(availability);
    // With "all", both topics must report online; under the default mode the latest message on
    // either one would decide.
    common_["availability_mode"] = "all";
    Json device = Json::object();
    device["identifiers"] = Json::array({node_});
    device["name"] = s.config.name;
    // Facts the device did not give are left out rather than sent as empty strings.
    if (!s.facts.model_name.empty()) device["model"] = JsonText(s.facts.model_name);
    if (!s.facts.version.empty()) device["sw_version"] = JsonText(s.facts.version);
    if (!s.facts.mac.empty()) device["connections"] = Json::array({Json::array({"mac", JsonText(s.facts.mac)})});
    common_["device"] = std::move(device);
  }

  // The common keys are written last and would replace an entity's own key of the same name.
  // Object must be unique within the device, since it ends both the unique id and the topic: node
  // "site_cam1" with object "alarm_2" gives PREFIX/binary_sensor/site_cam1/alarm_2/config.
  void Add(const char* component, const std::string& object, const std::string& name, Json entity) {
    entity["name"] = name;
    entity["unique_id"] = node_ + "_" + object;
    for (const auto& [key, value] : common_.items()) entity[key] = value;
    messages_.push_back(Publication{prefix_ + "/" + component + "/" + node_ + "/" + object + "/config", Dump(entity), true});
  }

  void BinarySensor(const std::string& object, const std::string& name, const std::string& state_topic,
                    const char* member, const char* device_class) {
    Json e = Json::object();
    e["state_topic"] = state_topic;
    e["value_template"] = OnTemplate(member);
    if (device_class != nullptr) e["device_class"] = device_class;
    // The same payload also supplies the entity's attributes, so its other fields show up beside
    // the state.
    e["json_attributes_topic"] = state_topic;
    Add("binary_sensor", object, name, std::move(e));
  }

  void Switch(const std::string& object, const std::string& name, const std::string& state_topic,
              const char* member, const std::string& command_topic) {
    Json e = Json::object();
    e["state_topic"] = state_topic;
    e["value_template"] = OnTemplate(member);
    // These must equal what OnTemplate renders. Because a state topic is given, Home Assistant
    // shows a change once it is published there, not when the command is sent.
    e["state_on"] = "ON";
    e["state_off"] = "OFF";
    e["command_topic"] = command_topic;
    e["payload_on"] = "ON";
    e["payload_off"] = "OFF";
    Add("switch", object, name, std::move(e));
  }

  void Button(const std::string& object, const std::string& name, const std::string& command_topic,
              const char* payload) {
    Json e = Json::object();
    e["command_topic"] = command_topic;
    e["payload_press"] = payload;
    Add("button", object, name, std::move(e));
  }

  void Select(const std::string& object, const std::string& name, const std::string& state_topic,
              const std::string& command_topic) {
    Json e = Json::object();
    e["state_topic"] = state_topic;
    e["value_template"] = "{{ value_json.mode }}";
    e["command_topic"] = command_topic;
    e["options"] = ModeOptions();
    Add("select", object, name, std::move(e));
  }

  // Moves the list out, so it is called once, after the last entity.
  std::vector<Publication> Take() { return std::move(messages_); }

 private:
  const DiscoverySubject& s_;
  const TopicNames& topics_;
  const std::string& prefix_;
  const std::string node_;
  Json common_ = Json::object();
  std::vector<Publication> messages_;
};

std::string N(long n) { return std::to_string(n); }

}  // namespace

const std::vector<std::string>& ModeOptions() {
  // Built on first use and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<std::string> options = {"off",           "auto_track", "auto_pan",
                                                   "preset_sequence", "auto_sort",  "patrol"};
  return options;
}

std::vector<Publication> DiscoveryMessages(const DiscoverySubject& s, const TopicNames& topics,
                                           const std::string& discovery_prefix) {
  if (discovery_prefix.empty()) return {};
  Builder b(s, topics, discovery_prefix);
  const std::string& d = s.config.name;
  const ChannelPlan& plan = s.plan;
  if (plan.recorder) {
    b.BinarySensor("alarm", "Alarm", topics.Alarm(d), "active", "safety");
    for (long ch : plan.channels) {
      b.BinarySensor("alarm_" + N(ch), "Alarm input " + N(ch), topics.AlarmInput(d, ch), "active", "safety");
      b.BinarySensor("recording_" + N(ch), "Recording " + N(ch), topics.Recording(d, ch), "recording", "running");
    }
    // Without per-channel control a single switch uses the channel 0 topics, while the recording
    // sensors above still exist for each channel.
    if (plan.per_channel_recording) {
      for (long ch : plan.channels) {
        b.Switch("record_" + N(ch), "Record " + N(ch), topics.Recording(d, ch), "recording", topics.RecordingSet(d, ch));
      }
    } else {
      b.Switch("record", "Record", topics.Recording(d, 0), "recording", topics.RecordingSet(d, 0));
    }
  }
  for (long ch : plan.camera_channels) {
    b.BinarySensor("camera_" + N(ch), "Camera " + N(ch), topics.Camera(d, ch), "connected", "connectivity");
  }
  b.Button("alarm_reset", "Alarm reset", topics.AlarmSet(d), "RESET");
  for (long ch : plan.channels) {
    b.Select("mode_" + N(ch), "Automatic mode " + N(ch), topics.Operation(d, ch), topics.OperationSet(d, ch));
    // Channels 1 and 2 with presets 1 and 5 give four buttons, preset_1_1 to preset_2_5.
    for (long preset : s.config.presets) {
      b.Button("preset_" + N(ch) + "_" + N(preset), "Preset " + N(preset) + " (channel " + N(ch) + ")",
               topics.PresetSet(d, ch, preset), "RECALL");
    }
  }
  // The id carries the channel as well, because the same output number can occur on several
  // channels.
  for (const auto& [ch, output] : plan.aux_outputs) {
    b.Switch("aux_" + N(ch) + "_" + N(output), "Output " + N(output) + " (channel " + N(ch) + ")",
             topics.Aux(d, ch, output), "on", topics.AuxSet(d, ch, output));
  }
  return b.Take();
}

}  // namespace tarn::bridge
