// Commands end to end: published to the broker, carried out on the
// simulated device (its request log shows what it got), answered with a
// result; refused commands answered with an error and nothing sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bridge_environment.h"

namespace tarn::bridge_test {
namespace {

using sim::Family;

// Gives each test its own broker, five simulated devices of different families, a client and a
// running bridge. Mark and Send work together: Mark notes the length of a device's request log,
// Send publishes a command and waits for its result, and CommandRequests then returns what the
// device got since the mark.
class BridgeCommands : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env_.broker().Start());
    env_.AddDevice({"nvr", Family::kCobalt, "CBT-6407", "channels = [1, 2]"});
    env_.AddDevice({"brisk", Family::kBrisk, "", "channels = [1, 2]"});
    env_.AddDevice({"flint", Family::kFlint, "", "channels = [1]"});
    env_.AddDevice({"cam", Family::kCamera, "CM-104", ""});
    env_.AddDevice({"enc", Family::kEncoder, "", "channels = [1]"});
    // The client connects before the bridge starts, as WaitAllOnline reads the availability
    // messages through it. The config is written after the devices are added, because it holds
    // their ports.
    ASSERT_TRUE(env_.ConnectClient());
    ASSERT_TRUE(env_.StartBridge(env_.WriteConfig()));
    // An offline device refuses commands with code 3, so a test must not start before this has
    // passed.
    ASSERT_TRUE(env_.WaitAllOnline(10000));
  }

  // Publishes and waits for the device's (or the bridge's) next result.
  std::optional<Message> Send(const std::string& result_topic, const std::string& topic, const std::string& payload) {
    // Messages received so far are dropped first; otherwise the result of the previous command on
    // the same topic could pass as the answer to this one.
    env_.client().Forget();
    env_.client().Publish(topic, payload);
    return env_.client().WaitFor(result_topic, 5000);
  }

  std::size_t Mark(const std::string& device) { return env_.device(device).RequestLog().size(); }

  BridgeEnvironment env_;
};

struct CommandCase {
  const char* device;
  const char* topic;  // below kivara/DEVICE/
  const char* payload;
  std::vector<const char*> requests;  // in order, each a part of the request's target
};

