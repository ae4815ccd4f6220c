// End-to-end login exchange with a simulated recorder over HTTP: the test
// encodes the credentials itself, as a client does.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "identity/credential_encoding.h"
#include "sim/sim_device.h"

namespace tarn::sim {
namespace {

// These serve twice: in the Basic authorization of each request and, encoded with the key, in the
// login itself.
constexpr char kUser[] = "operator";
constexpr char kPassword[] = "s3cret.pw";

// The text between `before` and the next `after`; empty when either is missing.
std::string Between(const std::string& text, const std::string& before, const std::string& after) {
  // With "a?UID=7&b", "?UID=" and "&", start is 1, from is 6 and end is 7, which gives "7". The
  // search for the end begins after the first marker, so an earlier "&" does not count.
  const std::size_t start = text.find(before);
  if (start == std::string::npos) return {};
  const std::size_t from = start + before.size();
  const std::size_t end = text.find(after, from);
  return end == std::string::npos ? std::string() : text.substr(from, end - from);
}

bool IsAlnum(const std::string& text) {
  for (char c : text) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char may
    // hold.
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  // Empty text does not pass, so a key or UID that Between did not find fails the check in the
  // callers.
  return !text.empty();
}

class LoginExchange : public ::testing::Test {
 protected:
  static DeviceConfig Config() {
    DeviceConfig config;
    config.family = Family::kCobalt;
    config.user = kUser;
    config.password = kPassword;
    return config;
  }

  // Refused logins and ended sessions also come back with status 200, so tests must judge the page
  // text. A missing answer is recorded as a failure and returned as an empty page, since a fatal
  // assertion cannot be used in a function that returns a value.
  std::string Get(const std::string& path) {
    httplib::Client client(device_.address(), device_.port());
    client.set_basic_auth(kUser, kPassword);
    auto result = client.Get(path.c_str());
    if (!result) {
      ADD_FAILURE() << "no answer to " << path;
      return {};
    }
    EXPECT_EQ(result->status, 200) << path;
    return result->body;
  }

  std::string StartKey() {
    const std::string key = Between(Get("/cgi-bin/start.cgi?UID=-1&TEMP=1"), "strKey = \"", "\"");
    EXPECT_TRUE(IsAlnum(key)) << key;
    EXPECT_LE(key.size(), 15u);
    return key;
  }

  // Only the encoded credentials vary here. Get still sends the right Basic authorization, so a
  // refusal comes from the login step and not from a 401.
  std::string ULogin(const std::string& user, const std::string& password, const std::string& key) {
    return Get("/cgi-bin/ulogin.cgi?USER=" + EncodeCredential(user, key) + "&PASS=" + EncodeCredential(password, key) +
               "&KEY=" + key + "&TEMP=1");
  }

  std::string Login() {
    const std::string uid = Between(ULogin(kUser, kPassword, StartKey()), "?UID=", "&");
    EXPECT_TRUE(IsAlnum(uid)) << uid;
    EXPECT_LE(uid.size(), 16u);
    return uid;
  }

  std::string SdkStatus(const std::string& uid) {
    return Get("/cgi-bin/status.cgi?UID=" + uid + "&HTML=sdk_status.html&TEMP=1");
  }

  // Both conditions are needed: the page must point back to the start of the login and must carry
  // no status data.
  static bool LeadsToLogin(const std::string& page) {
    return page.find("start.cgi?UID=-1") != std::string::npos && page.find("SYSPSDADDR:") == std::string::npos;
  }

