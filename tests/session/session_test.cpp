// The session's parameters, state machine, last error and threads, through
// the public API and, where the state is not observable there, the session.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "session/device_session.h"
#include "core/error_text.h"
#include "kivara/kivara.h"
#include "platform/thread.h"
#include "support/kivara_test_util.h"

namespace tarn {
namespace {

using testing::DefaultParams;
using testing::LastErrorOf;
using testing::RecordingListener;

// One character past the longest HttpURL that SetParameter accepts; the table expects detail 203
// for it.
const char* const kLongText =
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    "aaaaaaa"
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    "aaaaaaa"
    "aaaaaaaaaaaaaa";  // 256 characters
// The longest accepted HttpURL. Together with kLongText it pins the limit from both sides, so a
// check that is off by one fails one of the two cases.
const char* const kMaxText =
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    "aaaaaaa"
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    "aaaaaaa"
    "aaaaaaaaaaaaa";  // 255 characters

// Even with no error recorded the text is not empty: it reads "( )", the frame that otherwise
// holds the function's name. The UID of a session that is not logged in is the string "-1", not an
// empty one.
TEST(SessionTest, NewSessionHasNoErrorAndUidMinusOne) {
  CKivara kivara;
  auto e = LastErrorOf(kivara);
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(e.text, "( )");
  char uid[17];
  // Asserted rather than expected, because uid is uninitialised: if the call failed, the
  // comparison below would read indeterminate bytes.
  ASSERT_EQ(kivara.GetUID(uid, sizeof(uid)), 0);
  EXPECT_STREQ(uid, "-1");
}

// One change to an otherwise valid record and the outcome it must have. The mutation is a plain
// function pointer, so the lambdas in the table cannot capture anything.
struct ParamCase {
  const char* name;
  void (*mutate)(KivaraNetworkParam&);
  // The last three digits of the error code: 201 stands in 32101201. The details run from 201 for
  // DeviceType to 212 for lHealthCheck, in the order the members are checked.
  uint32_t detail;  // 0: accepted
};

// Where a range has an upper limit the table mostly holds the last accepted value next to the
// first refused one, such as 60 and 61 for the time-out or 255 and 256 for the retry count. A null
// string is refused, while an empty URL or proxy name is accepted. A colon is refused in the user
// name but allowed in the password.
const ParamCase kParamCases[] = {
    {"defaults", [](KivaraNetworkParam&) {}, 0},
    {"device type 4", [](KivaraNetworkParam& p) { p.DeviceType = 4; }, 0},
    {"device type 5", [](KivaraNetworkParam& p) { p.DeviceType = 5; }, 201},
    {"device type -1", [](KivaraNetworkParam& p) { p.DeviceType = -1; }, 201},
    {"access type 3", [](KivaraNetworkParam& p) { p.AccessType = 3; }, 202},
    {"url null", [](KivaraNetworkParam& p) { p.HttpURL = nullptr; }, 203},
    {"url 256 chars", [](KivaraNetworkParam& p) { p.HttpURL = kLongText; }, 203},
    {"url 255 chars", [](KivaraNetworkParam& p) { p.HttpURL = kMaxText; }, 0},
    {"url with slash", [](KivaraNetworkParam& p) { p.HttpURL = "host/x"; }, 203},
    {"url ipv6 literal", [](KivaraNetworkParam& p) { p.HttpURL = "fe80::1"; }, 0},
    {"url empty", [](KivaraNetworkParam& p) { p.HttpURL = ""; }, 0},
    {"port 65536", [](KivaraNetworkParam& p) { p.HttpPort = 65536; }, 204},
    {"port -1", [](KivaraNetworkParam& p) { p.HttpPort = -1; }, 204},
    {"port 65535", [](KivaraNetworkParam& p) { p.HttpPort = 65535; }, 0},
    {"time-out 0", [](KivaraNetworkParam& p) { p.HttpTimeOut = 0; }, 205},
    {"time-out 61", [](KivaraNetworkParam& p) { p.HttpTimeOut = 61; }, 205},
    {"time-out 60", [](KivaraNetworkParam& p) { p.HttpTimeOut = 60; }, 0},
    {"proxy null", [](KivaraNetworkParam& p) { p.ProxyName = nullptr; }, 206},
    {"proxy bad char, direct access", [](KivaraNetworkParam& p) { p.ProxyName = "proxy_1"; }, 206},
    {"proxy empty, direct access", [](KivaraNetworkParam& p) { p.ProxyName = ""; }, 0},
    {"proxy port 70000", [](KivaraNetworkParam& p) { p.ProxyPort = 70000; }, 207},
    {"retry count 256", [](KivaraNetworkParam& p) { p.RetryCount = 256; }, 208},
    {"retry count 255", [](KivaraNetworkParam& p) { p.RetryCount = 255; }, 0},
    {"retry time 601", [](KivaraNetworkParam& p) { p.RetryTime = 601; }, 209},
    {"retry time 600", [](KivaraNetworkParam& p) { p.RetryTime = 600; }, 0},
    {"user with space", [](KivaraNetworkParam& p) { p.UserName = "ad min"; }, 210},
    {"user null", [](KivaraNetworkParam& p) { p.UserName = nullptr; }, 210},
    {"user with dash and dot", [](KivaraNetworkParam& p) { p.UserName = "a-b.c"; }, 0},
    // Basic authentication would read "ad:min" with "pw" as user "ad" with
    // password "min:pw".
    {"user with colon", [](KivaraNetworkParam& p) { p.UserName = "ad:min"; }, 210},
    {"user ending in colon", [](KivaraNetworkParam& p) { p.UserName = "admin:"; }, 210},
    {"password with colon", [](KivaraNetworkParam& p) { p.Password = "pw:1"; }, 0},
    {"password 8-bit", [](KivaraNetworkParam& p) { p.Password = "p\xe4ss"; }, 211},
    {"password with ampersand", [](KivaraNetworkParam& p) { p.Password = "a&b"; }, 211},
    {"health check 2", [](KivaraNetworkParam& p) { p.lHealthCheck = 2; }, 212},
    // The first failing member in record order wins.
    {"several bad",
     [](KivaraNetworkParam& p) {
       // Three members are bad here, with details 205, 208 and 210. Only the time-out's 205 may be
       // reported, as it is checked first.
       p.HttpTimeOut = 0;
       p.RetryCount = 999;
       p.UserName = " ";
     },
     205},
    {"type and health check bad",
     [](KivaraNetworkParam& p) {
       // The first and the last member checked are both bad: 201 must win over 212.
       p.DeviceType = 9;
       p.lHealthCheck = 9;
     },
     201},
};

// Each case runs on a fresh session, so neither a stored record nor a last error carries over from
// the case before.
TEST(SessionTest, SetParameterChecksEveryMemberInOrder) {
  for (const ParamCase& c : kParamCases) {
    SCOPED_TRACE(c.name);
    DeviceSession session;
    // A stored record to compare against after a refusal.
    KivaraNetworkParam good = DefaultParams(3, 8080);
    // Type 3, port 8080 and this name all differ from the record tried below (type 2, port 80), so
    // a refused record that was stored even in part shows up.
    good.UserName = "keep";
    ASSERT_EQ(session.SetParameter(good), 0);

    KivaraNetworkParam p = DefaultParams(2, 80);
    c.mutate(p);
    RecordingListener listener;
    // Set only after the good record is stored, so whatever the listener receives comes from the
    // call under test.
    session.SetOnErrorListener(&listener);
    long rc = session.SetParameter(p);
    ConnectionParams stored = session.core().Params();
    if (c.detail == 0) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(stored.device_type, p.DeviceType);
      EXPECT_EQ(stored.http_port, p.HttpPort);
      EXPECT_EQ(stored.user_name, p.UserName);
      EXPECT_EQ(stored.http_url, p.HttpURL);
      EXPECT_TRUE(listener.Calls().empty());
      EXPECT_EQ(session.core().LastError(), 0);
    } else {
      EXPECT_EQ(rc, -1);
      // The internal code is positive. The listener, like the public GetLastError, gets it
      // negated: detail 201 is kept as 32101201 and handed out as -32101201.
      const int32_t expected = ErrorCodeOf(Lead::k2, Stage::k1, Fn::kSetParameter, c.detail);
      EXPECT_EQ(session.core().LastError(), expected);
      // Nothing of the refused record is stored.
      EXPECT_EQ(stored.device_type, 3);
      EXPECT_EQ(stored.http_port, 8080);
      EXPECT_EQ(stored.user_name, "keep");
      auto calls = listener.Calls();
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].a, -expected);
      EXPECT_EQ(calls[0].text, ErrorText(expected));
    }
    // Holds for both outcomes: a refusal does not take the session back to having no parameters,
    // because the earlier record still stands.
    EXPECT_EQ(session.core().State(), kParametersSet);
  }
}