// Each row marks the log, sends its command, reads the result and compares the new request. Both
// ways in are covered, JSON on the command topic and plain text on the "set" topics: RESET on
// alarm/set, say, must lead to one request with CMD=RESET. The rows share the devices, and the
// output states they leave behind are checked at the end.
TEST_F(BridgeCommands, EveryKindReachesTheDevice) {
  const CommandCase cases[] = {
      {"nvr", "command", R"({"command":"alarm_trigger","channel":5,"state":"on","id":"a"})",
       {"/cgi-bin/alarm.cgi?UID=", "&CMD=5&TEMP="}},
      {"nvr", "alarm/set", "RESET", {"/cgi-bin/alarm.cgi?UID=", "&CMD=RESET&TEMP="}},
      {"flint", "command", R"({"command":"alarm_trigger","channel":1,"state":"off"})", {"&CMD=RESET&TEMP="}},
      {"cam", "command", R"({"command":"alarm_reset"})", {"/cgi-bin/alarm_reset?display=suspend"}},
      {"nvr", "recording/2/set", "ON", {"/cgi-bin/rec.cgi?UID=", "&REC=ON&CAM=2&HTML=redirect.html&TEMP="}},
      {"nvr", "command", R"({"command":"recording","state":"off"})", {"&REC=OFF&HTML=redirect.html&TEMP="}},
      {"brisk", "recording/set", "ON", {"&REC=ON&HTML=redirect.html&TEMP="}},
      {"cam", "command", R"({"command":"preset","action":"store","preset":3})", {"/cgi-bin/camposiset?presetset=3&TEMP="}},
      {"cam", "preset/1/3/set", "RECALL", {"/cgi-bin/camctrl?preset=3&TEMP="}},
      {"cam", "command", R"({"command":"preset","action":"delete","preset":3})", {"/cgi-bin/camposiset?presetdel=3&TEMP="}},
      {"cam", "operation/1/set", "auto_pan", {"/cgi-bin/camctrl?atmode=atpan&TEMP="}},
      {"cam", "command", R"({"command":"mode","mode":"off"})", {"/cgi-bin/camctrl?atmode=off&TEMP="}},
      {"nvr", "command", R"({"command":"mode","mode":"auto_pan","channel":2})",
       {"/cgi-bin/camctl.cgi?UID=", "&CMD=AUTOPAN&CTRL=START&CH=2&TEMP="}},
      {"enc", "command", R"({"command":"mode","mode":"patrol","patrol":1})", {"/cgi-bin/camctrl?atmode=patrol&ch=1&TEMP="}},
      {"cam", "aux/1/1/set", "ON", {"/cgi-bin/pioctrl?almtrm=no&TEMP="}},
      {"enc", "command", R"({"command":"aux","output":3,"state":"on"})", {"/cgi-bin/pioctrl?almtrm=no&almtrmno=3&ch=1&TEMP="}},
      {"enc", "aux/1/2/set", "OFF", {"/cgi-bin/pioctrl?almtrm=nc&almtrmno=2&ch=1&TEMP="}},
      {"cam", "command", R"({"command":"position","pan":100,"tilt":0,"zoom":20,"focus":100})",
       {"/cgi-bin/absctrl?pan=100&tilt=0&zoom=20&focus=100&TEMP="}},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.topic + " " + c.payload);
    // Taken before publishing, since the request can be in the log before the result arrives.
    const std::size_t mark = Mark(c.device);
    const auto result =
        Send(BridgeEnvironment::Topic(c.device, "result"), BridgeEnvironment::Topic(c.device, c.topic), c.payload);
    ASSERT_TRUE(result);
    EXPECT_EQ(Member(result->payload, "ok"), "true") << result->payload;
    EXPECT_EQ(Member(result->payload, "code"), "0");
    const std::vector<std::string> sent = CommandRequests(env_.device(c.device), mark);
    // One command must cause exactly one request, polls and logins left out. The message asks for
    // an empty list first, because back() on an empty vector is undefined.
    ASSERT_EQ(sent.size(), 1u) << (sent.empty() ? "" : sent.back());
    // The parts stop at UID= and TEMP=, so the values that follow these names are not compared.
    for (const char* part : c.requests) EXPECT_NE(sent[0].find(part), std::string::npos) << sent[0];
  }
  // The correlation id comes back; the states that follow are published.
  MqttClient& client = env_.client();
  env_.client().Forget();
  client.Publish("kivara/cam/command", R"({"command":"mode","mode":"auto_pan","id":"x-17"})");
  const auto result = client.WaitFor("kivara/cam/result", 5000);
  ASSERT_TRUE(result);
  EXPECT_EQ(Member(result->payload, "id"), "\"x-17\"");
  EXPECT_EQ(Member(result->payload, "command"), "\"mode\"");
  EXPECT_TRUE(client.WaitFor("kivara/cam/operation/1",
                             [](const std::string& p) { return Member(p, "mode") == "\"auto_pan\""; }, 3000));
  // This client connects after the output commands have run and must still get the states they
  // left: output 1 of the camera and output 3 of the encoder on, output 2 of the encoder off.
  MqttClient late;
  ASSERT_TRUE(late.Connect(env_.broker().port(), "kivara/+/aux/#"));
  EXPECT_TRUE(late.WaitFor("kivara/cam/aux/1/1", [](const std::string& p) { return Member(p, "on") == "true"; }, 3000));
  EXPECT_TRUE(late.WaitFor("kivara/enc/aux/1/3", [](const std::string& p) { return Member(p, "on") == "true"; }, 3000));
  EXPECT_TRUE(late.WaitFor("kivara/enc/aux/1/2", [](const std::string& p) { return Member(p, "on") == "false"; }, 3000));
}

long long ReceivedMs(const sim::ReceivedRequest& r) { return r.received_ms; }

