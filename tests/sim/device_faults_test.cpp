// The console's per-device faults: what a client meets while a device is
// slow, stalled, answers with an HTTP error, ends a session, reboots, and
// once it is normal again.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "identity/credential_encoding.h"
#include "sim/sim_console.h"
#include "sim/sim_device.h"

namespace tarn::sim {
namespace {

using Clock = std::chrono::steady_clock;

// Times come from the steady clock, so a change of the system time during a test cannot shift
// them.
long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A request that gets no HTTP answer leaves status at -1 and body empty, but ms is filled in
// either way, so a test can also time a failure.
struct Answer {
  int status = -1;  // -1: no answer
  std::string body;
  long long ms = 0;  // how long it took
};

// Each call uses its own client and so a connection of its own, which is why a device that is down
// shows up at once as -1. The read time-out of 5 seconds bounds how long a fault may hold an
// answer before the result turns into -1.
Answer Get(int port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  client.set_basic_auth("admin", "admin");
  client.set_connection_timeout(2);
  client.set_read_timeout(5);
  const Clock::time_point start = Clock::now();
  const auto result = client.Get(path.c_str());
  Answer answer;
  answer.ms = MsSince(start);
  if (result) {
    answer.status = result->status;
    answer.body = result->body;
  }
  return answer;
}

DeviceConfig Config(Family family) {
  DeviceConfig config;
  config.family = family;
  return config;
}

// The test framework builds a new fixture for each test, so both devices start without faults or
// sessions and nothing set by one test reaches another.
class DeviceFaultsTest : public ::testing::Test {
 protected:
  // For commands that must be accepted; a refusal is recorded with its text but does not stop the
  // test. Tests that expect a refusal call console_.Execute themselves.
  std::string Run(const std::string& command) {
    const SimConsole::Reply reply = console_.Execute(command);
    EXPECT_TRUE(reply.ok) << command << ": " << reply.text;
    return reply.text;
  }

  // A session of the recorder, through its login exchange.
  std::string Login() {
    const std::string start = Get(recorder_.port(), "/cgi-bin/start.cgi?UID=-1&TEMP=1").body;
    // The 10 is the length of the searched text up to and including the opening quote, so the key
    // runs from there to the closing quote.
    const std::size_t at = start.find("strKey = \"") + 10;
    const std::string key = start.substr(at, start.find('"', at) - at);
    // The key encodes both credentials and goes along unencoded in KEY, so one start answer
    // belongs to one login attempt.
    const std::string page = Get(recorder_.port(), "/cgi-bin/ulogin.cgi?USER=" + EncodeCredential("admin", key) +
                                                       "&PASS=" + EncodeCredential("admin", key) + "&KEY=" + key)
                                 .body;
    const std::size_t uid_at = page.find("?UID=") + 5;
    return page.substr(uid_at, page.find('&', uid_at) - uid_at);
  }

  // The page tells how the session stands: ALARMIND while it lives, FORCED LOGOUT once it was
  // ended, and a link to start.cgi when the device no longer knows the UID.
  std::string Status(const std::string& uid) {
    return Get(recorder_.port(), "/cgi-bin/status.cgi?UID=" + uid + "&HTML=sdk_status.html&TEMP=1").body;
  }