TEST(SessionTest, SetParameterErrorThroughThePublicApi) {
  CKivara kivara;
  KivaraNetworkParam p = DefaultParams();
  p.DeviceType = 5;
  EXPECT_EQ(kivara.SetParameter(p), -1);
  auto e = LastErrorOf(kivara);
  EXPECT_EQ(e.code, -32101201);
  EXPECT_EQ(e.text,
            "[Kivara] DeviceType is out of range. [Valid value=0:Brisk 1:Cobalt 2:Camera 3:Encoder 4:Flint]"
            "(SetParameter)");
}

// The state is forced through the core, so no device is needed. Detail 601 is the refusal for a
// wrong state; the record itself is valid, and its port 1234 must not replace the stored 80.
TEST(SessionTest, SetParameterRefusedWhileLoggedIn) {
  DeviceSession session;
  ASSERT_EQ(session.SetParameter(DefaultParams()), 0);
  session.core().SetState(kLoggedIn);
  KivaraNetworkParam p = DefaultParams(0, 1234);
  EXPECT_EQ(session.SetParameter(p), -1);
  EXPECT_EQ(session.core().LastError(), ErrorCodeOf(Lead::k2, Stage::k1, Fn::kSetParameter, 601));
  EXPECT_EQ(session.core().Params().http_port, 80);
  EXPECT_EQ(session.core().State(), kLoggedIn);
  char text[200] = {};
  session.GetLastError(nullptr, text, sizeof(text));
  EXPECT_TRUE(std::string(text).ends_with("(SetParameter)"));
}

