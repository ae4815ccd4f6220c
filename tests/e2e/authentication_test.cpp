// HTTP authentication as the devices see it: a session answers the device's
// first Basic challenge and sends Basic at once from then on, one request per
// exchange; a device that changes to Digest is still answered; a wrong
// password is refused as before; a device that never asks never gets
// credentials.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kivara/kivara.h"
#include "sim/basic_auth.h"
#include "sim/scripted_device.h"
#include "sim/sim_device.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

// One logged request: its target with the time values masked, and how it
// authenticated ("" none, "Basic" or "Digest").
struct Sent {
  std::string target;
  std::string scheme;
  bool operator==(const Sent&) const = default;
};

void PrintTo(const Sent& s, std::ostream* os) { *os << s.scheme << (s.scheme.empty() ? "" : " ") << s.target; }

std::string SchemeOf(const sim::ReceivedRequest& request) {
  const std::string value = request.Header("Authorization");
  return value.substr(0, value.find(' '));
}

std::vector<Sent> SentTo(const std::vector<sim::ReceivedRequest>& log) {
  std::vector<Sent> out;
  for (const auto& r : log) out.push_back({MaskTimes(r.target), SchemeOf(r)});
  return out;
}

constexpr char kUser[] = "operator";
constexpr char kPassword[] = "op-2026";

sim::DeviceConfig RecorderConfig() {
  sim::DeviceConfig config;
  config.family = sim::Family::kBrisk;
  config.model_text = "BRK-1650H";
  config.user = kUser;
  config.password = kPassword;
  return config;
}

KivaraNetworkParam ParamsFor(long device_type, int port, const char* password = kPassword) {
  KivaraNetworkParam p = DefaultParams(device_type, port);
  p.UserName = kUser;
  p.Password = password;
  return p;
}

// Every operation after the session's first request costs one request per
// exchange on the simulated recorder, whichever channel carries it; a new
// session starts as before, with a request that gets the challenge.
TEST(AuthenticationTest, OnlyTheSessionsFirstRequestIsChallenged) {
  sim::SimDevice device(RecorderConfig());
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(ParamsFor(0, device.port())), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  const std::vector<Sent> login = SentTo(device.RequestLog());
  ASSERT_EQ(login.size(), 6u) << ::testing::PrintToString(login);
  EXPECT_EQ(login[0], (Sent{"/cgi-bin/getinfo.cgi?TEMP=N", ""}));
  EXPECT_EQ(login[1], (Sent{"/cgi-bin/getinfo.cgi?TEMP=N", "Basic"}));
  for (std::size_t i = 2; i < login.size(); ++i) EXPECT_EQ(login[i].scheme, "Basic") << login[i].target;

  char uid[17] = {};
  kivara.GetUID(uid, sizeof(uid));
  const std::string session = std::string("UID=") + uid;
  struct Operation {
    const char* name;
    std::function<long()> run;
    std::vector<std::string> targets;  // one request each
  } operations[] = {
      {"GetDeviceInfo",
       [&] {
         KivaraDeviceInfo info{};
         return kivara.GetDeviceInfo(&info);
       },
       {"/cgi-bin/getinfo.cgi?TEMP=N"}},
      {"AlarmOperation",
       [&] {
         return kivara.AlarmOperation({1, 1}, 0, nullptr);
       },
       {"/cgi-bin/alarm.cgi?" + session + "&CMD=RESET&TEMP=N"}},
      {"Logout", [&] { return kivara.Logout(); }, {"/cgi-bin/logout.cgi?" + session + "&TEMP=N"}},
  };
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    device.ClearRequestLog();
    ASSERT_EQ(op.run(), 0) << LastErrorOf(kivara).text;
    std::vector<Sent> expected;
    for (const std::string& t : op.targets) expected.push_back({t, "Basic"});
    EXPECT_EQ(SentTo(device.RequestLog()), expected);
  }

  device.ClearRequestLog();
  CKivara second;
  ASSERT_EQ(second.SetParameter(ParamsFor(0, device.port())), 0);
  KivaraDeviceInfo info{};
  EXPECT_EQ(second.GetDeviceInfo(&info), -1);  // not logged in: sends nothing
  ASSERT_EQ(second.Login(), 0) << LastErrorOf(second).text;
  const std::vector<Sent> again = SentTo(device.RequestLog());
  ASSERT_EQ(again.size(), 6u) << ::testing::PrintToString(again);
  EXPECT_EQ(again[0].scheme, "");
  EXPECT_EQ(again[1].scheme, "Basic");
  ASSERT_EQ(second.Logout(), 0);
}

