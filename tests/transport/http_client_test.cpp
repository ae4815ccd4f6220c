// The HTTP client on its own: URL building and the abort rules.
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "channel_fixture.h"
#include "platform/http_url.h"

namespace tarn {
namespace {

// Checks the URL helpers as plain functions and then HttpClient against a scripted device. The
// client writes each body into a buffer the caller supplies and returns failure, status, length
// and truncation in an HttpResult. An abort is a state of the client, not of one exchange: it
// stops a running Get and each later one until ResetAbort is called.
TEST(HttpUrlTest, HostsAndPorts) {
  // A bare IPv6 literal gains brackets, while one that has them is kept: "::1" becomes "[::1]".
  // Port 65535 is the last one accepted. Hosts with '@', '/', a space or a line break are refused,
  // since those characters would change how the URL or the request is read.
  struct {
    const char* host;
    int port;
    const char* url;  // nullptr: refused
  } cases[] = {
      {"127.0.0.1", 80, "http://127.0.0.1:80/p"},
      {"dev-1.example", 8080, "http://dev-1.example:8080/p"},
      {"::1", 81, "http://[::1]:81/p"},
      {"[fe80::1%25eth0]", 82, "http://[fe80::1%25eth0]:82/p"},
      {"fe80::1", 65535, "http://[fe80::1]:65535/p"},
      {"", 80, nullptr},
      {"[]", 80, nullptr},
      {"127.0.0.1", 0, "http://127.0.0.1:80/p"},  // 0: the default port
      {"127.0.0.1", 65536, nullptr},
      {"user@host", 80, nullptr},
      {"host/evil", 80, nullptr},
      {"host name", 80, nullptr},
      {"host\r\nX: 1", 80, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    std::string url;
    const bool ok = FormatHttpUrl(c.host, c.port, "/p", &url);
    EXPECT_EQ(ok, c.url != nullptr);
    if (c.url != nullptr) {
      EXPECT_EQ(url, c.url);
    }
  }
}

TEST(HttpUrlTest, TargetsAreKeptExceptForUnsafeBytes) {
  // Existing escapes such as %41 and %2f are neither decoded nor escaped again. '#' becomes %23,
  // so what follows it is sent and does not become a fragment. A missing leading slash is added,
  // which turns an empty target into "/".
  struct {
    std::string target;
    const char* sent;
  } cases[] = {
      {"/cgi-bin/a.cgi?UID=AB12&TEMP=5", "/cgi-bin/a.cgi?UID=AB12&TEMP=5"},
      {"/a?K=%41%2f&L=-._~!$'()*+,;=:@/?", "/a?K=%41%2f&L=-._~!$'()*+,;=:@/?"},
      {"/a?x y", "/a?x%20y"},
      {"/a?\r\nX", "/a?%0D%0AX"},
      {"/a?#\"<>\\^`{|}", "/a?%23%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {std::string("/a?\x7f\xe9\x01", 6), "/a?%7F%E9%01"},
      {"cgi-bin/a.cgi", "/cgi-bin/a.cgi"},
      {"", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(SanitizeTarget(c.target), c.sent);
  }
}

class HttpClientTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a working
  // device and client.
  void SetUp() override {
    ASSERT_TRUE(device_.ok());
    ASSERT_TRUE(client_.Ready());
    request_.host = "127.0.0.1";
    request_.port = device_.port();
    request_.access = kHttpAccessDirect;
    // Five seconds is longer than the scripted answers take, so a time-out does not compete with
    // an abort.
    request_.timeout_ms = 5000;
  }

  // Each call overwrites body_, so a test must read it before the next Get.
  HttpResult Get(const std::string& target) {
    request_.target = target;
    return client_.Get(request_, body_, sizeof body_);
  }

  sim::ScriptedDevice device_;
  HttpClient client_;
  HttpRequest request_;
  // No terminator is relied on: readers take body_length bytes. The truncation test derives its
  // sizes from this array.
  char body_[64];
};

TEST_F(HttpClientTest, AbortBeforeTheExchangeHoldsUntilReset) {
  device_.SetAnswer("/a", Answer(200, "ok"));
  client_.Abort();
  const int64_t start = MonotonicMs();
  HttpResult r = Get("/a");
  EXPECT_EQ(r.failure, HttpFailure::kAborted);
  EXPECT_EQ(Get("/a").failure, HttpFailure::kAborted);
  // Two refused calls within 20 ms, and no request at the device, show that the abort is checked
  // before anything is sent.
  EXPECT_LT(MonotonicMs() - start, 20);
  EXPECT_TRUE(device_.Requests().empty());

  client_.ResetAbort();
  r = Get("/a");
  EXPECT_EQ(r.failure, HttpFailure::kNone);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(std::string(body_, r.body_length), "ok");
}

TEST_F(HttpClientTest, AbortDuringTheBodyIsReportedAfterTheStatus) {
  // 40 bytes in pieces of 4 make ten pieces 200 ms apart, about two seconds, so an abort soon
  // after the request falls inside the body.
  sim::ScriptedAnswer slow = Answer(200, std::string(40, 'b'), sim::Fault::kTrickle, 200);
  slow.piece_bytes = 4;
  device_.SetAnswer("/slow", slow);
  std::thread aborter([&] {
    ASSERT_TRUE(device_.WaitForRequests(1, 2000));
    SleepMs(100);  // headers and the first piece are in
    client_.Abort();
  });
  const HttpResult r = Get("/slow");
  aborter.join();
  EXPECT_EQ(r.failure, HttpFailure::kAborted);
  // The status had arrived before the abort and is kept, but the part of the body already received
  // counts as length 0.
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body_length, 0u);
}

TEST_F(HttpClientTest, LongBodyIsCutAtTheLimitAndReportedAsTruncated) {
  // A body that fills the 64 bytes exactly is complete and must not be reported as truncated; 5000
  // bytes keep the first 64 and set the flag, still without a failure.
  device_.SetAnswer("/exact", Answer(200, std::string(sizeof body_, 'e')));
  device_.SetAnswer("/long", Answer(200, std::string(5000, 'l')));
  HttpResult exact = Get("/exact");
  EXPECT_EQ(exact.failure, HttpFailure::kNone);
  EXPECT_EQ(exact.body_length, sizeof body_);
  EXPECT_FALSE(exact.truncated);
  HttpResult cut = Get("/long");
  EXPECT_EQ(cut.failure, HttpFailure::kNone);
  EXPECT_EQ(cut.body_length, sizeof body_);
  EXPECT_TRUE(cut.truncated);
}

}  // namespace
}  // namespace tarn