  // The order matters twice. The console numbers devices by their place in the list, so 1 is the
  // recorder and 2 the camera, and as the last member it is destroyed before the devices it points
  // to.
  SimDevice recorder_{Config(Family::kCobalt)};
  SimDevice camera_{Config(Family::kCamera)};
  SimConsole console_{{&recorder_, &camera_}};
};

TEST_F(DeviceFaultsTest, SlowStallAndHttpStatusUntilNormal) {
  const int port = camera_.port();
  EXPECT_LT(Get(port, "/cgi-bin/getinfo?FILE=1").ms, 1000);

  Run("slow 2 400");
  Answer slow = Get(port, "/cgi-bin/getinfo?FILE=1");
  EXPECT_EQ(slow.status, 200);
  EXPECT_GE(slow.ms, 400);
  EXPECT_NE(console_.Execute("state 2").text.find("behaviour: answers 400 ms late"), std::string::npos);

  // The delay is taken off first so that only the stall holds the next answer. The clock is read
  // before the stall command, so the time measured from it cannot come out shorter than the stall.
  Run("slow 2 0");
  const Clock::time_point stalled_at = Clock::now();
  Run("stall camera 1500");
  // Accepted and logged at once, answered once the stall is over.
  const std::size_t logged = camera_.RequestLog().size();
  auto stalled = std::async(std::launch::async, [port] { return Get(port, "/cgi-bin/getinfo?FILE=1&TEMP=7"); });
  // Waits up to about one second for the request to appear in the log; it must be there while its
  // answer is still held back.
  for (int i = 0; i < 200 && camera_.RequestLog().size() == logged; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(camera_.RequestLog().size(), logged + 1);
  // The answer must still be pending 1400 ms after the stall began, 100 ms before its end. If 50
  // ms have gone by, the wait is 1350 ms; if the thread comes here too late, the check is skipped
  // rather than failing falsely.
  const long long left = 1400 - MsSince(stalled_at);
  if (left > 0) EXPECT_EQ(stalled.wait_for(std::chrono::milliseconds(left)), std::future_status::timeout);
  const Answer late = stalled.get();
  EXPECT_EQ(late.status, 200);
  // Measured from the start of the stall, not by late.ms: the request was sent after the stall
  // began and so waited less than 1500 ms.
  EXPECT_GE(MsSince(stalled_at), 1500);
  EXPECT_LT(Get(port, "/cgi-bin/getinfo?FILE=1").ms, 1000);  // the stall has passed

  Run("http 2 503");
  EXPECT_EQ(Get(port, "/cgi-bin/getinfo?FILE=1").status, 503);
  EXPECT_EQ(Get(port, "/no/such/page").status, 503);
  // Limited to a path, the rest is answered as usual.
  Run("http 2 500 /cgi-bin/directctrl");
  EXPECT_EQ(Get(port, "/cgi-bin/directctrl?pan=0&tilt=0&zoom=0&focus=0").status, 500);
  EXPECT_EQ(Get(port, "/cgi-bin/getinfo?FILE=1").status, 200);
  EXPECT_NE(console_.Execute("state 2").text.find("behaviour: answers HTTP 500 to /cgi-bin/directctrl"),
            std::string::npos);
  Run("http 2 503");  // a status for every request again
  EXPECT_EQ(Get(port, "/cgi-bin/getinfo?FILE=1").status, 503);

  // normal ends a delay and a stall that requests are waiting out.
  Run("slow 2 5000");
  Run("stall 2 5000");
  auto waiting = std::async(std::launch::async, [port] { return Get(port, "/cgi-bin/getinfo?FILE=1"); });
  // Gives the request time to reach the device and start waiting. If it came after "normal", it
  // would be answered at once and prove nothing about the release.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Run("normal 2"), "normal\n");
  const Answer released = waiting.get();
  EXPECT_EQ(released.status, 200);
  // Either fault alone would hold the answer for about 5000 ms, so an answer within 2000 ms shows
  // that both were cut short.
  EXPECT_LT(released.ms, 2000);
  EXPECT_NE(console_.Execute("state 2").text.find("behaviour: normal\n"), std::string::npos);
}

TEST_F(DeviceFaultsTest, DownTakesTheForwardedPortsToo) {
  // The forwarded port is read once, before the device goes down, so the last check also shows
  // that "up" reopens the same port number.
  const int forwarded = recorder_.model().State().ptz.forwarded_ports[1];
  ASSERT_GT(forwarded, 0);
  Run("down 1");
  EXPECT_EQ(Get(recorder_.port(), "/cgi-bin/getinfo.cgi").status, -1);
  EXPECT_EQ(Get(forwarded, "/cgi-bin/camposiset?presetset=1").status, -1);
  EXPECT_EQ(Get(camera_.port(), "/cgi-bin/getinfo?FILE=1").status, 200);  // other devices serve on
  Run("up 1");
  EXPECT_EQ(Get(recorder_.port(), "/cgi-bin/getinfo.cgi").status, 200);
  EXPECT_EQ(Get(forwarded, "/cgi-bin/camposiset?presetset=1").status, 200);
}

TEST_F(DeviceFaultsTest, EndSessionEndsTheSessionOfTheNextRequestOnly) {
  const std::string first = Login();
  const std::string second = Login();
  ASSERT_NE(Status(first).find("ALARMIND"), std::string::npos) << Status(first);
  Run("end-session 1");
  EXPECT_NE(console_.Execute("state 1").text.find("ends the next session"), std::string::npos);
  // A request without a session leaves the mark for the next one.
  EXPECT_EQ(Get(recorder_.port(), "/cgi-bin/getinfo.cgi").status, 200);
  // The first session is the next to make a request with a UID, so it takes the mark. The second
  // one asks later and finds the mark used up.
  EXPECT_NE(Status(first).find("FORCED LOGOUT"), std::string::npos);
  EXPECT_NE(Status(first).find("FORCED LOGOUT"), std::string::npos);  // ended for good
  EXPECT_NE(Status(second).find("ALARMIND"), std::string::npos);      // the other session lives
  EXPECT_EQ(recorder_.model().ValidSessionCount(), 1u);

  const SimConsole::Reply camera = console_.Execute("end-session 2");
  EXPECT_FALSE(camera.ok);
  EXPECT_EQ(camera.text, "end-session is for recorders only\n");
}

TEST_F(DeviceFaultsTest, RebootIsDownForAWhileAndDropsEverySession) {
  const std::string uid = Login();
  ASSERT_NE(Status(uid).find("ALARMIND"), std::string::npos);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(Run("reboot 1 500"), "rebooting: down for 500 ms, every session dropped\n");
  EXPECT_EQ(recorder_.reach(), SimDevice::Reach::kRebooting);
  EXPECT_EQ(Get(recorder_.port(), "/cgi-bin/getinfo.cgi").status, -1);
  int status = -1;
  while (status != 200 && MsSince(start) < 5000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    status = Get(recorder_.port(), "/cgi-bin/getinfo.cgi").status;
  }
  EXPECT_EQ(status, 200);
  // The time runs from before the command, so an answer earlier than 500 ms would mean that the
  // reboot was cut short.
  EXPECT_GE(MsSince(start), 500);
  EXPECT_EQ(recorder_.reach(), SimDevice::Reach::kUp);
  EXPECT_EQ(Status(uid).find("ALARMIND"), std::string::npos);  // the session is gone: back to login
  EXPECT_NE(Status(uid).find("start.cgi"), std::string::npos);

  // "up" during a reboot ends it at once; "down" keeps the device down.
  Run("reboot 1 60000");
  // The 60000 ms are far longer than the test, so the answer right after "up" cannot come from the
  // reboot having run out.
  Run("up 1");
  EXPECT_EQ(Get(recorder_.port(), "/cgi-bin/getinfo.cgi").status, 200);
  Run("reboot 1 100");
  Run("down 1");
  // Sleeps well past the 100 ms of the reboot: its end must not bring up a device that was put
  // down in the meantime.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(recorder_.reach(), SimDevice::Reach::kDown);
  EXPECT_EQ(Get(recorder_.port(), "/cgi-bin/getinfo.cgi").status, -1);
  Run("normal 1");  // normal brings it up
  EXPECT_EQ(Get(recorder_.port(), "/cgi-bin/getinfo.cgi").status, 200);
}

// With two server threads a device answers two requests at once: a third
// waits for one of them.
TEST(SimDeviceThreads, AtMostThatManyRequestsAreAnsweredAtOnce) {
  // Port 0 lets the system choose a free port, which port() then reports; the last argument is the
  // number of server threads.
  SimDevice camera(Config(Family::kCamera), "127.0.0.1", 0, 2);
  camera.faults().SetSlow(500);
  const int port = camera.port();
  std::vector<std::future<Answer>> answers;
  for (int i = 0; i < 3; ++i) {
    answers.push_back(std::async(std::launch::async, [port] { return Get(port, "/cgi-bin/getinfo?FILE=1"); }));
  }
  std::vector<long long> took;
  for (auto& answer : answers) {
    const Answer a = answer.get();
    EXPECT_EQ(a.status, 200);
    took.push_back(a.ms);
  }
  std::sort(took.begin(), took.end());
  EXPECT_GE(took[0], 500);
  // Two requests take about 500 ms each side by side. The third waits for a thread and then for
  // its own delay, about 1000 ms in all; 950 leaves some room for requests that start a little
  // later.
  EXPECT_GE(took[2], 950) << "the third request was answered with the first two";
}

TEST_F(DeviceFaultsTest, BadArgumentsAreRefused) {
  // The list covers missing, surplus and non-numeric arguments, values just outside a range such
  // as 99 and 600, an unknown device, and paths without a leading slash, with a query or with a
  // second word.
  for (const char* command :
       {"stall 2 0", "stall 2", "slow 2 -5", "slow 2 x", "http 2 99", "http 2 600", "http 2", "reboot 2 soon",
        "reboot 2 1 2", "down", "down 9", "up 2 now", "normal 2 3", "end-session 1 2", "slow 2 3600001",
        "http 2 500 cgi-bin/directctrl", "http 2 500 /cgi-bin/directctrl?pan=1", "http 2 500 /a /b"}) {
    const SimConsole::Reply reply = console_.Execute(command);
    EXPECT_FALSE(reply.ok) << command;
  }
  // A refused command must leave the device as it was, so the camera is still up with neither a
  // delay nor a status set.
  EXPECT_EQ(camera_.reach(), SimDevice::Reach::kUp);
  EXPECT_EQ(camera_.faults().Current().slow_ms, 0);
  EXPECT_EQ(camera_.faults().Current().status, 0);
}

}  // namespace
}  // namespace tarn::sim
