// Login, logout and SetUID against scripted devices: the exact requests, the
// device's refusals, malformed answers and the identification's checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identity/credential_encoding.h"
#include "kivara/kivara.h"
#include "sim/scripted_device.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

// Each target must equal its pattern, in which "N" stands for a time value.
void ExpectTargets(const std::vector<std::string>& targets, const std::vector<std::string>& patterns) {
  // Stops before the loop could index past the shorter list, and prints the targets received. It
  // leaves only this helper; the calling test goes on.
  ASSERT_EQ(targets.size(), patterns.size()) << ::testing::PrintToString(targets);
  for (std::size_t i = 0; i < patterns.size(); ++i) EXPECT_EQ(MaskTimes(targets[i]), patterns[i]);
}

// Returns the UID the client holds, which reads "-1" while nobody is logged in. The buffer has
// room for the longest UID, 16 characters, and a terminator, and starts zeroed so that it is a
// valid string even if the call writes nothing.
std::string Uid(CKivara& kivara) {
  char uid[17] = {};
  kivara.GetUID(uid, sizeof(uid));
  return uid;
}

// One device family with the requests its login must send, in order, and the UID the client must
// hold afterwards.
struct FamilyCase {
  long device_type;
  const char* model;
  std::vector<std::string> requests;
  const char* uid;
};

TEST(LoginTest, EachFamilySendsItsExactSequence) {
  // The credentials are encoded with the key from the device's first answer, so the expected text
  // must use that same key.
  const std::string user = EncodeCredential("admin", "K3y");
  const std::string pass = EncodeCredential("secret", "K3y");
  // The order follows from what each step needs: the information page identifies the model, the
  // start request still carries UID -1 and brings the key, the login request turns the key into a
  // UID, and only then can the last two requests name it.
  const std::vector<std::string> recorder = {
      "/cgi-bin/getinfo.cgi?TEMP=N",
      "/cgi-bin/start.cgi?UID=-1&TEMP=N",
      "/cgi-bin/ulogin.cgi?USER=" + user + "&PASS=" + pass + "&KEY=K3y&TEMP=N",
      "/cgi-bin/settimeout.cgi?UID=UID0001&TIMEOUT=90&TEMP=N",
      "/cgi-bin/status.cgi?UID=UID0001&HTML=sdk_status.html&TEMP=N",
  };
  // Cobalt asks for one page more, after the common sequence, so it extends a copy of the list.
  std::vector<std::string> cobalt = recorder;
  cobalt.push_back("/cgi-bin/hdrinfo.cgi?TEMP=N");
  // Cameras and encoders open no session: a single request identifies them and the UID becomes
  // "0".
  const FamilyCase cases[] = {
      {0, "BRK-1650H", recorder, "UID0001"},
      {1, "CBT-6407", cobalt, "UID0001"},
      {4, "FLT-1600", recorder, "UID0001"},
      {2, "CM-104", {"/cgi-bin/getinfo?FILE=1&page=N"}, "0"},
      {3, "EN-202", {"/cgi-bin/getinfo?FILE=1&page=N"}, "0"},
  };
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.model);
    ScriptedRecorder device(c.device_type, c.model);
    CKivara kivara;
    ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
    ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
    EXPECT_EQ(Uid(kivara), c.uid);
    ExpectTargets(device.Targets(), c.requests);
    // The headers must be the same on every request of the sequence, not only on the first.
    for (const auto& request : device.device().Requests()) {
      EXPECT_EQ(request.Header("Connection"), "Close");
      EXPECT_EQ(request.Header("User-Agent"), "Vudovazur-Avu");
    }

    // A second login is refused and sends nothing.
    device.device().ClearRequests();
    // The refusal comes from the client itself. In the codes of these tests the last three digits
    // are the detail, here 601, and the two before them differ by call: 02 for Login, 03 for
    // Logout, 04 for SetUID and 23 for GetDeviceInfo.
    EXPECT_EQ(kivara.Login(), -1);
    EXPECT_EQ(LastErrorOf(kivara).code, -32102601);
    EXPECT_TRUE(device.Targets().empty());

    ASSERT_EQ(kivara.Logout(), 0);
    EXPECT_EQ(Uid(kivara), "-1");
    // Without a session there is nothing to end on the device, so only the client's own state is
    // reset.
    if (c.device_type == 2 || c.device_type == 3) {
      EXPECT_TRUE(device.Targets().empty());
    } else {
      // The requests were cleared before the second login, so the logout must be the only one
      // recorded.
      ExpectTargets(device.Targets(), {"/cgi-bin/logout.cgi?UID=UID0001&TEMP=N"});
    }
  }
}