// The stops a camera got since mark (log index).
std::size_t StopsSince(const sim::SimDevice& device, std::size_t mark) {
  const std::vector<std::string> sent = CommandRequests(device, mark);
  // A stop is a movement request with all three speeds at 0. The prefix has its question mark
  // right after directctrl, so stops sent to the recorder, which go to directctrl.cgi, are not
  // counted.
  return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [](const std::string& target) {
    return target.rfind("/cgi-bin/directctrl?", 0) == 0 && target.find("pan=0&tilt=0&zoom=0") != std::string::npos;
  }));
}

// Looks at the log every 20 ms. The count is checked before the time, so stops that are already
// there give true even with ms at 0. The steady clock keeps the limit free from changes of the
// system time.
bool WaitForStops(const sim::SimDevice& device, std::size_t mark, std::size_t stops, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (StopsSince(device, mark) < stops) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The stop that ends a timed movement goes out in the background; when the
// camera refuses it, the bridge's second release (once the first has had its
// attempts: 1 s of time-out here, then 1 s) sends it again. One that was
// answered is not sent twice.
TEST(BridgeMovement, AFailedStopOfATimedMovementIsSentAgain) {
  // Built by hand and not with the BridgeCommands fixture, whose camera has no time-out or retry
  // settings of its own. With 1 s and no retries a failed stop is given up soon, and the second
  // release falls within the waits below.
  BridgeEnvironment env;
  ASSERT_TRUE(env.broker().Start());
  env.AddDevice({"cam", Family::kCamera, "CM-104", "timeout = 1\nretries = 0"});
  ASSERT_TRUE(env.ConnectClient());
  ASSERT_TRUE(env.StartBridge(env.WriteConfig()));
  ASSERT_TRUE(env.WaitAllOnline(10000));
  sim::SimDevice& cam = env.device("cam");
  // An ASSERT in a lambda leaves the lambda and not the test, so after a failed move the code
  // below it still runs.
  auto move = [&env](const char* payload) {
    env.client().Forget();
    env.client().Publish("kivara/cam/command", payload);
    const auto result = env.client().WaitFor("kivara/cam/result", 5000);
    ASSERT_TRUE(result);
    EXPECT_EQ(Member(result->payload, "ok"), "true") << result->payload;
  };

  // Its movement requests fail from now on, its status pages answer.
  const std::size_t mark = cam.RequestLog().size();
  move(R"({"command":"move","pan":100,"ms":600})");
  // Set after the movement was accepted and meant to take hold before its 600 ms are over, so that
  // the command itself succeeds and its stop fails.
  cam.faults().SetStatus(500, "/cgi-bin/directctrl");
  ASSERT_TRUE(WaitForStops(cam, mark, 1, 3000)) << "no stop after the movement";
  // This mark lies behind the refused stop, which the log holds too, so the next wait can be met
  // only by a repeat.
  const std::size_t refused = cam.RequestLog().size();
  cam.faults().SetStatus(0);
  EXPECT_TRUE(WaitForStops(cam, refused, 1, 4000)) << "the refused stop was not sent again";
  // That nothing more comes can be shown only by a fixed wait; a third stop within it would make
  // the count 2.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(StopsSince(cam, refused), 1u);

  // Answered at once: one stop, and nothing when the second release comes.
  const std::size_t again = cam.RequestLog().size();
  move(R"({"command":"move","tilt":-50,"ms":300})");
  ASSERT_TRUE(WaitForStops(cam, again, 1, 3000));
  // Longer than the 1 s + 1 s after which the second release comes, so a needless repeat would be
  // counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  EXPECT_EQ(StopsSince(cam, again), 1u);
}

TEST_F(BridgeCommands, TimedMovementEndsWithAStop) {
  const std::size_t mark = Mark("cam");
  const auto result =
      Send("kivara/cam/result", "kivara/cam/command", R"({"command":"move","pan":100,"tilt":-20,"ms":1200})");
  ASSERT_TRUE(result);
  EXPECT_EQ(Member(result->payload, "ok"), "true") << result->payload;
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  std::vector<sim::ReceivedRequest> moves;
  const std::vector<sim::ReceivedRequest> log = env_.device("cam").RequestLog();
  for (std::size_t i = mark; i < log.size(); ++i) {
    if (log[i].path == "/cgi-bin/directctrl") moves.push_back(log[i]);
  }
  // Three requests are the least that show the pattern: the first movement, one repeat and the
  // stop.
  ASSERT_GE(moves.size(), 3u);
  // The movement repeats until the stop, which comes after the time asked.
  EXPECT_NE(moves.front().target.find("pan=7&tilt=-2&zoom=0"), std::string::npos) << moves.front().target;
  EXPECT_NE(moves.back().target.find("pan=0&tilt=0&zoom=0"), std::string::npos) << moves.back().target;
  for (std::size_t i = 0; i + 1 < moves.size(); ++i) {
    EXPECT_EQ(moves[i].target.find("pan=0&tilt=0"), std::string::npos) << "a stop before the last request";
  }
  const long long took = ReceivedMs(moves.back()) - ReceivedMs(moves.front());
  // Measured on the device's side, from the first movement request to the stop. For the 1200 ms
  // asked, 1100 to 2300 ms pass, with more room above than below for a late stop.
  EXPECT_GE(took, 1100);
  EXPECT_LE(took, 2300);

  // A stop cuts a long movement short.
  const std::size_t again = Mark("nvr");
  // Left alone, this movement would run for a minute, far longer than the test, so a request with
  // zero speeds at the end comes from the stop command.
  ASSERT_TRUE(Send("kivara/nvr/result", "kivara/nvr/command", R"({"command":"move","channel":2,"zoom":2,"ms":60000})"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto stopped = Send("kivara/nvr/result", "kivara/nvr/command", R"({"command":"stop","channel":2})");
  ASSERT_TRUE(stopped);
  EXPECT_EQ(Member(stopped->payload, "ok"), "true") << stopped->payload;
  // Gives a movement that went on in spite of the stop the time to send again; its request would
  // then be the last one.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  const std::vector<std::string> sent = CommandRequests(env_.device("nvr"), again);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_NE(sent.front().find("/cgi-bin/directctrl.cgi?UID="), std::string::npos) << sent.front();
  EXPECT_NE(sent.front().find("&ZOOM=2&CH=2&"), std::string::npos) << sent.front();
  EXPECT_NE(sent.back().find("&DPAN=0&DTILT=0&ZOOM=0&CH=2&"), std::string::npos) << sent.back();
}

struct RefusalCase {
  const char* device;  // where the command goes
  const char* topic;
  // A std::string and not a char pointer, because one payload is put together at run time around
  // an id of 5000 characters.
  std::string payload;
  // In this table 1 goes with a payload or topic the bridge cannot accept, 6 with a command it
  // refuses for that device, and a negative number is the library's own error code.
  long code;
  const char* message;  // a part of the result's message
};

TEST_F(BridgeCommands, RefusedCommandsSendNothing) {
  // Where a value has a range, the rows step just outside it: channel 65 with a limit of 64, ms
  // 60001 with a limit of 60000. 18446744073709551615 is 2^64 - 1, which would turn into -1 in a
  // signed 64-bit number; it must get the same range message as 65.
  const RefusalCase cases[] = {
      {"cam", "command", "not json", 1, "not JSON"},
      {"cam", "command", "[1,2]", 1, "JSON object"},
      {"cam", "command", R"({"command":"dance"})", 1, "unknown command"},
      {"cam", "command", R"({"command":"stop","chanel":1})", 1, "unknown member \"chanel\""},
      {"cam", "command", R"({"command":"stop","channel":1.5})", 1, "whole number"},
      {"cam", "command", R"({"command":"stop","channel":"1"})", 1, "whole number"},
      {"cam", "command", R"({"command":"stop","channel":65})", 1, "from 1 to 64"},
      {"cam", "command", R"({"command":"stop","channel":18446744073709551615})", 1, "from 1 to 64"},
      {"cam", "command", R"({"command":"preset","action":"store","preset":0})", 1, "\"preset\" must be from 1"},
      {"cam", "command", R"({"command":"move","pan":10})", 1, "\"ms\" is missing"},
      {"cam", "command", R"({"command":"move","pan":10,"ms":60001})", 1, "\"ms\" must be from 1 to 60000"},
      {"cam", "command", R"({"command":"move","pan":300,"ms":100})", 1, "\"pan\" must be from -256 to 256"},
      {"cam", "command", R"({"command":"move","ms":100})", 1, "a speed"},
      {"cam", "command", R"({"command":"aux","state":"maybe"})", 1, "\"on\" or \"off\""},
      {"cam", "command", R"({"command":"mode","mode":"off","patrol":2})", 1, "patrol"},
      {"cam", "command", R"({"command":"stop","id":{"a":1}})", 1, "\"id\""},
      {"cam", "command", std::string(R"({"command":"stop","id":")") + std::string(5000, 'x') + "\"}", 1, "longer than"},
      {"cam", "aux/1/1/set", "MAYBE", 1, "ON or OFF"},
      {"cam", "aux/1/4/set", "ON", 1, "output in the topic"},
      {"cam", "operation/1/set", "dance", 1, "must be one of"},
      {"cam", "preset/1/0/set", "STORE", 1, "home position"},
      {"nvr", "recording/65/set", "ON", 1, "channel in the topic"},
      {"nvr", "recording/x/set", "ON", 1, "channel in the topic"},
      // The bridge's own refusals for what the device would do otherwise.
      {"brisk", "recording/2/set", "ON", 6, "all its channels together"},
      {"cam", "aux/2/1/set", "ON", 6, "no output 1 on channel 2"},
      // The library's refusal before any request.
      {"cam", "recording/set", "ON", -32120604, "not-supported device"},
  };
  std::vector<std::size_t> marks;
  // The marks are taken once, before the table, and compared after it, so a request caused by one
  // of its commands shows up at the end. The last loop must walk the same names in the same order,
  // as marks holds bare numbers: 0 is nvr, 1 is brisk, 2 is cam.
  for (const char* d : {"nvr", "brisk", "cam"}) marks.push_back(Mark(d));
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + c.topic + " " + c.payload.substr(0, 80));
    const auto result =
        Send(BridgeEnvironment::Topic(c.device, "result"), BridgeEnvironment::Topic(c.device, c.topic), c.payload);
    ASSERT_TRUE(result);
    EXPECT_EQ(Member(result->payload, "ok"), "false");
    EXPECT_EQ(Member(result->payload, "code"), std::to_string(c.code)) << result->payload;
    EXPECT_NE(TextMember(result->payload, "message").find(c.message), std::string::npos) << result->payload;
  }
  // A device the bridge does not serve: the bridge's own result topic.
  const auto unknown = Send("kivara/bridge/test/result", "kivara/ghost/command", R"({"command":"stop","id":9})");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(Member(unknown->payload, "code"), "2");
  EXPECT_EQ(Member(unknown->payload, "device"), "\"ghost\"");
  // The id was sent as a number and comes back as one, without quotes.
  EXPECT_EQ(Member(unknown->payload, "id"), "9");

  std::size_t i = 0;
  for (const char* d : {"nvr", "brisk", "cam"}) {
    EXPECT_EQ(CommandRequests(env_.device(d), marks[i++]), std::vector<std::string>{}) << d;
  }
}

TEST_F(BridgeCommands, AnOfflineDeviceRefusesCommands) {
  // Done before the device stops, because forgetting afterwards could drop the very message that
  // is waited for.
  env_.client().Forget();
  env_.StopDevice("brisk");
  ASSERT_TRUE(env_.client().WaitFor("kivara/brisk/availability",
                                    [](const std::string& p) { return Member(p, "state") == "\"offline\""; }, 8000));
  const auto result = Send("kivara/brisk/result", "kivara/brisk/alarm/set", "RESET");
  ASSERT_TRUE(result);
  // Code 3 is the answer for an offline device. The command goes out only after the bridge has
  // announced that state; before that it might still try the device.
  EXPECT_EQ(Member(result->payload, "code"), "3") << result->payload;
  EXPECT_NE(TextMember(result->payload, "message").find("offline"), std::string::npos) << result->payload;
}

}  // namespace
}  // namespace tarn::bridge_test
