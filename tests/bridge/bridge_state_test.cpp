// What the bridge publishes for devices of every family: availability,
// information, state and Home Assistant discovery, retained, and the
// changes at the devices as they happen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "bridge_environment.h"

namespace tarn::bridge_test {
namespace {

using sim::Family;

// The tests compare what the bridge publishes with the simulated devices' configuration and with
// changes made directly in their models. The first takes a snapshot of the broker's retained
// messages through a late subscriber and checks it topic by topic, with the discovery topics as
// complete sets. The second keeps one client connected, changes a device's model and waits for the
// matching message. An alarm counts as inactive only when the payload says false, so a missing
// message does not pass for a quiet alarm.
bool Active(const std::string& payload) { return Member(payload, "active") == "true"; }
bool Inactive(const std::string& payload) { return Member(payload, "active") == "false"; }

// One device of each family; the Cobalt records channel by channel.
void AddEveryFamily(BridgeEnvironment& env) {
  // Presets are listed once for the device and apply to each configured channel: channels 1 to 3
  // with preset 1 give the buttons preset_1_1, preset_2_1 and preset_3_1.
  env.AddDevice({"nvr", Family::kCobalt, "CBT-6407", "channels = [1, 2, 3]\npresets = [1]"});
  env.AddDevice({"brisk", Family::kBrisk, "", "channels = [1, 2]"});
  env.AddDevice({"flint", Family::kFlint, "", "channels = [1]"});
  // The configuration names a password file in the environment's folder, so the caller has to
  // write that file before it starts the bridge.
  env.AddDevice({"cam", Family::kCamera, "CM-104",
                 "presets = [1, 2]\npassword_file = \"" + env.dir() + "/cam.pw\""});
  // Channel 2 instead of 1, so that an entity numbered by position and not by channel would be
  // noticed.
  env.AddDevice({"enc", Family::kEncoder, "", "channels = [2]"});
}

// Messages with an empty payload are left out, because in MQTT an empty retained message deletes a
// topic. The slashes around the node name keep a device from matching another whose name merely
// begins the same way. The set drops repeated messages and can be compared with Expected directly.
std::set<std::string> DiscoveryTopics(const std::vector<Message>& messages, const std::string& device) {
  std::set<std::string> topics;
  const std::string node = "/kivara_" + device + "/";
  for (const Message& m : messages) {
    if (m.topic.rfind("homeassistant/", 0) == 0 && m.topic.find(node) != std::string::npos && !m.payload.empty()) {
      topics.insert(m.topic);
    }
  }
  return topics;
}

// Builds full topics from the short form component/object: switch/record_1 of nvr becomes
// homeassistant/switch/kivara_nvr/record_1/config. Each entry needs its slash, since the split is
// made at the first one.
std::set<std::string> Expected(const std::string& device, const std::vector<std::string>& entities) {
  std::set<std::string> topics;
  for (const std::string& e : entities) {
    const std::size_t slash = e.find('/');
    topics.insert("homeassistant/" + e.substr(0, slash) + "/kivara_" + device + "/" + e.substr(slash + 1) + "/config");
  }
  return topics;
}

TEST(BridgeState, EveryFamilyIsPublishedRetainedWithItsDiscovery) {
  BridgeEnvironment env;
  ASSERT_TRUE(env.broker().Start());
  AddEveryFamily(env);
  {
    // The camera's password comes from a file, the others' from the
    // environment.
    std::FILE* f = std::fopen((env.dir() + "/cam.pw").c_str(), "w");
    std::fputs("admin\n", f);
    std::fclose(f);
  }
  ASSERT_TRUE(env.ConnectClient());
  ASSERT_TRUE(env.StartBridge(env.WriteConfig()));
  ASSERT_TRUE(env.WaitAllOnline(10000));
  // The first poll after the login is complete once recording channels that
  // do not record are published.
  for (const char* topic : {"nvr/recording/3", "brisk/recording/2", "flint/recording/1"}) {
    // Asserted before the late subscriber connects, so that its snapshot is not taken halfway
    // through the first poll.
    ASSERT_TRUE(env.client().WaitFor(std::string(kPrefix) + "/" + topic, 5000)) << topic;
  }

  // A subscriber that comes later gets it all from the broker's store.
  MqttClient late;
  ASSERT_TRUE(late.Connect(env.broker().port()));
  ASSERT_TRUE(late.WaitFor("kivara/bridge/test/availability", 3000));
  // The wait above ends with the first match; the pause lets the other stored messages arrive
  // before the list is copied.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<Message> retained = late.Messages();
  // Gives the payload of the last message on a topic, or an empty string when there was none,
  // which the checks for absent topics below rely on. Along the way it expects each message on the
  // topic to carry the retained flag, which a broker sets on messages from its store and not on
  // ones passed on live.
  auto last = [&](const std::string& topic) -> std::string {
    std::string payload;
    for (const Message& m : retained) {
      if (m.topic == topic) {
        EXPECT_TRUE(m.retained) << topic;
        payload = m.payload;
      }
    }
    return payload;
  };
  EXPECT_EQ(Member(last("kivara/bridge/test/availability"), "state"), "\"online\"");
  for (const char* d : {"nvr", "brisk", "flint", "cam", "enc"}) {
    EXPECT_EQ(Member(last(BridgeEnvironment::Topic(d, "availability")), "state"), "\"online\"") << d;
  }
  EXPECT_EQ(Member(last("kivara/nvr/info"), "model"), "\"CBT-6407\"");
  // The count is what the recorder has, 64, while channels below lists the three that are
  // configured.
  EXPECT_EQ(Member(last("kivara/nvr/info"), "channel_count"), "64");
  EXPECT_EQ(Member(last("kivara/nvr/info"), "channels"), "[1,2,3]");
  // The configuration gives the simulator the short model name; the information shows the name
  // with its prefix.
  EXPECT_EQ(Member(last("kivara/cam/info"), "model"), "\"KV-CM-104\"");
  EXPECT_EQ(Member(last("kivara/enc/info"), "family"), "\"encoder\"");
  // Nothing of a session's secrets.
  EXPECT_EQ(last("kivara/nvr/info").find("uid"), std::string::npos);

  EXPECT_TRUE(Inactive(last("kivara/nvr/alarm")));
  EXPECT_TRUE(Inactive(last("kivara/nvr/alarm/2")));
  EXPECT_EQ(Member(last("kivara/nvr/recording/2"), "recording"), "false");
  // The topic without a channel number sums up the whole device, next to one topic for each
  // channel.
  EXPECT_EQ(Member(last("kivara/nvr/recording"), "recording"), "false");
  EXPECT_EQ(Member(last("kivara/nvr/camera/1"), "connected"), "true");
  EXPECT_EQ(Member(last("kivara/cam/camera/1"), "connected"), "true");
  EXPECT_EQ(Member(last("kivara/cam/operation/1"), "mode"), "\"off\"");
  EXPECT_EQ(Member(last("kivara/cam/aux/1/1"), "on"), "false");
  // Cameras and encoders report no alarm state.
  EXPECT_EQ(last("kivara/cam/alarm"), "");
  // Only the configured channels.
  EXPECT_EQ(last("kivara/nvr/recording/4"), "");
  EXPECT_EQ(last("kivara/enc/operation/1"), "");

  // Whole sets are compared, so a surplus entity fails as well as a missing one. Three channels
  // give 20 topics: six kinds of three, plus the device's alarm sensor and its reset button.
  EXPECT_EQ(DiscoveryTopics(retained, "nvr"),
            Expected("nvr", {"binary_sensor/alarm", "binary_sensor/alarm_1", "binary_sensor/alarm_2",
                             "binary_sensor/alarm_3", "binary_sensor/recording_1", "binary_sensor/recording_2",
                             "binary_sensor/recording_3", "switch/record_1", "switch/record_2", "switch/record_3",
                             "binary_sensor/camera_1", "binary_sensor/camera_2", "binary_sensor/camera_3",
                             "button/alarm_reset", "select/mode_1", "select/mode_2", "select/mode_3",
                             "button/preset_1_1", "button/preset_2_1", "button/preset_3_1"}));
  // A recorder that records all its channels together has one switch.
  EXPECT_EQ(DiscoveryTopics(retained, "brisk"),
            Expected("brisk", {"binary_sensor/alarm", "binary_sensor/alarm_1", "binary_sensor/alarm_2",
                               "binary_sensor/recording_1", "binary_sensor/recording_2", "switch/record",
                               "binary_sensor/camera_1", "button/alarm_reset", "select/mode_1", "select/mode_2"}));
  // The camera has no alarm sensor, matching the absent alarm topic above, yet it does have the
  // reset button.
  EXPECT_EQ(DiscoveryTopics(retained, "cam"),
            Expected("cam", {"binary_sensor/camera_1", "button/alarm_reset", "select/mode_1", "button/preset_1_1",
                             "button/preset_1_2", "switch/aux_1_1"}));
  // Mode and auxiliary switches carry the configured channel number 2, while the camera sensor is
  // numbered 1.
  EXPECT_EQ(DiscoveryTopics(retained, "enc"),
            Expected("enc", {"binary_sensor/camera_1", "button/alarm_reset", "select/mode_2", "switch/aux_2_1",
                             "switch/aux_2_2", "switch/aux_2_3"}));

  // One document in full: what Home Assistant needs to switch recording.
  const std::string record = last("homeassistant/switch/kivara_nvr/record_2/config");
  // The command topic is the state topic with /set added, so commands and reported states never
  // share a topic.
  EXPECT_EQ(Member(record, "command_topic"), "\"kivara/nvr/recording/2/set\"");
  EXPECT_EQ(Member(record, "state_topic"), "\"kivara/nvr/recording/2\"");
  EXPECT_EQ(Member(record, "payload_on"), "\"ON\"");
  EXPECT_EQ(Member(record, "unique_id"), "\"kivara_nvr_record_2\"");
  // With all, Home Assistant shows the entity as available only while both topics checked below
  // say online: the bridge's, which covers a dead bridge, and the device's own.
  EXPECT_EQ(Member(record, "availability_mode"), "\"all\"");
  EXPECT_NE(record.find("\"topic\":\"kivara/bridge/test/availability\""), std::string::npos);
  EXPECT_NE(record.find("\"topic\":\"kivara/nvr/availability\""), std::string::npos);
  EXPECT_NE(record.find("\"model\":\"CBT-6407\""), std::string::npos);
  const std::string mode = last("homeassistant/select/kivara_cam/mode_1/config");
  EXPECT_EQ(Member(mode, "options"), "[\"off\",\"auto_track\",\"auto_pan\",\"preset_sequence\",\"auto_sort\",\"patrol\"]");
  EXPECT_EQ(Member(mode, "command_topic"), "\"kivara/cam/operation/1/set\"");
  const std::string preset = last("homeassistant/button/kivara_cam/preset_1_2/config");
  // The first number is the channel and the second the preset, in the same order as in preset_1_2.
  EXPECT_EQ(Member(preset, "command_topic"), "\"kivara/cam/preset/1/2/set\"");
  EXPECT_EQ(Member(preset, "payload_press"), "\"RECALL\"");
}

TEST(BridgeState, ChangesAtTheDevicesArePublished) {
  BridgeEnvironment env;
  ASSERT_TRUE(env.broker().Start());
  env.AddDevice({"nvr", Family::kCobalt, "CBT-6407", "channels = [1, 2, 3]"});
  ASSERT_TRUE(env.ConnectClient());
  ASSERT_TRUE(env.StartBridge(env.WriteConfig()));
  ASSERT_TRUE(env.WaitAllOnline(10000));
  // The recording topics complete the first poll, so each topic has a starting state before the
  // test changes anything; the check of alarm/1 below reads one of these.
  ASSERT_TRUE(env.client().WaitFor("kivara/nvr/recording/3", 5000));
  MqttClient& c = env.client();

  // Channel and message number differ, so that swapping source and message in the payload would be
  // noticed.
  env.device("nvr").model().RaiseAlarm(2, 1);
  const auto alarm = c.WaitFor("kivara/nvr/alarm", Active, 5000);
  ASSERT_TRUE(alarm);
  EXPECT_EQ(Member(alarm->payload, "source"), "2");
  EXPECT_EQ(Member(alarm->payload, "message"), "1");
  EXPECT_TRUE(c.WaitFor("kivara/nvr/alarm/2", Active, 1000));
  // The other channel must stay inactive, so an alarm on channel 2 must not be reported for all
  // channels.
  EXPECT_TRUE(Inactive(c.Last("kivara/nvr/alarm/1")->payload));

  ASSERT_TRUE(env.device("nvr").model().SetRecording(3, true));
  const auto rec = c.WaitFor("kivara/nvr/recording/3", [](const std::string& p) {
    return Member(p, "recording") == "true";
  }, 5000);
  EXPECT_TRUE(rec);
  // The summary lists the recording channels, and the exact text [3] also rules out that 1 or 2
  // are reported as recording. A short wait is enough because the channel's own message has
  // already come.
  EXPECT_TRUE(c.WaitFor("kivara/nvr/recording", [](const std::string& p) { return Member(p, "channels") == "[3]"; },
                        1000));

  ASSERT_TRUE(env.device("nvr").model().DisconnectCamera(1));
  // Waits for the status value and then checks connected in the same payload, so the two members
  // have to agree within one message.
  const auto cam = c.WaitFor("kivara/nvr/camera/1", [](const std::string& p) {
    return Member(p, "status") == "2";
  }, 5000);
  ASSERT_TRUE(cam);
  EXPECT_EQ(Member(cam->payload, "connected"), "false");

  env.device("nvr").model().ClearAlarm();
  // Clearing has to reach the channel's topic too, not only the device's summary.
  EXPECT_TRUE(c.WaitFor("kivara/nvr/alarm/2", Inactive, 5000));
}

}  // namespace
}  // namespace tarn::bridge_test