// When the first answer already holds a UID, no key is exchanged and the UID goes into the later
// requests unchanged, punctuation included.
TEST(LoginTest, DirectUidSkipsTheSecondRequest) {
  ScriptedRecorder device(0, "BRK-0950");
  device.Change([](auto& p) { p.start = UidAnswer("Zx9-8.7:6"); });
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  EXPECT_EQ(Uid(kivara), "Zx9-8.7:6");
  EXPECT_TRUE(device.TargetsOf("/cgi-bin/ulogin.cgi").empty());
  ExpectTargets(device.TargetsOf("/cgi-bin/settimeout.cgi"),
                {"/cgi-bin/settimeout.cgi?UID=Zx9-8.7:6&TIMEOUT=90&TEMP=N"});
}

// The second answer is left empty in rows where the first one settles the login.
struct AnswerCase {
  const char* start;   // first answer
  const char* ulogin;  // second answer
  long code;           // 0: logged in
};

TEST(LoginTest, DeviceRefusalsAndMalformedAnswers) {
  // These strings must outlive the table, whose rows keep pointers into them.
  const std::string key = KeyAnswer("K3y");
  const std::string ok = UidAnswer("UID0001");
  // A refusal shows its detail at the end of the code: "02" maps to 603 and gives -32202603.
  // Malformed answers share detail 602 and differ from refusals in the third digit, 1 instead of
  // 2.
  const AnswerCase cases[] = {
      {"QT84_ERR=01\r\n", "", -32202624},
      {"QT84_ERR=02\r\n", "", -32202603},
      {"QT84_ERR=\"02\"\r\n", "", -32202603},
      {"QT84_ERR=03", "", -32202625},
      {"QT84_ERR=04", "", -32202626},
      {"QT84_ERR=06", "", -32202627},
      {"QT84_ERR=07", "", -32202628},
      {"QT84_ERR=09", "", -32202629},
      {"QT84_ERR=10", "", -32202630},
      {"QT84_ERR=11", "", -32202631},
      {"QT84_ERR=12", "", -32202632},
      {"QT84_ERR=13", "", -32202633},
      {"QT84_ERR=14", "", -32202634},
      {"QT84_ERR=15", "", -32202635},
      {"QT84_ERR=16", "", -32202636},
      // 99 is no code of the first answer: the examination goes on.
      {"QT84_ERR=99 var strKey = \"K3y\";", ok.c_str(), 0},
      {"QT84_ERR=99", "", -32102602},
      {"QT84_ERR=05 Login Error", "", -32202638},
      {"Login Error", "", -32202638},
      {"nothing of interest", "", -32102602},
      {"go ?UID=ABC without end", "", -32102602},
      {"var strKey = \"K3y;", "", -32102602},
      // Values that would go into later requests are checked.
      {"?UID=ABCDEFGHIJKLMNOPQ&", "", -32102602},
      {"?UID=A/B&", "", -32102602},
      {"var strKey = \"0123456789ABCDEF\";", "", -32102602},
      {"var strKey = \"K&y\";", "", -32102602},
      // Second answers.
      {key.c_str(), "QT84_ERR=02", -32202603},
      {key.c_str(), "QT84_ERR=\"16\"", -32202636},
      {key.c_str(), "QT84_ERR=99", -32202637},
      {key.c_str(), "QT84_ERR=05", -32202638},
      {key.c_str(), "QT84_ERR=08", -32202638},
      {key.c_str(), "Login Error", -32202638},
      {key.c_str(), "?UID=NOAMP", -32102602},
      {key.c_str(), "welcome", -32102602},
      {key.c_str(), "?UID=A B&", -32102602},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " / " + c.ulogin);
    ScriptedRecorder device(1, "CBT-1603");
    device.Change([&](auto& p) {
      p.start = c.start;
      p.ulogin = c.ulogin;
    });
    CKivara kivara;
    RecordingListener listener;
    // Registered before the login so that the listener hears its failure.
    kivara.SetOnErrorListener(&listener);
    ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
    const long rc = kivara.Login();
    if (c.code == 0) {
      EXPECT_EQ(rc, 0) << LastErrorOf(kivara).text;
      continue;
    }
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(LastErrorOf(kivara).code, c.code);
    // A failure is reported exactly once, with the same code the client keeps as its last error.
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(listener.CallsOf("error").size(), 1u);
    EXPECT_EQ(listener.CallsOf("error")[0].a, c.code);
    EXPECT_EQ(Uid(kivara), "-1");
    // A failed login must stop before the requests that need a UID.
    EXPECT_TRUE(device.TargetsOf("/cgi-bin/settimeout.cgi").empty());
  }
}

