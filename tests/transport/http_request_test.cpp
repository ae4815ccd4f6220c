// What goes on the wire: fixed headers, authentication, proxies by access
// type, IPv6 literals, redirects and unsafe bytes in a path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel_fixture.h"
#include "platform/http_auth_memory.h"
#include "sim/basic_auth.h"

namespace tarn {
namespace {

// Reads back the requests the scripted devices recorded to check what an HttpChannel sends and to
// whom. The access type picks the route, the device's answers decide about credentials and
// redirects, and the order of the recorded targets shows each step. What a challenge teaches is
// kept in an HttpAuthMemory, which several channels can share if it is set before Open. Tests that
// depend on proxy variables hold a ProxyEnvironment for as long as their channels run.
TEST_F(ChannelTest, EveryRequestIsAClosingGetWithTheAgentName) {
  device_.SetAnswer("/cgi-bin/a.cgi", Answer(200, "a"));
  device_.RequireBasicAuth("op", "pw");
  ASSERT_EQ(OpenChannel(2, 1, 0, "op", "pw"), 0u);
  EXPECT_EQ(Get("/cgi-bin/a.cgi?A=1"), 0u);
  // The two attempts carry the credentials at once. If each exchange had to be challenged anew,
  // the device would count 6 requests, not 4.
  EXPECT_EQ(Get("/cgi-bin/missing.cgi"), 706u);
  const auto requests = device_.Requests();
  // The challenge, then one request per exchange: one for a.cgi, one for
  // each of the two attempts at the missing page.
  ASSERT_EQ(requests.size(), 4u);
  for (const auto& r : requests) {
    SCOPED_TRACE(r.target);
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.Header("Connection"), "Close");
    EXPECT_EQ(r.Header("User-Agent"), "Vudovazur-Avu");
  }
}

TEST_F(ChannelTest, CredentialsAnswerTheChallengeOnly) {
  // Basic authentication joins user and password with a colon and splits at the first one, so a
  // colon inside the password has to survive.
  device_.RequireBasicAuth("operator", "s3cr:et");
  device_.SetAnswer("/cgi-bin/info.cgi", Answer(200, "MODEL=X1\r\n"));

  ASSERT_EQ(OpenChannel(2, 0, 0, "operator", "s3cr:et"), 0u);
  EXPECT_EQ(Get("/cgi-bin/info.cgi?TEMP=1"), 0u);
  EXPECT_EQ(channel_.BodyText(), "MODEL=X1\r\n");
  const auto requests = device_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The first request goes out bare; the credentials follow after the 401, on the same target with
  // its query intact.
  EXPECT_EQ(requests[0].Header("Authorization"), "");
  EXPECT_NE(requests[1].Header("Authorization"), "");
  for (const auto& r : requests) {
    EXPECT_EQ(r.target, "/cgi-bin/info.cgi?TEMP=1");
  }

  HttpChannel wrong;
  wrong.SetParams("127.0.0.1", device_.port(), 2, 1, "", 80, 0, 0);
  ASSERT_EQ(wrong.Open("operator", "guess"), 0u);
  wrong.SetPath("/cgi-bin/info.cgi");
  EXPECT_EQ(wrong.Run(), 705u);
  // A second run after the refusal gives the same detail, so the rejected credentials leave the
  // channel usable and do not change its result.
  EXPECT_EQ(wrong.Run(), 705u);
}

// The scheme of each request a device got: "" for none.
std::vector<std::string> Schemes(const sim::ScriptedDevice& device) {
  std::vector<std::string> out;
  for (const auto& r : device.Requests()) {
    const std::string value = r.Header("Authorization");
    // Without a header the value is empty and find returns npos, so substr yields "".
    out.push_back(value.substr(0, value.find(' ')));
  }
  return out;
}

// What the device's challenge teaches: a Basic challenge makes every later
// request carry Basic at once, on this channel and on the others that share
// the memory; Digest is answered at once on the channel that heard it (the
// server's nonce), and each other channel answers its own challenge.
TEST(ChallengeMemoryTest, TheChallengeDecidesWhatLaterRequestsCarry) {
  // Each list holds the schemes in order of arrival: {"", "Basic"} is a bare request, the 401 and
  // then the answer. The realm "a, b" has a comma inside quotes, which must not be taken for the
  // start of another challenge. Where both schemes are offered, Digest is chosen.
  const struct {
    const char* challenge;
    std::vector<std::string> first, again, other_channel;
  } cases[] = {
      {"Basic realm=\"device\"", {"", "Basic"}, {"Basic"}, {"Basic"}},
      {"Basic realm=\"a, b\"", {"", "Basic"}, {"Basic"}, {"Basic"}},
      {"Digest realm=\"device\", nonce=\"n0nce1\", qop=\"auth\"", {"", "Digest"}, {"Digest"}, {"", "Digest"}},
      {"Digest realm=\"d\", nonce=\"n0nce1\", qop=\"auth\", Basic realm=\"d\"",
       {"", "Digest"},
       {"Digest"},
       {"", "Digest"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.challenge);
    sim::ScriptedDevice device;
    ASSERT_TRUE(device.ok());
    const std::string challenge = c.challenge;
    device.SetHandler("/p", [challenge](const sim::ReceivedRequest& r) {
      const std::string auth = r.Header("Authorization");
      // A Digest reply is recognised by its scheme, user name and nonce; the response hash is not
      // computed here.
      const bool digest = auth.rfind("Digest ", 0) == 0 && auth.find("username=\"op\"") != std::string::npos &&
                          auth.find("nonce=\"n0nce1\"") != std::string::npos;
      if (digest || sim::BasicAuthorizationMatches(auth, "op", "pw")) return Answer(200, "ok");
      sim::ScriptedAnswer refused = Answer(401);
      refused.headers = {{"WWW-Authenticate", challenge}};
      return refused;
    });
    // A new memory for each case keeps the scheme learned in one from deciding the next.
    auto memory = std::make_shared<HttpAuthMemory>();
    // ASSERT_EQ needs a function that returns void, and a failure leaves just this lambda, not the
    // test.
    auto open = [&](HttpChannel& channel) {
      channel.SetParams("127.0.0.1", device.port(), 2, 1, "", 80, 0, 0);
      channel.SetAuthMemory(memory);
      ASSERT_EQ(channel.Open("op", "pw"), 0u);
      channel.SetPath("/p");
    };
    HttpChannel channel;
    open(channel);
    EXPECT_EQ(channel.Run(), 0u);
    EXPECT_EQ(Schemes(device), c.first);
    // Clearing between runs makes Schemes list the next run alone.
    device.ClearRequests();
    EXPECT_EQ(channel.Run(), 0u);
    EXPECT_EQ(Schemes(device), c.again);
    device.ClearRequests();
    HttpChannel other;
    // This channel shares the memory but has heard no challenge itself. It can send Basic straight
    // away, while Digest needs a nonce from its own challenge.
    open(other);
    EXPECT_EQ(other.Run(), 0u);
    EXPECT_EQ(Schemes(device), c.other_channel);
  }
}

// Sets proxy variables for one test and puts the old values back.
class ProxyEnvironment {
 public:
  ProxyEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The value is copied before unsetenv, since the pointer from getenv may not outlive a
      // change to the environment. nullopt marks a variable that was not set, which differs from
      // one set to an empty string.
      saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~ProxyEnvironment() {
    // saved_ was filled in the order of kNames, so an index means the same variable in both.
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        // This also removes a proxy that SetHttpProxy put in place when there was none before.
        unsetenv(kNames[i]);
      }
    }
  }
  // http_proxy is one of kNames, so the destructor undoes this change.
  void SetHttpProxy(const std::string& value) { setenv("http_proxy", value.c_str(), 1); }

