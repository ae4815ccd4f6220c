// What leaves the bridge: topic names, the outbox's order and coalescing,
// and the discovery documents of a device.
#include <gtest/gtest.h>

#include <set>

#include "bridge/channel_plan.h"
#include "bridge/discovery.h"
#include "bridge/outbox.h"
#include "bridge/topic_names.h"
#include "kivara/kivara_values.h"

namespace tarn::bridge {
namespace {

TEST(BridgeTopics, CommandTopicsAreRecognisedAndNothingElse) {
  // The prefix has two levels, so the parser has to match it as a whole and cannot simply take the
  // first level of a topic.
  const TopicNames t("site/kivara", "b1");
  EXPECT_EQ(t.BridgeAvailability(), "site/kivara/bridge/b1/availability");
  // Channel 0 adds no level to the topic; a real channel would follow as in recording/2.
  EXPECT_EQ(t.Recording("nvr", 0), "site/kivara/nvr/recording");
  EXPECT_EQ(t.AuxSet("enc", 2, 3), "site/kivara/enc/aux/2/3/set");

  const auto json = t.ParseCommandTopic("site/kivara/nvr/command");
  ASSERT_TRUE(json);
  EXPECT_TRUE(json->json);
  EXPECT_EQ(json->device, "nvr");
  const auto set = t.ParseCommandTopic("site/kivara/enc/aux/2/3/set");
  ASSERT_TRUE(set);
  EXPECT_FALSE(set->json);
  // Prefix, device and the closing "set" are stripped, which leaves the form that ParseSetCommand
  // takes.
  EXPECT_EQ(set->levels, (std::vector<std::string>{"aux", "2", "3"}));
  // State topics must not be read as commands, and neither must the bridge's own level, a "set"
  // with nothing before it, a prefix that matches only as text (kivaraX) or an empty device name.
  for (const char* other : {"site/kivara/nvr/recording/2", "site/kivara/nvr/info", "site/kivara/bridge/b1/command",
                            "site/kivara/nvr/set", "site/kivaraX/nvr/command", "other/nvr/command", "site/kivara",
                            "site/kivara//command"}) {
    EXPECT_FALSE(t.ParseCommandTopic(other)) << other;
  }
  // Every command topic is covered by a subscription.
  for (const std::string& topic : {t.Command("d"), t.AlarmSet("d"), t.RecordingSet("d", 0), t.RecordingSet("d", 4),
                                   t.AuxSet("d", 1, 1), t.OperationSet("d", 1), t.PresetSet("d", 1, 2)}) {
    // A simplified match: a filter counts when it has as many levels as the topic and the same
    // last level. The count matters because a + in an MQTT filter stands for exactly one level.
    bool covered = false;
    for (const std::string& filter : t.CommandSubscriptions()) {
      const std::size_t levels_filter = std::count(filter.begin(), filter.end(), '/');
      const std::size_t levels_topic = std::count(topic.begin(), topic.end(), '/');
      const std::string last_filter = filter.substr(filter.rfind('/'));
      covered |= levels_filter == levels_topic && topic.substr(topic.rfind('/')) == last_filter;
    }
    EXPECT_TRUE(covered) << topic;
    EXPECT_TRUE(t.ParseCommandTopic(topic)) << topic;
  }
}

TEST(BridgeOutbox, RetainedTopicsAreCoalescedAndSentAgainAfterAReconnection) {
  // The bound of 3 limits waiting events, as the last part of this test shows.
  Outbox out(3);
  int wakes = 0;
  out.SetWakeup([&] { ++wakes; });
  out.Retain("a", "1");
  out.Retain("b", "1");
  out.Retain("a", "2");  // still waiting: sent once, with the newest payload
  out.Retain("b", "1");  // unchanged: nothing new
  out.Event("e", "x");
  Publication p;
  ASSERT_TRUE(out.Next(&p));
  // The update of "a" replaced the payload in its old place in the queue, so it still goes out
  // before "b".
  EXPECT_EQ(p.topic, "a");
  EXPECT_EQ(p.payload, "2");
  EXPECT_TRUE(p.retain);
  ASSERT_TRUE(out.Next(&p));
  EXPECT_EQ(p.topic, "b");
  ASSERT_TRUE(out.Next(&p));
  EXPECT_EQ(p.topic, "e");
  EXPECT_FALSE(p.retain);
  EXPECT_FALSE(out.Next(&p));
  // At least one wakeup for each of the three new entries; extra ones are allowed.
  EXPECT_GE(wakes, 3);
  out.Retain("a", "2");  // sent already and unchanged
  EXPECT_FALSE(out.Next(&p));

  // An empty retained payload is how MQTT makes a broker forget a topic, so the removal has to be
  // sent as well.
  out.Unretain("b");
  out.Event("e", "late");
  out.ResendRetained();
  std::vector<std::pair<std::string, std::string>> sent;
  while (out.Next(&p)) sent.emplace_back(p.topic, p.payload);
  // Every retained topic first (a removed one as an empty payload), then the
  // event that waited.
  ASSERT_EQ(sent.size(), 3u);
  // Compared as a set because the order among retained topics is not promised, only that they
  // precede the event.
  EXPECT_EQ(std::set<std::string>({sent[0].first + "=" + sent[0].second, sent[1].first + "=" + sent[1].second}),
            (std::set<std::string>{"a=2", "b="}));
  EXPECT_EQ(sent[2].first, "e");

  // Events beyond the bound drop the oldest.
  for (int i = 0; i < 5; ++i) out.Event("e", std::to_string(i));
  std::vector<std::string> kept;
  while (out.Next(&p)) kept.push_back(p.payload);
  // Five events against a bound of 3: "0" and "1" are dropped, and the drop count below reports
  // those two.
  EXPECT_EQ(kept, (std::vector<std::string>{"2", "3", "4"}));
  EXPECT_EQ(out.TakeDroppedEvents(), 2u);
}

TEST(BridgeDiscovery, EntitiesFollowTheChannelPlan) {
  DeviceConfig config;
  config.name = "enc";
  config.family = kivara::device_type::kEncoder;
  config.channels = {2, 9};  // 9 is beyond the encoder's 4
  config.presets = {5};
  DeviceFacts facts;
  facts.model_name = "EN-202";
  facts.channel_count = 4;
  const ChannelPlan plan = MakeChannelPlan(config, facts);
  // Configured channels 2 and 9 are cut to those the device has, 1 to 4, which leaves 2.
  EXPECT_EQ(plan.channels, (std::vector<long>{2}));
  EXPECT_EQ(plan.camera_channels, (std::vector<long>{1}));
  EXPECT_EQ(AuxNumber(config.family, 3), 0);
  EXPECT_EQ(AuxNumber(config.family, 2), 2);
  EXPECT_EQ(AuxNumber(kivara::device_type::kCamera, 1), 0);

  const TopicNames topics("kivara", "main");
  const std::vector<Publication> docs = DiscoveryMessages({config, facts, plan}, topics, "ha");
  std::set<std::string> names;
  for (const Publication& p : docs) {
    EXPECT_TRUE(p.retain);
    names.insert(p.topic);
  }
  // The exact set is compared, so an extra entity fails as much as a missing one. The numbers come
  // from the plan: preset_2_5 is channel 2 with preset 5, and nothing appears for channel 9.
  EXPECT_EQ(names, (std::set<std::string>{
                       "ha/binary_sensor/kivara_enc/camera_1/config", "ha/button/kivara_enc/alarm_reset/config",
                       "ha/select/kivara_enc/mode_2/config", "ha/button/kivara_enc/preset_2_5/config",
                       "ha/switch/kivara_enc/aux_2_1/config", "ha/switch/kivara_enc/aux_2_2/config",
                       "ha/switch/kivara_enc/aux_2_3/config"}));
  // An empty discovery prefix switches discovery off.
  EXPECT_TRUE(DiscoveryMessages({config, facts, plan}, topics, "").empty());

  // Device texts of any bytes still make valid, plain-ASCII JSON.
  facts.model_name = std::string("EN\xE9\"\x01", 5);
  // The name's five bytes include 0xE9 followed by a quote, which is not valid UTF-8, and a
  // control character. A plain dump in nlohmann's default strict mode throws on the former.
  for (const Publication& p : DiscoveryMessages({config, facts, plan}, topics, "ha")) {
    // This holds whether char is signed or not: a byte such as 0xE9 is either negative or above
    // 0x7f, and fails both ways.
    for (char c : p.payload) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << p.topic;
    EXPECT_FALSE(Json::parse(p.payload, nullptr, false).is_discarded()) << p.payload;
  }
}

}  // namespace
}  // namespace tarn::bridge