TEST(LoginTest, EmptyAnswersAndTransportFailures) {
  {
    ScriptedRecorder device(0, "BRK-1640");
    // An empty first answer has its own detail, 639, and is not treated as malformed.
    device.Change([](auto& p) { p.start = ""; });
    CKivara kivara;
    ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
    EXPECT_EQ(kivara.Login(), -1);
    EXPECT_EQ(LastErrorOf(kivara).code, -32202639);
  }
  {
    ScriptedRecorder device(0, "BRK-1640");
    // The password differs from the one the client is given, so its answer to the challenge is
    // rejected.
    device.device().RequireBasicAuth("admin", "other");
    CKivara kivara;
    ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
    EXPECT_EQ(kivara.Login(), -1);
    EXPECT_EQ(LastErrorOf(kivara).code, -32202705);
  }
  {
    // Credentials are answered to the device's challenge.
    ScriptedRecorder device(0, "BRK-1640");
    device.device().RequireBasicAuth("admin", "secret");
    CKivara kivara;
    ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
    EXPECT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  }
}

TEST(LoginTest, IdentificationRefusesAnotherFamily) {
  // "configured" is the family the client is told to expect, "device" the one that is simulated.
  // The HTTP status matters by itself: 404 gives the wrong family detail even when both agree, as
  // for the CM-104, while 500 is reported as a transport failure.
  struct Case {
    long configured;
    long device;
    const char* model;
    int getinfo_status;
    long code;
  } cases[] = {
      {1, 0, "BRK-0950", 200, -32202615},                                    // a Brisk model configured as Cobalt
      {0, 0, "BRK-0950", 200, 0},         {2, 2, "CM-104", 404, -32202615},  // no such page: another kind of device
      {0, 0, "BRK-0950", 500, -32202708}, {0, 2, "CM-104", 200, -32202615},  // a camera answering as a recorder
      {3, 1, "NOTHING", 200, -32302999},                                     // no model and no NAME=
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ScriptedRecorder device(c.device, c.model);
    device.Change([&](auto& p) { p.getinfo_status = c.getinfo_status; });
    KivaraNetworkParam params = device.Params();
    // Overrides the type that the simulated device put into its own parameters.
    params.DeviceType = c.configured;
    CKivara kivara;
    ASSERT_EQ(kivara.SetParameter(params), 0);
    EXPECT_EQ(kivara.Login(), c.code == 0 ? 0 : -1);
    // After a successful login the last error reads 0, so one comparison serves both kinds of row.
    EXPECT_EQ(LastErrorOf(kivara).code, c.code);
    if (c.code != 0) {
      // Identification comes first, so a refused recorder must not be asked to open a session.
      EXPECT_TRUE(device.TargetsOf("/cgi-bin/start.cgi").empty());
    }
  }
}

TEST(LoginTest, UnknownModelNamedByTheDeviceIsAccepted) {
  ScriptedRecorder device(1, "X");
  // "ZZ-900" matches no row of the model table, so the NAME= text becomes the model name and the
  // class is 999, which fits any family.
  device.Change([](auto& p) { p.getinfo = "MAC= 1</NOBR>VERSION= 2<BR>NAME=ZZ-900\r\n"; });
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  KivaraDeviceInfo info{};
  ASSERT_EQ(kivara.GetDeviceInfo(&info), 0);
  EXPECT_EQ(info.ModelClass, 999);
  EXPECT_STREQ(info.ModelName, "ZZ-900");
  // A Cobalt model that is not identified has no per-channel information.
  KivaraConnectedCamInfo records[2] = {};
  EXPECT_EQ(kivara.GetConnectedCamInfo("1", records), 0);
  // The call succeeds but fills nothing, so the zeroed record keeps channel 0.
  EXPECT_EQ(records[0].lChannel, 0);
}

