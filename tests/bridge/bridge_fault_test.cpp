// The faults a service meets: a device that ends the session, goes away and
// comes back; a broker that is not there at the start, dies and restarts;
// SIGTERM, SIGHUP and a bridge killed outright; TLS to the broker; two
// bridges that share one device list.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <vector>
#include <thread>

#include "bridge_environment.h"

namespace tarn::bridge_test {
namespace {

using sim::Family;

// Each test starts a broker, simulated devices and the bridge, causes one kind of fault, and then
// judges the bridge from outside. It looks at the messages a client receives, at the requests the
// simulators logged, and at the bridge's exit status and log. Where a test is about retained state
// it connects a fresh client, because only a new subscription gets the broker's stored messages.
// The payload checks compare raw JSON text, so a string value is compared with its quotes, and a
// payload without the member counts as neither online nor offline.
bool Online(const std::string& p) { return Member(p, "state") == "\"online\""; }
bool Offline(const std::string& p) { return Member(p, "state") == "\"offline\""; }

// Compares the whole path, so a request to a longer path is not counted. The result covers all of
// the log, so a test that wants the effect of one event takes a count before it and compares
// afterwards.
int Count(const sim::SimDevice& device, const std::string& path) {
  int n = 0;
  for (const sim::ReceivedRequest& r : device.RequestLog()) n += r.path == path ? 1 : 0;
  return n;
}

TEST(BridgeFaults, ADeviceThatEndsTheSessionOrGoesAwayIsLoggedInAgain) {
  BridgeEnvironment env;
  ASSERT_TRUE(env.broker().Start());
  env.AddDevice({"nvr", Family::kCobalt, "", "channels = [1]"});
  env.AddDevice({"brisk", Family::kBrisk, "", "channels = [1]\nhealth_check = true"});
  env.AddDevice({"cam", Family::kCamera, "", ""});
  ASSERT_TRUE(env.ConnectClient());
  ASSERT_TRUE(env.StartBridge(env.WriteConfig()));
  ASSERT_TRUE(env.WaitAllOnline(10000));
  MqttClient& c = env.client();

  // The device ends every session (the library then reports 605 or the
  // failed polls): offline, then a new login.
  for (const char* name : {"nvr", "brisk"}) {
    // Both rounds run the same assertions, so the trace puts the device's name into a failure
    // message.
    SCOPED_TRACE(name);
    c.Forget();
    // Taken before the sessions are ended; a later reading could already include the new login.
    const int logins = Count(env.device(name), "/cgi-bin/ulogin.cgi");
    env.device(name).model().ForceLogoutAll();
    const std::string topic = BridgeEnvironment::Topic(name, "availability");
    // Offline has to be seen first: waiting for online alone would not show that the bridge
    // noticed the lost session.
    ASSERT_TRUE(c.WaitFor(topic, Offline, 8000));
    ASSERT_TRUE(c.WaitFor(topic, Online, 8000));
    // Exactly one more: with 1 login before, the count must be 2. A bridge that logs in repeatedly
    // for one lost session fails here.
    EXPECT_EQ(Count(env.device(name), "/cgi-bin/ulogin.cgi"), logins + 1);
  }
  // The new session delivers changes again.
  env.device("nvr").model().RaiseAlarm(1, 2);
  // The first argument of RaiseAlarm selects the channel topic, so alarm 2 on channel 1 appears
  // under alarm/1.
  EXPECT_TRUE(c.WaitFor("kivara/nvr/alarm/1", [](const std::string& p) { return Member(p, "active") == "true"; }, 5000));

  // Gone and back: a recorder needs a new login, a camera answers again.
  c.Forget();
  // Both devices are stopped before the first wait, so the bridge has to handle the two outages at
  // the same time.
  env.StopDevice("nvr");
  env.StopDevice("cam");
  ASSERT_TRUE(c.WaitFor("kivara/nvr/availability", Offline, 8000));
  const auto cam_off = c.WaitFor("kivara/cam/availability", Offline, 8000);
  ASSERT_TRUE(cam_off);
  // The reason is part of the published payload, so a subscriber can tell a silent camera from
  // other causes without the bridge's log.
  EXPECT_NE(cam_off->payload.find("does not answer"), std::string::npos) << cam_off->payload;
  // While away the login attempts fail and say why.
  const auto failing = c.WaitFor("kivara/nvr/availability", [](const std::string& p) {
    return Offline(p) && p.find("Login") != std::string::npos;
  }, 8000);
  // Asserted rather than expected, because the next line dereferences the result.
  ASSERT_TRUE(failing);
  EXPECT_NE(Member(failing->payload, "code"), std::nullopt);
  // Drops what was received during the outage, so the waits below are about the return of the
  // devices.
  c.Forget();
  env.RestartDevice("nvr");
  env.RestartDevice("cam");
  EXPECT_TRUE(c.WaitFor("kivara/nvr/availability", Online, 8000));
  EXPECT_TRUE(c.WaitFor("kivara/cam/availability", Online, 8000));
  // The restarted server has a fresh state, so no count from before the stop serves as a base
  // here, and more than one login is accepted.
  EXPECT_GE(Count(env.device("nvr"), "/cgi-bin/ulogin.cgi"), 1);
}

TEST(BridgeFaults, TheBrokerAbsentAtTheStartOrRestartedGetsTheRetainedStateAgain) {
  BridgeEnvironment env;
  env.AddDevice({"nvr", Family::kFlint, "", "channels = [1]"});
  env.AddDevice({"cam", Family::kCamera, "", ""});
  // The broker's port is chosen, but no broker listens yet.
  const int port = FreePort();
  // WriteConfig takes the port from the environment's broker, whose port is 0 until it has been
  // started. One short start therefore comes before the configuration is written, and the later
  // starts name the same port so that the configuration stays true.
  ASSERT_TRUE(env.broker().Start(port));
  env.broker().Stop();
  ASSERT_TRUE(env.StartBridge(env.WriteConfig()));
  // Long enough for the bridge to have met the absent broker; the next line then shows that it
  // keeps running instead of giving up.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  ASSERT_TRUE(env.bridge().running());
  ASSERT_TRUE(env.broker().Start(port));
  // The client can connect only now, since nothing listened on the port before.
  ASSERT_TRUE(env.ConnectClient());
  ASSERT_TRUE(env.WaitAllOnline(10000));

  // Killed: no retained message survives (no persistence); the bridge
  // reconnects and sends every one again.
  env.broker().Kill();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(env.broker().Start(port));
  MqttClient late;
  // A client of its own, because the environment's client was connected to the broker that was
  // just killed.
  ASSERT_TRUE(late.Connect(port));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(late.WaitFor("kivara/bridge/test/availability", Online, 8000));
  EXPECT_TRUE(late.WaitFor("kivara/nvr/availability", Online, 8000));
  // Without a predicate the wait is for a message on the topic, whatever its payload says. These
  // five topics cover information, state and discovery, for a recorder and for a camera.
  EXPECT_TRUE(late.WaitFor("kivara/nvr/info", 3000));
  EXPECT_TRUE(late.WaitFor("kivara/nvr/alarm", 3000));
  EXPECT_TRUE(late.WaitFor("homeassistant/binary_sensor/kivara_nvr/alarm/config", 3000));
  EXPECT_TRUE(late.WaitFor("kivara/cam/camera/1", 3000));
  // And takes commands again.
  late.Publish("kivara/nvr/alarm/set", "RESET");
  // The answer to a command comes on the device's result topic. Receiving it shows that the bridge
  // subscribed again after reconnecting, and did not merely publish.
  const auto result = late.WaitFor("kivara/nvr/result", 5000);
  ASSERT_TRUE(result);
  EXPECT_EQ(Member(result->payload, "ok"), "true") << result->payload;

  // A bridge that dies without a word: the broker publishes its last will.
  MqttClient watcher;
  // Subscribed before the kill, so it is connected when the will goes out. A killed process cannot
  // publish anything itself, so the offline message has to come from the broker.
  ASSERT_TRUE(watcher.Connect(port, "kivara/bridge/#"));
  env.bridge().Kill();
  EXPECT_TRUE(watcher.WaitFor("kivara/bridge/test/availability", Offline, 15000));
}

TEST(BridgeFaults, SigtermLogsOutOfEveryDeviceAndLeavesThemOffline) {
  BridgeEnvironment env;
  ASSERT_TRUE(env.broker().Start());
  env.AddDevice({"nvr", Family::kCobalt, "", "channels = [1]"});
  env.AddDevice({"flint", Family::kFlint, "", "channels = [1]"});
  env.AddDevice({"cam", Family::kCamera, "", ""});
  ASSERT_TRUE(env.ConnectClient());
  ASSERT_TRUE(env.StartBridge(env.WriteConfig()));
  ASSERT_TRUE(env.WaitAllOnline(10000));
  // A movement in progress is stopped before the logout.
  env.client().Publish("kivara/cam/command", R"({"command":"move","pan":50,"ms":30000})");
  // The result comes while the movement, set to last 30 seconds, is still running. A stop found in
  // the log right after the signal is therefore not the movement's own end.
  ASSERT_TRUE(env.client().WaitFor("kivara/cam/result", 5000));

  env.bridge().Signal(SIGTERM);
  // The request logs are read only after the process has ended, since the logouts are part of its
  // shutdown. Status 0 means it left in an orderly way and was not ended by the signal.
  EXPECT_EQ(env.bridge().Wait(10000), 0);
  EXPECT_EQ(Count(env.device("nvr"), "/cgi-bin/logout.cgi"), 1);
  EXPECT_EQ(Count(env.device("flint"), "/cgi-bin/logout.cgi"), 1);
  const std::vector<sim::ReceivedRequest> log = env.device("cam").RequestLog();
  ASSERT_FALSE(log.empty());
  std::string last_move;
  // Each match overwrites the one before, so what remains is the last movement request the camera
  // received. It must carry zero speed on both axes; an earlier stop followed by another movement
  // would not pass.
  for (const sim::ReceivedRequest& r : log) {
    if (r.path == "/cgi-bin/directctrl") last_move = r.target;
  }
  EXPECT_NE(last_move.find("pan=0&tilt=0"), std::string::npos) << last_move;

  MqttClient late;
  // Connects after the bridge has ended, so the offline states it gets were kept by the broker as
  // retained messages.
  ASSERT_TRUE(late.Connect(env.broker().port()));
  EXPECT_TRUE(late.WaitFor("kivara/bridge/test/availability", Offline, 3000));
  for (const char* d : {"nvr", "flint", "cam"}) {
    EXPECT_TRUE(late.WaitFor(BridgeEnvironment::Topic(d, "availability"), Offline, 3000)) << d;
  }
}

// A listening socket that takes connections and never answers.
class SilentDevice {
 public:
  // The port in addr is left at 0, so bind picks a free one and getsockname afterwards tells
  // which. Nothing calls accept: the kernel completes the connections in the listen queue, so a
  // client connects, sends its request and then waits. SOCK_CLOEXEC keeps the socket out of
  // programs started later, such as the bridge.
  SilentDevice() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd_, 16);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentDevice() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(BridgeFaults, SigtermCutsShortALoginThatWaitsForADeviceThatDoesNotAnswer) {
  BridgeEnvironment env;
  ASSERT_TRUE(env.broker().Start());
  env.AddDevice({"cam", Family::kCamera, "", ""});
  SilentDevice silent;
  BridgeEnvironment::ConfigOptions options;
  // Far below the device's timeout of 60 seconds, so the two limits can be told apart by the time
  // the shutdown takes.
  options.stop_timeout = 0.5;
  // Written by hand instead of with AddDevice, which would also start a simulator that answers.
  options.more_tables = "\n[[device]]\nname = \"mute\"\nfamily = \"flint\"\nhost = \"127.0.0.1\"\nport = " +
                        std::to_string(silent.port()) + "\ntimeout = 60\n";
  ASSERT_TRUE(env.ConnectClient());
  ASSERT_TRUE(env.StartBridge(env.WriteConfig("bridge.toml", options)));
  // Waits for the camera by name; the mute device cannot come online.
  ASSERT_TRUE(env.client().WaitFor("kivara/cam/availability", Online, 10000));
  // The login of "mute" now waits up to a minute for an answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto stop = std::chrono::steady_clock::now();
  env.bridge().Signal(SIGTERM);
  EXPECT_EQ(env.bridge().Wait(10000), 0);
  // Half a second of grace plus the cleanup fits well into 5 seconds, while waiting for the login
  // to time out would take up to a minute.
  EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(5));
  // Shows that the short stop came from cancelling the waiting request and not from a login that
  // had failed early.
  EXPECT_NE(env.bridge().Log().find("cancelling their requests"), std::string::npos);
  EXPECT_TRUE(env.client().WaitFor("kivara/mute/availability", Offline, 3000));
  EXPECT_TRUE(env.client().WaitFor("kivara/bridge/test/availability", Offline, 3000));
}

TEST(BridgeFaults, SighupAddsAndRemovesDevicesWithoutARestart) {
  BridgeEnvironment env;
  ASSERT_TRUE(env.broker().Start());
  env.AddDevice({"nvr", Family::kCobalt, "", "channels = [1]"});
  env.AddDevice({"cam", Family::kCamera, "", ""});
  env.AddDevice({"brisk", Family::kBrisk, "", "channels = [1]"});
  ASSERT_TRUE(env.ConnectClient());
  BridgeEnvironment::ConfigOptions options;
  // All three simulators run, but the bridge first knows only two of them; brisk is held back for
  // the reload.
  options.only = {"nvr", "cam"};
  const std::string config = env.WriteConfig("bridge.toml", options);
  ASSERT_TRUE(env.StartBridge(config));
  MqttClient& c = env.client();
  ASSERT_TRUE(c.WaitFor("kivara/nvr/availability", Online, 10000));
  ASSERT_TRUE(c.WaitFor("kivara/cam/availability", Online, 10000));

  // A configuration that cannot be read changes nothing.
  {
    // The inner scope closes the stream, so the broken text is in the file before the signal makes
    // the bridge read it.
    std::ofstream broken(config, std::ios::trunc);
    broken << "[bridge\n";
  }
  env.bridge().Signal(SIGHUP);
  // That nothing changes cannot be waited for, hence a fixed pause. SIGHUP ends a process that
  // does not handle it, so the running check below also shows that the signal is handled.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(env.bridge().running());
  EXPECT_NE(env.bridge().Log().find("not reloaded"), std::string::npos);

  // One reload covers three cases: nvr is removed, cam stays and brisk is added. The file name is
  // the same as before, because the running bridge reads again the path it was started with.
  options.only = {"cam", "brisk"};
  env.WriteConfig("bridge.toml", options);
  env.bridge().Signal(SIGHUP);
  EXPECT_TRUE(c.WaitFor("kivara/brisk/availability", Online, 10000));
  // The removed device is logged out and its retained topics are gone.
  for (int i = 0; i < 100 && Count(env.device("nvr"), "/cgi-bin/logout.cgi") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(Count(env.device("nvr"), "/cgi-bin/logout.cgi"), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The environment's client still holds the messages it got while nvr was configured. A new one
  // gets only what the broker stores now, so a topic that was cleared does not show up.
  MqttClient late;
  ASSERT_TRUE(late.Connect(env.broker().port()));
  ASSERT_TRUE(late.WaitFor("kivara/brisk/info", 3000));
  // The wait above returns at the first matching message; the pause lets the rest of the retained
  // messages arrive before the list is searched.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (const Message& m : late.Messages()) {
    // The state topics have the device's name as a level of its own, the discovery topics have it
    // with the kivara_ prefix, so it takes two searches.
    EXPECT_EQ(m.topic.find("kivara/nvr/"), std::string::npos) << m.topic;
    EXPECT_EQ(m.topic.find("/kivara_nvr/"), std::string::npos) << m.topic;
  }
  // The device that stayed kept its session.
  EXPECT_TRUE(late.WaitFor("kivara/cam/availability", Online, 1000));
  // The search begins at the reload, because the login at the start wrote the same line.
  EXPECT_EQ(env.bridge().Log().find("cam: logged in", env.bridge().Log().find("reloading")), std::string::npos);
}

TEST(BridgeFaults, TwoBridgesShareOneDeviceList) {
  BridgeEnvironment env;
  ASSERT_TRUE(env.broker().Start());
  const std::vector<std::string> names = {"d1", "d2", "d3", "d4", "d5", "d6"};
  for (const std::string& n : names) env.AddDevice({n, Family::kFlint, "", "channels = [1]"});
  // One device list, in a file of its own that both configurations name.
  std::ofstream(env.dir() + "/devices.toml") << env.DeviceTables();
  // Shares are numbered from 1, and both bridges name the same count. The devices_file key goes
  // into top because in TOML a key after a table header would belong to that table. Leaving out
  // the device tables makes the shared file the only source of devices.
  auto write_bridge = [&](int index) {
    BridgeEnvironment::ConfigOptions options;
    options.id = "b" + std::to_string(index);
    options.top = "devices_file = \"devices.toml\"\n";
    options.bridge_extra = "share_count = 2\nshare_index = " + std::to_string(index) + "\n";
    options.devices = false;
    return env.WriteConfig("bridge" + std::to_string(index) + ".toml", options);
  };
  // The environment holds one bridge process, so the second needs its own Child and its own log
  // name.
  Child second;
  ASSERT_TRUE(env.ConnectClient());
  ASSERT_TRUE(env.StartBridge(write_bridge(1)));
  ASSERT_TRUE(env.StartBridge(write_bridge(2), &second, "bridge2.log"));
  ASSERT_TRUE(env.WaitAllOnline(10000));
  std::map<std::string, int> served;
  for (const std::string& n : names) {
    const auto info = env.client().WaitFor(BridgeEnvironment::Topic(n, "info"), 3000);
    ASSERT_TRUE(info) << n;
    const std::optional<std::string> bridge = Member(info->payload, "bridge");
    ASSERT_TRUE(bridge) << info->payload;
    ++served[*bridge];
  }
  // Each device by one bridge; each bridge with a share.
  ASSERT_EQ(served.size(), 2u);
  // With two ids and six devices, the sum is 6 only if the ids are b1 and b2. No even split is
  // demanded: 5 and 1 would pass, 6 and 0 would not.
  EXPECT_EQ(served["\"b1\""] + served["\"b2\""], 6);
  EXPECT_GT(served["\"b1\""], 0);
  EXPECT_GT(served["\"b2\""], 0);
  for (const Child* b : std::vector<const Child*>{&env.bridge(), &second}) {
    // Each bridge reports its share out of the full list, so both have read all six entries and
    // chosen among them.
    EXPECT_NE(b->Log().find("of 6 devices (share"), std::string::npos) << b->Log();
  }
  EXPECT_TRUE(env.client().WaitFor("kivara/bridge/b1/availability", Online, 3000));
  EXPECT_TRUE(env.client().WaitFor("kivara/bridge/b2/availability", Online, 3000));
}

#if defined(OPENSSL_PATH)
// Gives the status of std::system as it is; 0 means the shell ran and the command succeeded.
int Shell(const std::string& command) { return std::system(command.c_str()); }

TEST(BridgeFaults, TlsToTheBroker) {
  if (std::string(OPENSSL_PATH).empty()) GTEST_SKIP() << "openssl is not installed";
  BridgeEnvironment env;
  const std::string d = env.dir();
  const std::string openssl = std::string(OPENSSL_PATH) + " ";
  // A test CA and the broker's certificate for 127.0.0.1.
  ASSERT_EQ(Shell(openssl + "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=test-ca "
                "-keyout " + d + "/ca.key -out " + d + "/ca.pem 2>/dev/null"), 0);
  // The broker's key and a signing request, which the CA signs two steps below.
  ASSERT_EQ(Shell(openssl + "req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 "
                "-keyout " + d + "/server.key -out " + d + "/server.csr 2>/dev/null"), 0);
  {
    // The address goes into a subjectAltName entry of type IP, because a client that connects to
    // an address compares it with that entry and not with the common name.
    std::ofstream(d + "/ext.cnf") << "subjectAltName=IP:127.0.0.1\n";
  }
  ASSERT_EQ(Shell(openssl + "x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
                "/ca.key -CAcreateserial -days 1 -extfile " + d + "/ext.cnf -out " + d + "/server.pem 2>/dev/null"), 0);
  // The broker, started as root, reads them as its own unprivileged user.
  ASSERT_EQ(Shell("chmod 0755 " + d + " && chmod 0644 " + d + "/server.key " + d + "/server.pem " + d + "/ca.pem"), 0);
  // The broker's plain listener is the tests' view; the bridge uses TLS.
  const int tls_port = FreePort();
  // The certificates have to exist by now, since the broker loads them when it starts. Port 0
  // gives the plain listener a free port, and the extra lines add the TLS listener next to it.
  ASSERT_TRUE(env.broker().Start(0, "listener " + std::to_string(tls_port) + " 127.0.0.1\ncafile " + d +
                                        "/ca.pem\ncertfile " + d + "/server.pem\nkeyfile " + d + "/server.key\n"));
  env.AddDevice({"cam", Family::kCamera, "", ""});
  ASSERT_TRUE(env.ConnectClient());
  BridgeEnvironment::ConfigOptions options;
  // Overrides the default, which would be the plain listener's port and would leave TLS untested.
  options.broker_port = tls_port;
  // The CA was made for this test and is in no system store, so the bridge has to be told about
  // it.
  options.broker_tables = "[broker.tls]\nca_file = \"" + d + "/ca.pem\"\n";
  const std::string config = env.WriteConfig("bridge.toml", options);
  ASSERT_TRUE(env.StartBridge(config));
  // The client watches on the plain listener while the bridge knows only the TLS port, so device
  // states seen here came in through TLS.
  EXPECT_TRUE(env.WaitAllOnline(10000));
  EXPECT_NE(env.broker().Log().find("New client connected"), std::string::npos);
}
#endif

}  // namespace
}  // namespace tarn::bridge_test