// Parameters may be set again as long as the session is not logged in, and the later record
// replaces the earlier one.
TEST(SessionTest, StateTransitions) {
  DeviceSession session;
  EXPECT_EQ(session.core().State(), kNoParameters);
  // StopConnection on a new session still leaves it in state 1.
  EXPECT_EQ(session.StopConnection(false), 0);
  EXPECT_EQ(session.core().State(), kParametersSet);
  EXPECT_EQ(session.SetParameter(DefaultParams()), 0);
  EXPECT_EQ(session.SetParameter(DefaultParams(1)), 0);
  EXPECT_EQ(session.core().Params().device_type, 1);

  // Builds by hand what a login would leave behind, so that the stop below has a UID, a state and
  // a notifying flag to reset.
  session.core().SetUid("ABCDEF");
  session.core().SetState(kLoggedIn);
  session.core().SetNotifying(true);
  EXPECT_EQ(session.StopConnection(false), 0);
  EXPECT_EQ(session.core().State(), kParametersSet);
  EXPECT_FALSE(session.core().Notifying());
  EXPECT_EQ(session.core().Uid(), "-1");
  EXPECT_EQ(session.core().LastError(), 0);  // the stop routine records nothing
}

// The size rule is all or nothing: a buffer too small for the text is left untouched rather than
// filled with a cut-off text, yet the call returns 0 and still delivers the code. Either pointer
// may be null, and then that part is skipped.
TEST(SessionTest, GetLastErrorSizeRuleAndNullPointers) {
  CKivara kivara;
  KivaraNetworkParam p = DefaultParams();
  p.DeviceType = 5;
  ASSERT_EQ(kivara.SetParameter(p), -1);

  char small[10];
  // The fill pattern reveals any write, including a lone terminator in the first byte.
  std::memset(small, '#', sizeof(small));
  long code = 0;
  EXPECT_EQ(kivara.GetLastError(&code, small, sizeof(small)), 0);
  EXPECT_EQ(code, -32101201);
  for (char c : small) EXPECT_EQ(c, '#');

  EXPECT_EQ(kivara.GetLastError(nullptr, nullptr, 100), 0);
  code = 0;
  EXPECT_EQ(kivara.GetLastError(&code, nullptr, 100), 0);
  EXPECT_EQ(code, -32101201);
  char text[300] = {};
  EXPECT_EQ(kivara.GetLastError(nullptr, text, sizeof(text)), 0);
  EXPECT_TRUE(std::string(text).ends_with("(SetParameter)"));
  // Reading does not clear the record.
  EXPECT_EQ(LastErrorOf(kivara).code, -32101201);
}