  SimDevice device_{Config()};
};

TEST_F(LoginExchange, RequestsWithoutTheDeviceCredentialsAreChallenged) {
  for (const char* password : {"", "wrong"}) {
    httplib::Client client(device_.address(), device_.port());
    // The empty password stands for a request without any authorization header; "wrong" sends a
    // header that does not match. This test has its own client because Get sends the right
    // credentials and expects 200.
    if (*password != '\0') client.set_basic_auth(kUser, password);
    auto result = client.Get("/cgi-bin/start.cgi?UID=-1&TEMP=1");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 401);
    // A search limited to position 0 is a test for the prefix, so parameters may follow the
    // scheme.
    EXPECT_EQ(result->get_header_value("WWW-Authenticate").rfind("Basic", 0), 0u);
  }
}

TEST_F(LoginExchange, EncodedCredentialsGetASessionThatServesTheStatusPage) {
  const std::string uid = Login();
  EXPECT_NE(Get("/cgi-bin/settimeout.cgi?UID=" + uid + "&TIMEOUT=90&TEMP=1"), "");
  const std::string status = SdkStatus(uid);
  EXPECT_NE(status.find("SYSPSDADDR:1\r\n"), std::string::npos) << status;
  EXPECT_NE(status.find("ALARMIND:0\r\n"), std::string::npos) << status;
  // Two logins are two sessions.
  EXPECT_NE(Login(), uid);
  // The first session is still valid after the second login: logging in again does not replace it.
  EXPECT_EQ(device_.model().ValidSessionCount(), 2u);
}

TEST_F(LoginExchange, RefusedLoginsOpenNoSession) {
  struct Case {
    const char* name;
    std::string user;
    std::string password;
    bool key_issued;  // false: a key of the right form that the device never issued
    const char* marker;
  };
  const Case cases[] = {
      {"wrong password", kUser, "s3cret.pX", true, "QT84_ERR=\"02\""},
      {"wrong user", "operatoR", kPassword, true, "QT84_ERR=\"02\""},
      {"empty password", kUser, "", true, "QT84_ERR=\"02\""},
      {"key not issued", kUser, kPassword, false, "Login Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string key = StartKey();
    // The substitute must differ from the key just issued, so "B0" is taken in the case that the
    // device issued "A0".
    if (!c.key_issued) key = key == "A0" ? "B0" : "A0";
    const std::string page = ULogin(c.user, c.password, key);
    EXPECT_NE(page.find(c.marker), std::string::npos) << page;
    EXPECT_EQ(page.find("?UID="), std::string::npos) << page;
  }
  // Counted after all the cases, so a session opened by any one of them would show here.
  EXPECT_EQ(device_.model().ValidSessionCount(), 0u);
}

TEST_F(LoginExchange, AKeyServesOneAttemptOnly) {
  const std::string key = StartKey();
  // The failed attempt uses up the key. The right password then gets the same "Login Error" as a
  // key that was not issued, not the code for wrong credentials.
  EXPECT_NE(ULogin(kUser, "wrong", key).find("QT84_ERR=\"02\""), std::string::npos);
  EXPECT_NE(ULogin(kUser, kPassword, key).find("Login Error"), std::string::npos);
}

TEST_F(LoginExchange, DirectModeAndForcedCodesChangeTheFirstAnswers) {
  // In this mode the start answer already carries a UID and no key, and that UID serves the status
  // page without a ulogin step.
  device_.model().SetLoginMode(LoginMode::kDirectUid);
  const std::string first = Get("/cgi-bin/start.cgi?UID=-1&TEMP=1");
  const std::string uid = Between(first, "?UID=", "&");
  EXPECT_EQ(first.find("strKey"), std::string::npos);
  EXPECT_NE(SdkStatus(uid).find("SYSPSDADDR:"), std::string::npos);

  device_.model().SetLoginMode(LoginMode::kLoginKey);
  ASSERT_TRUE(device_.model().SetForcedLoginError("07", LoginStep::kUlogin));
  // The credentials and the key are right, so the refusal can only come from the forced code.
  const std::string refused = ULogin(kUser, kPassword, StartKey());
  EXPECT_NE(refused.find("QT84_ERR=\"07\""), std::string::npos) << refused;
  EXPECT_EQ(refused.find("?UID="), std::string::npos);

  // In the first answer the code stands beside the key, which still works.
  ASSERT_TRUE(device_.model().SetForcedLoginError("99", LoginStep::kStart));
  const std::string with_code = Get("/cgi-bin/start.cgi?UID=-1&TEMP=1");
  EXPECT_NE(with_code.find("QT84_ERR=\"99\""), std::string::npos);
  const std::string key = Between(with_code, "strKey = \"", "\"");
  EXPECT_NE(ULogin(kUser, kPassword, key).find("?UID="), std::string::npos);
  // A code containing a quote is refused; in the page it would end the quoted value early.
  EXPECT_FALSE(device_.model().SetForcedLoginError("0\"1"));
}

TEST_F(LoginExchange, SessionsEndByLogoutForcedLogoutAndIdleTimeOut) {
  const std::string logged_out = Login();
  Get("/cgi-bin/logout.cgi?UID=" + logged_out + "&TEMP=1");
  EXPECT_TRUE(LeadsToLogin(SdkStatus(logged_out)));

  const std::string forced = Login();
  device_.model().ForceLogoutAll();
  // A forced logout is told apart from an ordinary one: the page names it instead of only leading
  // back to the login.
  const std::string page = SdkStatus(forced);
  EXPECT_NE(page.find("FORCED LOGOUT\r\n"), std::string::npos) << page;
  EXPECT_EQ(page.find("SYSPSDADDR:"), std::string::npos);
  // A login after the forced logout is a session of its own.
  EXPECT_NE(SdkStatus(Login()).find("SYSPSDADDR:"), std::string::npos);

  const std::string idle = Login();
  const std::string busy = Login();
  Get("/cgi-bin/settimeout.cgi?UID=" + idle + "&TIMEOUT=1&TEMP=1");
  Get("/cgi-bin/settimeout.cgi?UID=" + busy + "&TIMEOUT=1&TEMP=1");
  // Three waits of 450 ms make 1350 ms. The busy session is used after each wait and stays within
  // its time-out, while the idle one goes unused for the whole time and must have run out.
  for (int i = 0; i < 3; ++i) {  // each use of a session restarts its idle time
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    EXPECT_NE(SdkStatus(busy).find("SYSPSDADDR:"), std::string::npos);
  }
  EXPECT_TRUE(LeadsToLogin(SdkStatus(idle)));
}

TEST_F(LoginExchange, RecorderPagesNeedASession) {
  // The UID is missing, empty, -1, all zeros or made up; each must lead back to the login.
  for (const char* path :
       {"/cgi-bin/status.cgi?HTML=as_status.html&TEMP=1", "/cgi-bin/status.cgi?UID=&HTML=as_status.html&TEMP=1",
        "/cgi-bin/rec.cgi?UID=-1&REC=ON&HTML=redirect.html&TEMP=1",
        "/cgi-bin/alarm.cgi?UID=0000000000000000&CMD=RESET&TEMP=1",
        "/cgi-bin/netinfo.cgi?UID=x&HTML=netinfo.html&TEMP=1"}) {
    EXPECT_TRUE(LeadsToLogin(Get(path))) << path;
  }
  // The rec.cgi request above asked for REC=ON, so this shows that it was turned away before it
  // changed anything, not just answered with the login page.
  EXPECT_FALSE(device_.model().State().recording[1]);
}

}  // namespace
}  // namespace tarn::sim
