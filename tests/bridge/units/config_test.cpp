// The configuration file: what it gives, and what it refuses with the place
// of the mistake.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "bridge/bridge_config.h"
#include "bridge/secret.h"

namespace tarn::bridge {
namespace {

// The first device leaves user, password and timeout to device_defaults and its port to the
// built-in default, while the second overrides user, port and password source. Between them they
// show both directions of the inheritance.
constexpr const char kFull[] = R"(
[bridge]
id = "site-a"
workers = 4
relogin_min = 0.5

[broker]
host = "broker.example"
port = 8883
user = "bridge"
password_env = "BROKER_PW"
qos = 2
topic_prefix = "site/kivara"
discovery_prefix = ""

[broker.tls]
ca_file = "/etc/ca.pem"

[device_defaults]
user = "operator"
password_env = "DEVICE_PW"
timeout = 3

[[device]]
name = "lobby-nvr"
family = "cobalt"
host = "192.0.2.10"
channels = [3, 1]
presets = [2]

[[device]]
name = "gate_cam"
family = "camera"
host = "192.0.2.11"
port = 8080
user = "viewer"
password_file = "/run/gate.pw"
health_check = true
)";

TEST(BridgeConfig, AFullFileGivesEverySetting) {
  const BridgeConfig c = ParseConfig(kFull, "full.toml", ".");
  EXPECT_EQ(c.bridge.id, "site-a");
  EXPECT_EQ(c.bridge.workers, 4);
  EXPECT_DOUBLE_EQ(c.bridge.relogin_min_s, 0.5);
  EXPECT_EQ(c.broker.host, "broker.example");
  EXPECT_EQ(c.broker.port, 8883);
  // The file sets no client id, so it is built from the bridge id: "kivara-bridge-" followed by
  // "site-a".
  EXPECT_EQ(c.broker.client_id, "kivara-bridge-site-a");
  EXPECT_EQ(c.broker.password.env, "BROKER_PW");
  EXPECT_EQ(c.broker.qos, 2);
  EXPECT_EQ(c.broker.topic_prefix, "site/kivara");
  // An empty prefix that is written out stays empty and is not replaced by the default
  // "homeassistant". DiscoveryMessages gives no documents for an empty prefix.
  EXPECT_EQ(c.broker.discovery_prefix, "");
  EXPECT_EQ(c.broker.tls.ca_file, "/etc/ca.pem");
  ASSERT_EQ(c.devices.size(), 2u);
  const DeviceConfig& nvr = c.devices[0];
  // Family names are turned into device type numbers, here "cobalt" into 1 and "camera" into 2
  // further down.
  EXPECT_EQ(nvr.family, 1);
  EXPECT_EQ(nvr.port, 80);
  EXPECT_EQ(nvr.user, "operator");
  EXPECT_EQ(nvr.password.env, "DEVICE_PW");
  EXPECT_EQ(nvr.timeout_s, 3);
  // The file lists [3, 1]; the parser puts channels in ascending order.
  EXPECT_EQ(nvr.channels, (std::vector<long>{1, 3}));
  EXPECT_EQ(nvr.presets, (std::vector<long>{2}));
  const DeviceConfig& cam = c.devices[1];
  EXPECT_EQ(cam.family, 2);
  EXPECT_EQ(cam.port, 8080);
  EXPECT_EQ(cam.user, "viewer");
  // A device's own password source replaces the default one.
  EXPECT_EQ(cam.password.env, "");
  EXPECT_EQ(cam.password.file, "/run/gate.pw");
  EXPECT_TRUE(cam.health_check);
}

TEST(BridgeConfig, TheCommentedExampleIsValidAndStatesTheDefaults) {
  const BridgeConfig example = LoadConfig(KIVARA_BRIDGE_EXAMPLE);
  ASSERT_EQ(example.devices.size(), 2u);
  EXPECT_EQ(example.devices[0].name, "lobby-nvr");
  // Loading keeps the placeholder as text. It is expanded when ReadSecret opens the file, as the
  // last test here shows.
  EXPECT_EQ(example.devices[1].password.file, "${CREDENTIALS_DIRECTORY}/gate-camera");
  // What the example shows as defaults is what a file without them gives.
  const BridgeConfig defaults = ParseConfig("", "empty.toml", ".");
  // Whole sections are compared, so a default changed in the code but not in the example fails
  // here.
  EXPECT_EQ(example.bridge, defaults.bridge);
  EXPECT_EQ(example.broker, defaults.broker);
  // An empty file lists no devices, so the device defaults are taken from a default-constructed
  // DeviceConfig instead.
  DeviceConfig d;
  EXPECT_EQ(example.devices[0].timeout_s, d.timeout_s);
  EXPECT_EQ(example.devices[0].retries, d.retries);
  EXPECT_EQ(example.devices[0].port, d.port);
}

// These literals pin the defaults themselves; the test above only shows that the example and the
// parser agree on them.
TEST(BridgeConfig, AnEmptyFileGivesTheDefaults) {
  const BridgeConfig c = ParseConfig("", "empty.toml", ".");
  EXPECT_EQ(c.broker.host, "127.0.0.1");
  EXPECT_EQ(c.broker.port, 1883);
  EXPECT_EQ(c.broker.qos, 1);
  EXPECT_EQ(c.broker.topic_prefix, "kivara");
  EXPECT_EQ(c.broker.discovery_prefix, "homeassistant");
  EXPECT_EQ(c.broker.client_id, "kivara-bridge-main");
  EXPECT_TRUE(c.devices.empty());
}

struct Refusal {
  const char* text;
  const char* message;  // a part of the error
};

TEST(BridgeConfig, MistakesAreRefusedWithTheirPlace) {
  // A place is file:line:column. In the port row the column is 8, where the value begins in "port
  // = 0", while an unknown key is reported at the key itself, column 1. The name "bridge" is
  // refused for a device because the bridge's own topics use that level under the prefix. Rows
  // that expect only part of a sentence leave the rest of the wording free.
  const Refusal cases[] = {
      {"[bridge\n", "bad.toml:1"},
      {"[bridge]\nworkerz = 3\n", "bad.toml:2:1: unknown key \"workerz\" in bridge"},
      {"[broker]\nport = 0\n", "bad.toml:2:8: broker.port must be from 1 to 65535"},
      {"[broker]\nport = \"1883\"\n", "broker.port must be a whole number"},
      {"[broker]\npassword = \"secret\"\n", "a password is not kept in the configuration"},
      {"[broker]\npassword_env = \"A\"\npassword_file = \"/b\"\n", "not both"},
      {"[broker]\ntopic_prefix = \"a/+/b\"\n", "topic_prefix"},
      {"[broker]\ntopic_prefix = \"a//b\"\n", "topic_prefix"},
      {"[broker]\nqos = 3\n", "broker.qos must be from 0 to 2"},
      {"[broker.tls]\ncert_file = \"/c\"\n", "needs ca_file or ca_path"},
      {"[[device]]\nfamily = \"camera\"\nhost = \"h\"\n", "a device needs a name"},
      {"[[device]]\nname = \"a b\"\nfamily = \"camera\"\nhost = \"h\"\n", "device name"},
      {"[[device]]\nname = \"bridge\"\nfamily = \"camera\"\nhost = \"h\"\n", "not \"bridge\""},
      {"[[device]]\nname = \"x\"\nfamily = \"tv\"\nhost = \"h\"\n", "family must be"},
      {"[[device]]\nname = \"x\"\nfamily = \"camera\"\n", "needs a host"},
      {"[[device]]\nname = \"x\"\nfamily = \"camera\"\nhost = \"h\"\nchannels = [1, 1]\n", "holds 1 twice"},
      {"[[device]]\nname = \"x\"\nfamily = \"camera\"\nhost = \"h\"\nchannels = [65]\n", "from 1 to 64"},
      {"[[device]]\nname = \"x\"\nfamily = \"camera\"\nhost = \"h\"\ntimeout = 61\n", "timeout must be from 1 to 60"},
      {"[[device]]\nname = \"x\"\nfamily = \"camera\"\nhost = \"h\"\n"
       "[[device]]\nname = \"x\"\nfamily = \"camera\"\nhost = \"h\"\n",
       "\"x\" is used twice"},
      {"[bridge]\nshare_count = 2\nshare_index = 3\n", "share_index must be from 1 to share_count"},
      {"devices_file = \"/nonexistent/devices.toml\"\n", "cannot be read"},
  };
  for (const Refusal& r : cases) {
    SCOPED_TRACE(r.text);
    try {
      ParseConfig(r.text, "bad.toml", ".");
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const ConfigError& e) {
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
    }
  }
}

// Three bridges read the same 40 devices and each keeps its own share. No name may turn up twice
// and the sizes must add up to 40, which together mean that each device belongs to exactly one
// share.
TEST(BridgeConfig, SharesSplitOneDeviceListWithoutOverlap) {
  std::string list;
  for (int i = 0; i < 40; ++i) {
    list += "[[device]]\nname = \"dev" + std::to_string(i) + "\"\nfamily = \"flint\"\nhost = \"h\"\n";
  }
  std::size_t total = 0;
  std::set<std::string> seen;
  for (int index = 1; index <= 3; ++index) {
    const BridgeConfig c =
        ParseConfig("[bridge]\nshare_count = 3\nshare_index = " + std::to_string(index) + "\n" + list, "s.toml", ".");
    // devices_listed counts the whole list, before the devices of other shares are left out.
    EXPECT_EQ(c.devices_listed, 40u);
    // An even split would be about 13 each; the loose bound catches a badly skewed one without
    // fixing the exact sizes.
    EXPECT_GT(c.devices.size(), 5u);
    total += c.devices.size();
    for (const DeviceConfig& d : c.devices) EXPECT_TRUE(seen.insert(d.name).second) << d.name;
  }
  EXPECT_EQ(total, 40u);
  // The same on every machine and in every release.
  EXPECT_EQ(ShareOf("lobby-nvr", 7), 4);
  // Shares count from 1, like share_index. Changing how names map to shares would move devices
  // between bridges, so fixed results are pinned here.
  EXPECT_EQ(ShareOf("dev0", 2), 1);
  EXPECT_EQ(ShareOf("dev1", 2), 2);
}

TEST(BridgeSecret, PasswordsComeFromTheEnvironmentOrTheFirstLineOfAFile) {
  const std::string path = testing::TempDir() + "bridge-secret-test.pw";
  {
    // The unnamed stream is closed at the end of this statement, so the text is on disk before it
    // is read. The line ending is CR LF and the line holds a space: the first must be stripped,
    // the second kept.
    std::ofstream(path) << "s3cret word\r\nsecond line\n";
  }
  Secret secret;
  std::string error, warning;
  ASSERT_TRUE(ReadSecret(SecretSource{"", path}, &secret, &error, &warning)) << error;
  EXPECT_EQ(secret.value(), "s3cret word");
  setenv("BRIDGE_SECRET_TEST", "from-env", 1);
  ASSERT_TRUE(ReadSecret(SecretSource{"BRIDGE_SECRET_TEST", ""}, &secret, &error, &warning));
  EXPECT_EQ(secret.value(), "from-env");
  // An unset variable is an error that names the variable, not an empty password.
  EXPECT_FALSE(ReadSecret(SecretSource{"BRIDGE_SECRET_TEST_UNSET", ""}, &secret, &error, &warning));
  EXPECT_NE(error.find("BRIDGE_SECRET_TEST_UNSET is not set"), std::string::npos);
  EXPECT_FALSE(ReadSecret(SecretSource{"", path + ".missing"}, &secret, &error, &warning));
  // The error about the unreadable file must not contain the password read earlier.
  EXPECT_EQ(error.find("s3cret"), std::string::npos);
  // The same file is now reached through the placeholder, which is filled in from the environment
  // at the time of reading.
  setenv("CREDENTIALS_DIRECTORY", testing::TempDir().c_str(), 1);
  ASSERT_TRUE(ReadSecret(SecretSource{"", "${CREDENTIALS_DIRECTORY}/bridge-secret-test.pw"}, &secret, &error, &warning))
      << error;
  EXPECT_EQ(secret.value(), "s3cret word");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tarn::bridge