// A wrong password gets 705 as it always did: from the challenged first
// request, and from a later request that carries Basic at once.
TEST(AuthenticationTest, WrongPasswordIsRefusedWithTheSameError) {
  sim::SimDevice device(RecorderConfig());
  CKivara kivara;
  KivaraNetworkParam p = ParamsFor(0, device.port(), "wrong");
  p.RetryCount = 1;
  ASSERT_EQ(kivara.SetParameter(p), 0);
  EXPECT_EQ(kivara.Login(), -1);
  EXPECT_EQ(LastErrorOf(kivara).code, -32202705);
  // Two attempts: the first answers the challenge, the second sends at once.
  EXPECT_EQ(SentTo(device.RequestLog()), (std::vector<Sent>{{"/cgi-bin/getinfo.cgi?TEMP=N", ""},
                                                            {"/cgi-bin/getinfo.cgi?TEMP=N", "Basic"},
                                                            {"/cgi-bin/getinfo.cgi?TEMP=N", "Basic"}}));

  device.ClearRequestLog();
  EXPECT_EQ(kivara.Login(), -1);
  EXPECT_EQ(LastErrorOf(kivara).code, -32202705);
  EXPECT_EQ(SentTo(device.RequestLog()),
            (std::vector<Sent>{{"/cgi-bin/getinfo.cgi?TEMP=N", "Basic"}, {"/cgi-bin/getinfo.cgi?TEMP=N", "Basic"}}));

  // The right password, set again, is taken at once.
  device.ClearRequestLog();
  ASSERT_EQ(kivara.SetParameter(ParamsFor(0, device.port())), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  const std::vector<Sent> login = SentTo(device.RequestLog());
  ASSERT_EQ(login.size(), 5u) << ::testing::PrintToString(login);
  for (const Sent& s : login) EXPECT_EQ(s.scheme, "Basic") << s.target;
  ASSERT_EQ(kivara.Logout(), 0);
}

TEST(AuthenticationTest, DeviceThatNeverAsksGetsNoCredentials) {
  ScriptedRecorder device(0, "BRK-1650H");
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  KivaraDeviceInfo info{};
  ASSERT_EQ(kivara.GetDeviceInfo(&info), 0) << LastErrorOf(kivara).text;
  ASSERT_EQ(kivara.Logout(), 0);
  const auto log = device.device().Requests();
  ASSERT_EQ(log.size(), 7u);  // five for the login, one each for the others
  for (const auto& r : log) EXPECT_EQ(r.Header("Authorization"), "") << r.target;
}

// A camera whose authentication the test switches between Basic and Digest.
// Digest is checked for its form only (scheme, user, nonce, response).
class SwitchingCamera {
 public:
  SwitchingCamera() {
    const std::string page = CameraInfoPage("KV-CM-104");
    device_.SetHandler("/cgi-bin/getinfo", [this, page](const sim::ReceivedRequest& r) {
      sim::ScriptedAnswer a;
      const std::string auth = r.Header("Authorization");
      if (digest_.load()) {
        const bool ok = auth.rfind("Digest ", 0) == 0 && auth.find("username=\"operator\"") != std::string::npos &&
                        auth.find("nonce=\"n0nce1\"") != std::string::npos &&
                        auth.find("response=\"") != std::string::npos;
        if (!ok) return Challenge("Digest realm=\"device\", nonce=\"n0nce1\", qop=\"auth\"");
      } else if (!sim::BasicAuthorizationMatches(auth, kUser, kPassword)) {
        return Challenge("Basic realm=\"device\"");
      }
      a.body = page;
      return a;
    });
  }
  static sim::ScriptedAnswer Challenge(const std::string& value) {
    sim::ScriptedAnswer a;
    a.status = 401;
    a.headers = {{"WWW-Authenticate", value}};
    return a;
  }
  void UseDigest(bool on) { digest_.store(on); }
  sim::ScriptedDevice& device() { return device_; }

 private:
  std::atomic<bool> digest_{false};
  sim::ScriptedDevice device_;
};

TEST(AuthenticationTest, DeviceThatChangesFromBasicToDigestIsStillAnswered) {
  SwitchingCamera camera;
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(ParamsFor(2, camera.device().port())), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  const std::string page = "/cgi-bin/getinfo?FILE=1&page=N";
  auto info = [&] {
    camera.device().ClearRequests();
    KivaraDeviceInfo record{};
    EXPECT_EQ(kivara.GetDeviceInfo(&record), 0) << LastErrorOf(kivara).text;
    EXPECT_STREQ(record.ModelName, "KV-CM-104");
    return SentTo(camera.device().Requests());
  };
  EXPECT_EQ(info(), (std::vector<Sent>{{page, "Basic"}}));

  camera.UseDigest(true);
  // Basic is refused with a Digest challenge: the exchange starts again
  // without credentials and answers the challenge.
  EXPECT_EQ(info(), (std::vector<Sent>{{page, "Basic"}, {page, ""}, {page, "Digest"}}));
  // Basic is not sent again; the session's next channel answers Digest at
  // once with the nonce the last challenge gave.
  EXPECT_EQ(info(), (std::vector<Sent>{{page, "Digest"}}));

  // Another session learns for itself: its first request goes without
  // credentials, whatever this session has learnt.
  {
    CKivara other;
    ASSERT_EQ(other.SetParameter(ParamsFor(2, camera.device().port())), 0);
    camera.device().ClearRequests();
    ASSERT_EQ(other.Login(), 0) << LastErrorOf(other).text;
    const std::vector<Sent> sent = SentTo(camera.device().Requests());
    ASSERT_EQ(sent.size(), 2u) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent[0].scheme, "");
    EXPECT_EQ(sent[1].scheme, "Digest");
  }
  // The other session's exchanges used the one idle client, which forgot
  // this session's nonce: the challenge is answered again, then at once.
  EXPECT_EQ(info(), (std::vector<Sent>{{page, ""}, {page, "Digest"}}));
  EXPECT_EQ(info(), (std::vector<Sent>{{page, "Digest"}}));

  // Back to Basic: the Digest answer is refused with a Basic challenge,
  // which is answered, and Basic goes at once from then on.
  camera.UseDigest(false);
  EXPECT_EQ(info(), (std::vector<Sent>{{page, "Digest"}, {page, "Basic"}}));
  EXPECT_EQ(info(), (std::vector<Sent>{{page, "Basic"}}));
}

}  // namespace
}  // namespace tarn::testing