// An error of the application's own call is reported synchronously, on the calling thread and with
// the same code and text that GetLastError gives afterwards.
TEST(SessionTest, ErrorListenerCalledOnceBeforeTheCallReturns) {
  CKivara kivara;
  RecordingListener listener;
  kivara.SetOnErrorListener(&listener);
  KivaraNetworkParam p = DefaultParams();
  p.RetryTime = 601;
  EXPECT_EQ(kivara.SetParameter(p), -1);
  auto calls = listener.Calls();  // no waiting: it must be there already
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "error");
  EXPECT_EQ(calls[0].a, -32101209);
  EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
  EXPECT_EQ(calls[0].text, LastErrorOf(kivara).text);
  // A removed listener is not called.
  kivara.SetOnErrorListener(nullptr);
  EXPECT_EQ(kivara.SetParameter(p), -1);
  EXPECT_EQ(listener.Calls().size(), 1u);
}

// Notify is the path for errors raised on the library's threads. While the notifying flag is off,
// as on a new session, the error is dropped, not queued: turning the flag on delivers only the
// second of the two calls.
TEST(SessionTest, NotifyReachesTheListenerOnlyWhileNotifying) {
  DeviceSession session;
  RecordingListener listener;
  session.SetOnErrorListener(&listener);
  const int32_t code = ErrorCodeOf(Lead::k2, Stage::k2, Fn::kListenerThread, 639);
  session.core().Notify(code);
  EXPECT_TRUE(listener.Calls().empty());
  session.core().SetNotifying(true);
  session.core().Notify(code);
  ASSERT_EQ(listener.Calls().size(), 1u);
  EXPECT_EQ(listener.Calls()[0].a, -code);
  // The thread path never touches the last-error record.
  EXPECT_EQ(session.core().LastError(), 0);
}

// Parameters are set but nobody is logged in, so the state check has to answer with 601 before
// anything else does. CamCentering2 reports under the name CamCentering, which the error text
// shows.
TEST(SessionTest, MembersNotInThisReleaseCheckTheStateFirst) {
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(DefaultParams()), 0);
  KivaraDeviceInfo info{};
  EXPECT_EQ(kivara.GetDeviceInfo(&info), -1);
  auto e = LastErrorOf(kivara);
  EXPECT_EQ(e.code, -ErrorCodeOf(Lead::k2, Stage::k1, Fn::kGetDeviceInfo, 601));
  EXPECT_TRUE(e.text.ends_with("(GetDeviceInfo)"));
  KivaraCamCenterInfo center{};
  EXPECT_EQ(kivara.CamCentering2(center), -1);
  EXPECT_TRUE(LastErrorOf(kivara).text.ends_with("(CamCentering)"));
}