 private:
  static constexpr const char* kNames[] = {"http_proxy", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"};
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(ChannelTest, ProxyAccessSendsAbsoluteTargetsToTheProxy) {
  device_.SetAnswer("/cgi-bin/x.cgi", Answer(200, "via proxy"));
  ProxyEnvironment env;  // no proxy variables in the way
  // Names under .invalid never resolve, so the answer can only have come by way of the proxy,
  // whose part the scripted device plays.
  channel_.SetParams("device.invalid", 8080, 2, 2, "127.0.0.1", device_.port(), 0, 0);
  ASSERT_EQ(channel_.Open("", ""), 0u);
  EXPECT_EQ(Get("/cgi-bin/x.cgi?A=1"), 0u);
  EXPECT_EQ(channel_.BodyText(), "via proxy");
  EXPECT_EQ(device_.Targets(), std::vector<std::string>{"http://device.invalid:8080/cgi-bin/x.cgi?A=1"});
}

TEST_F(ChannelTest, ProxyAccessWithoutProxyHostFailsInsteadOfGoingDirect) {
  device_.SetAnswer("/p", Answer(200, "direct"));
  // The device listens at the host address and would answer "direct", so a fallback past the
  // missing proxy would show as a success. Open accepts the empty proxy host; Run reports 704.
  channel_.SetParams("127.0.0.1", device_.port(), 2, 2, "", 80, 0, 0);
  ASSERT_EQ(channel_.Open("", ""), 0u);
  EXPECT_EQ(Get("/p"), 704u);
  EXPECT_TRUE(device_.Requests().empty());
}

TEST_F(ChannelTest, DirectAccessIgnoresTheEnvironmentAndSystemAccessFollowsIt) {
  sim::ScriptedDevice proxy;
  ASSERT_TRUE(proxy.ok());
  proxy.SetDefaultAnswer(Answer(200, "from proxy"));
  device_.SetAnswer("/d", Answer(200, "from device"));
  ProxyEnvironment env;
  // The second device acts as the proxy, and the differing bodies tell which of the two answered.
  env.SetHttpProxy("http://127.0.0.1:" + std::to_string(proxy.port()));

  ASSERT_EQ(OpenChannel(), 0u);  // access type 1
  EXPECT_EQ(Get("/d"), 0u);
  EXPECT_EQ(channel_.BodyText(), "from device");
  EXPECT_TRUE(proxy.Requests().empty());

  HttpChannel system;
  // Access type 0 follows the environment. The host cannot be resolved, so a direct attempt would
  // fail.
  system.SetParams("device.invalid", 80, 2, 0, "", 80, 0, 0);
  ASSERT_EQ(system.Open("", ""), 0u);
  system.SetPath("/d?B=2");
  EXPECT_EQ(system.Run(), 0u);
  EXPECT_EQ(system.BodyText(), "from proxy");
  ASSERT_EQ(proxy.Targets().size(), 1u);
  // rfind with position 0 tests for a prefix. The port after the host is left open, since 80 is
  // the default and may be omitted.
  EXPECT_EQ(proxy.Targets()[0].rfind("http://device.invalid", 0), 0u) << proxy.Targets()[0];
}

TEST(ChannelIpv6Test, LiteralHostIsReached) {
  sim::ScriptedDevice device("::1");
  // A machine without an IPv6 loopback address skips the test; it does not fail it.
  if (!device.ok()) GTEST_SKIP() << "no IPv6 on loopback";
  device.SetAnswer("/six", Answer(200, "v6"));
  HttpChannel channel;
  channel.SetParams("::1", device.port(), 2, 1, "", 80, 0, 0);
  ASSERT_EQ(channel.Open("", ""), 0u);
  channel.SetPath("/six?Q=1");
  EXPECT_EQ(channel.Run(), 0u);
  EXPECT_EQ(channel.BodyText(), "v6");
}

TEST_F(ChannelTest, RedirectsOnTheSameHostAndPortAreFollowedWithTheCredentials) {
  device_.SetAnswer("/moved", Answer(200, "new home"));
  sim::ScriptedAnswer absolute = Answer(302, "see other");
  absolute.headers = {{"Location", "http://127.0.0.1:" + std::to_string(device_.port()) + "/moved?K=1"}};
  sim::ScriptedAnswer relative = Answer(301);
  // A relative location replaces the last segment of the path: from "/dir/old" it leads to
  // "/dir/moved?K=2". No answer is scripted there, hence the 706.
  relative.headers = {{"Location", "moved?K=2"}};
  device_.SetAnswer("/old", absolute);
  device_.SetAnswer("/dir/old", relative);
  device_.RequireBasicAuth("op", "pw");

  ASSERT_EQ(OpenChannel(2, 0, 0, "op", "pw"), 0u);
  EXPECT_EQ(Get("/old"), 0u);
  EXPECT_EQ(channel_.BodyText(), "new home");
  EXPECT_EQ(Get("/dir/old"), 706u);  // "/dir/moved" has no page
  std::vector<std::string> authorised;
  for (const auto& r : device_.Requests()) {
    // The bare requests that were merely challenged are left out, so the list shows that both the
    // original targets and the redirected ones carried credentials.
    if (!r.Header("Authorization").empty()) authorised.push_back(r.target);
  }
  EXPECT_EQ(authorised, (std::vector<std::string>{"/old", "/moved?K=1", "/dir/old", "/dir/moved?K=2"}));
}

// A device that sends the client to another service (another port or host
// name, even on the same machine) gets the redirect refused: nothing is sent
// there and the exchange ends with the redirect's own status.
TEST_F(ChannelTest, RedirectsToAnotherHostOrPortAreRefused) {
  sim::ScriptedDevice other;
  ASSERT_TRUE(other.ok());
  other.SetDefaultAnswer(Answer(200, "someone else"));
  const std::string port = std::to_string(device_.port());
  const std::string other_port = std::to_string(other.port());
  // The second entry has no scheme and takes over that of the request, so it must be compared by
  // host and port like a full URL.
  const std::string locations[] = {
      "http://127.0.0.1:" + other_port + "/moved",
      "//127.0.0.1:" + other_port + "/moved",
      "http://localhost:" + port + "/moved",  // the same service under another name
      "http://127.0.0.1/moved",               // the default port
      "http://user@127.0.0.2:" + port + "/moved",
  };
  ASSERT_EQ(OpenChannel(2, 0, 0, "op", "pw"), 0u);
  for (const std::string& location : locations) {
    SCOPED_TRACE(location);
    device_.ClearRequests();
    sim::ScriptedAnswer redirect = Answer(302, "see other");
    redirect.headers = {{"Location", location}};
    device_.SetAnswer("/old", redirect);
    EXPECT_EQ(Get("/old"), 709u);
    EXPECT_EQ(channel_.BodyLength(), 0);
    // "localhost" with the same port could lead back to this very device, so a followed redirect
    // would appear here as a second target.
    EXPECT_EQ(device_.Targets(), (std::vector<std::string>{"/old"}));
  }
  // This record is not cleared in the loop, so it covers all the locations at once.
  EXPECT_TRUE(other.Requests().empty());
}

TEST_F(ChannelTest, RedirectsThatAreNotFollowedGiveTheRedirectStatus) {
  sim::ScriptedAnswer secure = Answer(302);
  // Host and port are the same here, and the change to https alone keeps the redirect from being
  // followed.
  secure.headers = {{"Location", "https://127.0.0.1:" + std::to_string(device_.port()) + "/s"}};
  sim::ScriptedAnswer loop = Answer(302);
  loop.headers = {{"Location", "/loop"}};
  device_.SetAnswer("/secure", secure);
  device_.SetAnswer("/loop", loop);
  ASSERT_EQ(OpenChannel(), 0u);

  EXPECT_EQ(Get("/secure"), 709u);
  EXPECT_EQ(device_.Requests().size(), 1u);
  device_.ClearRequests();
  EXPECT_EQ(Get("/loop"), 709u);
  // Five redirects are followed and the sixth 302 becomes the result, 709.
  EXPECT_EQ(device_.Requests().size(), 6u);  // the request and five hops
}

TEST_F(ChannelTest, UnsafeBytesInAPathCannotAddHeaders) {
  device_.SetDefaultAnswer(Answer(200, "ok"));
  ASSERT_EQ(OpenChannel(), 0u);
  EXPECT_EQ(Get("/cgi-bin/a.cgi?N=x y\r\nX-Injected: 1\r\n#frag"), 0u);
  const auto requests = device_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Each line break arrives as %0D%0A inside the target, so the text after it cannot become a
  // header line. The colon is legal in a query and stays as it is.
  EXPECT_EQ(requests[0].target, "/cgi-bin/a.cgi?N=x%20y%0D%0AX-Injected:%201%0D%0A%23frag");
  EXPECT_EQ(requests[0].Header("X-Injected"), "");
}

}  // namespace
}  // namespace tarn