TEST(SetUidTest, ArgumentRulesAndRequests) {
  // All cases share this device, so its requests are cleared at the start of each one.
  ScriptedRecorder device(0, "BRK-1650");
  struct Case {
    const char* uid;
    bool accepted;
  } cases[] = {
      {"Ab0-.:Ab0-.:Ab0-", true},    // 16 characters
      {"Ab0-.:Ab0-.:Ab0-x", false},  // 17
      {"has_underscore", false},    {"a&b", false}, {nullptr, false},
  };
  for (const Case& c : cases) {
    // A null pointer can't be made into trace text.
    SCOPED_TRACE(c.uid ? c.uid : "null");
    device.device().ClearRequests();
    CKivara kivara;
    ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
    if (!c.accepted) {
      EXPECT_EQ(kivara.SetUID(c.uid), -1);
      // The argument is checked before anything is sent, so the device sees no request.
      EXPECT_EQ(LastErrorOf(kivara).code, -32104310);
      EXPECT_TRUE(device.Targets().empty());
      continue;
    }
    ASSERT_EQ(kivara.SetUID(c.uid), 0) << LastErrorOf(kivara).text;
    EXPECT_EQ(Uid(kivara), c.uid);
    // Taking over a UID needs no key, credentials or timeout request; the information page is read
    // both before and after the status request.
    ExpectTargets(device.Targets(), {"/cgi-bin/getinfo.cgi?TEMP=N",
                                     std::string("/cgi-bin/status.cgi?UID=") + c.uid + "&HTML=sdk_status.html&TEMP=N",
                                     "/cgi-bin/getinfo.cgi?TEMP=N"});
    // The text itself is valid; it is refused because a UID is already set.
    EXPECT_EQ(kivara.SetUID("again"), -1);
    EXPECT_EQ(LastErrorOf(kivara).code, -32104601);
  }
}

TEST(SetUidTest, EmptyInformationPageFailsOnlyOutsideLogin) {
  ScriptedRecorder device(0, "BRK-1650");
  device.Change([](auto& p) { p.getinfo = ""; });
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  // The failed call leaves the client logged out, which is why the Login below is still allowed on
  // the same object.
  EXPECT_EQ(kivara.SetUID("ABC"), -1);
  EXPECT_EQ(LastErrorOf(kivara).code, -32204639);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  KivaraDeviceInfo info{};
  // The same empty page that Login passed over is an error here, with detail 639.
  EXPECT_EQ(kivara.GetDeviceInfo(&info), -1);
  EXPECT_EQ(LastErrorOf(kivara).code, -32223639);
}

TEST(LogoutTest, NotLoggedInAndResets) {
  ScriptedRecorder device(0, "BRK-1650");
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  // Logging out without a login is an error, not a silent success.
  EXPECT_EQ(kivara.Logout(), -1);
  EXPECT_EQ(LastErrorOf(kivara).code, -32103601);
  ASSERT_EQ(kivara.Login(), 0);
  KivaraDeviceInfo info{};
  ASSERT_EQ(kivara.GetDeviceInfo(&info), 0);
  EXPECT_EQ(info.ModelClass, 0);
  EXPECT_STREQ(info.ModelName, "BRK-1650");
  EXPECT_STREQ(info.MacAddress, "00:80:45:12:34:56");
  EXPECT_STREQ(info.Version, "2.10");
  ASSERT_EQ(kivara.Logout(), 0);
  // The information does not outlive the session, even though it was read successfully just
  // before.
  EXPECT_EQ(kivara.GetDeviceInfo(&info), -1);
  auto e = LastErrorOf(kivara);
  EXPECT_EQ(e.code, -32123601);
  // The error text ends with the name of the failed call in parentheses.
  EXPECT_TRUE(e.text.ends_with("(GetDeviceInfo)"));
}

}  // namespace
}  // namespace tarn::testing

namespace tarn::testing {
namespace {

// A device that redirects the login to another service on the same machine:
// the login fails with the redirect's status and the other service hears
// nothing, whatever it would have answered.
TEST(LoginTest, RedirectToAnotherServiceFailsTheLogin) {
  sim::ScriptedDevice other;
  // The port is used below, so a device that failed to start must end the test here.
  ASSERT_TRUE(other.ok());
  sim::ScriptedAnswer page;
  // This page would identify a camera, so following the redirect would make the login succeed and
  // the test would notice.
  page.body = "NAME=XY-CM-101\r\nMAC=00:11\r\nVERSION=1\r\n";
  other.SetDefaultAnswer(page);
  sim::ScriptedDevice device;
  ASSERT_TRUE(device.ok());
  sim::ScriptedAnswer redirect;
  redirect.status = 302;
  redirect.headers = {{"Location", "http://127.0.0.1:" + std::to_string(other.port()) + "/cgi-bin/getinfo?FILE=1"}};
  device.SetDefaultAnswer(redirect);

  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(DefaultParams(2, device.port())), 0);
  EXPECT_EQ(kivara.Login(), -1);
  EXPECT_EQ(LastErrorOf(kivara).code, -32202709);
  // The redirect is final: the client neither follows it nor asks the first device again.
  EXPECT_EQ(device.Requests().size(), 1u);
  EXPECT_TRUE(other.Requests().empty());
}

}  // namespace
}  // namespace tarn::testing