// Copying or assigning a CKivara shares the session instead of duplicating it: last error,
// parameters and listeners are common to all copies.
TEST(SessionTest, CopiesShareOneSession) {
  auto original = std::make_unique<CKivara>();
  CKivara copy(*original);
  CKivara assigned;
  assigned = *original;

  KivaraNetworkParam p = DefaultParams();
  p.HttpTimeOut = 0;
  EXPECT_EQ(copy.SetParameter(p), -1);
  EXPECT_EQ(LastErrorOf(*original).code, -32101205);
  EXPECT_EQ(LastErrorOf(assigned).code, -32101205);

  RecordingListener listener;
  original->SetOnErrorListener(&listener);
  // The time-out must be valid again, because it is checked before the retry count: left at 0 it
  // would give 205 once more instead of the 208 expected below.
  p.HttpTimeOut = 5;
  p.RetryCount = 256;
  EXPECT_EQ(assigned.SetParameter(p), -1);
  EXPECT_EQ(listener.Calls().size(), 1u);

  // The session lives on while any copy does.
  original.reset();
  EXPECT_EQ(LastErrorOf(copy).code, -32101208);
  const CKivara& same = assigned;
  assigned = same;  // self-assignment keeps the session
  EXPECT_EQ(LastErrorOf(assigned).code, -32101208);
  CKivara other;
  // From here copy alone holds the shared session, which must keep its error 208 while assigned
  // reads 0 from the new one.
  assigned = other;  // now refers to a fresh session
  EXPECT_EQ(LastErrorOf(assigned).code, 0);
  EXPECT_EQ(LastErrorOf(copy).code, -32101208);
  // The listener was declared after copy and is therefore destroyed before it; without this call
  // the session would be left with a pointer to a dead object.
  copy.SetOnErrorListener(nullptr);
}

// The limit of 300 ms lies well below the status poll's period of 1 s, so a destruction that sat
// out such a wait would fail. The short pause lets the session's threads get going first.
TEST(SessionTest, DestroyingAnIdleSessionIsPrompt) {
  for (int i = 0; i < 3; ++i) {
    auto kivara = std::make_unique<CKivara>();
    ASSERT_EQ(kivara->SetParameter(DefaultParams()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto start = std::chrono::steady_clock::now();
    kivara.reset();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(ms.count(), 300);
  }
}

TEST(SessionTest, ThreadStartFailureIsRecordedAndTheSessionStillWorks) {
  // The failure is armed only around the constructor, so the error read below comes from a thread
  // started there. Setting the count back to 0 keeps a leftover failure from hitting a later
  // thread start.
  Thread::FailNextStartsForTesting(1);
  CKivara kivara;
  Thread::FailNextStartsForTesting(0);
  auto e = LastErrorOf(kivara);
  EXPECT_EQ(e.code, -31113901);
  EXPECT_EQ(e.text, "[Kivara] Failed to allocate memory.(CamControl)");
  // The failed start costs only what needs that thread; the state machine and the UID still answer
  // as on any new session.
  EXPECT_EQ(kivara.SetParameter(DefaultParams()), 0);
  char uid[4];
  EXPECT_EQ(kivara.GetUID(uid, sizeof(uid)), 0);
  EXPECT_STREQ(uid, "-1");
}

// The size must cover the terminator too: 2 bytes are refused with 320 and the buffer stays as it
// was, 3 bytes are just enough. A null buffer has its own detail, 310.
TEST(SessionTest, GetUidArgumentsAndSize) {
  CKivara kivara;
  EXPECT_EQ(kivara.GetUID(nullptr, 10), -1);
  EXPECT_EQ(LastErrorOf(kivara).code, -32105310);
  char uid[8];
  std::memset(uid, 'z', sizeof(uid));
  EXPECT_EQ(kivara.GetUID(uid, 2), -1);  // "-1" needs 3 bytes
  EXPECT_EQ(LastErrorOf(kivara).code, -32105320);
  EXPECT_EQ(uid[0], 'z');
  EXPECT_EQ(kivara.GetUID(uid, 3), 0);
  EXPECT_STREQ(uid, "-1");
}

}  // namespace
}  // namespace tarn
