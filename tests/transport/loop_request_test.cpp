// A request on an event loop against the blocking channel: for the same
// device answers the same details, bodies, attempts and pauses, so that the
// polls moved onto the loops tell the application what they told before.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "channel_fixture.h"
#include "platform/event.h"
#include "platform/event_loop.h"
#include "transport/loop_request.h"

namespace tarn {
namespace {

using sim::Fault;

// Sends the same ExchangeSettings through a LoopRequest on an event loop and through a blocking
// HttpChannel, and compares the outcomes. OnLoop starts the request on the loop and waits for an
// event that the completion callback sets, while OnChannel simply runs to the end. Both clear the
// device's record first, so the request counts of the two runs do not mix. The loop must be
// running before a request starts, which SetUp sees to.
struct Outcome {
  uint32_t detail = 0;
  std::string body;
  std::size_t requests = 0;  // what the device received
  int64_t ms = 0;
};

class LoopRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.ok());
    ASSERT_TRUE(loop_.Start());
  }
  void TearDown() override { loop_.Stop(); }

  ExchangeSettings Settings(int timeout_s, int retries, int pause_s, const std::string& user = "",
                            const std::string& password = "") const {
    ExchangeSettings s;
    s.request.host = "127.0.0.1";
    s.request.port = device_.port();
    // Settings takes seconds as the channel does, while the request holds milliseconds: 5 becomes
    // 5000.
    s.request.timeout_ms = timeout_s * 1000;
    s.request.access = kHttpAccessDirect;
    s.request.user = user;
    s.request.password = password;
    s.retry_count = retries;
    s.retry_pause_seconds = pause_s;
    return s;
  }

  // The callback refers to locals of this method, so the method must not return while the callback
  // can still run.
  Outcome OnLoop(const ExchangeSettings& settings, const std::string& path) {
    device_.ClearRequests();
    Outcome out;
    Event done;
    LoopRequest request(loop_);
    const int64_t start = MonotonicMs();
    loop_.RunSync([&] {
      const uint32_t refused = request.Start(settings, path, [&](uint32_t detail) {
        out.detail = detail;
        // The body is copied before done is set, because the waiting thread reads out as soon as
        // it wakes.
        out.body = request.body();
        done.Set();
      });
      // A refused start gives its detail as the return value. Setting done here keeps the wait
      // below from running to its full 30 seconds.
      if (refused != 0) {
        out.detail = refused;
        done.Set();
      }
    });
    // The limit is far above the longest scenario, about three seconds, and keeps a lost callback
    // from hanging the tests.
    EXPECT_TRUE(done.Wait(30000));
    out.ms = MonotonicMs() - start;
    out.requests = device_.Requests().size();
    // The cancel goes through the loop, where the request was started, before request, done and
    // out leave scope.
    loop_.RunSync([&] { request.Cancel(); });
    return out;
  }

  Outcome OnChannel(const ExchangeSettings& settings, const std::string& path) {
    device_.ClearRequests();
    Outcome out;
    HttpChannel channel;
    const HttpRequest& r = settings.request;
    // The channel takes whole seconds, so 5000 ms goes back to 5. Settings produces whole seconds,
    // and nothing is lost in the division.
    channel.SetParams(r.host.c_str(), r.port, r.timeout_ms / 1000, r.access, "", 80, settings.retry_count,
                      settings.retry_pause_seconds);
    const int64_t start = MonotonicMs();
    // A refusal by Open is the outcome itself; no path is set and nothing is sent.
    out.detail = channel.Open(r.user.c_str(), r.password.c_str());
    if (out.detail == 0) {
      channel.SetPath(path.c_str());
      out.detail = channel.Run();
      out.body = channel.BodyText();
    }
    out.ms = MonotonicMs() - start;
    out.requests = device_.Requests().size();
    return out;
  }

  sim::ScriptedDevice device_;
  EventLoop loop_;
};

TEST_F(LoopRequestTest, SameDetailsBodiesAndAttemptsAsTheChannel) {
  const std::string big(150000, 'b');
  struct Case {
    const char* name;
    sim::ScriptedAnswer answer;
    int retries;
    uint32_t detail;
    std::size_t body;
    // The first attempt counts too: two retries on a 401 make three requests, while a 200 or 204
    // ends after one in spite of the retries allowed. The 302 has no Location header, so there is
    // nothing to follow and its status gives 709.
    std::size_t requests;
  } cases[] = {
      {"ok", Answer(200, "page"), 2, 0, 4, 1},
      {"no content", Answer(204), 2, 0, 0, 1},
      {"cut at the limit", Answer(200, big), 0, 0, HttpChannel::kBodyLimit, 1},
      {"unauthorized, retried", Answer(401, "no"), 2, 705, 0, 3},
      {"not found", Answer(404), 1, 706, 0, 2},
      {"forbidden", Answer(403), 0, 707, 0, 1},
      {"device error", Answer(500), 0, 708, 0, 1},
      {"other status", Answer(302), 0, 709, 0, 1},
      {"closed mid-body", Answer(200, std::string(4000, 'x'), Fault::kCloseMidBody), 0, 712, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_.SetAnswer("/p", c.answer);
    const ExchangeSettings settings = Settings(5, c.retries, 0);
    const Outcome loop = OnLoop(settings, "/p?TEMP=1");
    const Outcome channel = OnChannel(settings, "/p?TEMP=1");
    EXPECT_EQ(loop.detail, c.detail);
    EXPECT_EQ(loop.body.size(), c.body);
    EXPECT_EQ(loop.requests, c.requests);
    // The table fixes the expected values for the loop, and these comparisons then hold the
    // channel to the same ones. A change that altered both alike would still fail.
    EXPECT_EQ(loop.detail, channel.detail);
    EXPECT_EQ(loop.body, channel.body);
    EXPECT_EQ(loop.requests, channel.requests);
  }
}

TEST_F(LoopRequestTest, RefusedBeforeAnyRequestAsTheChannelRefuses) {
  ExchangeSettings no_host = Settings(5, 0, 0);
  no_host.request.host.clear();
  ExchangeSettings bad_access = Settings(5, 0, 0);
  bad_access.request.access = 3;
  EXPECT_EQ(OnLoop(no_host, "/p").detail, 203u);
  EXPECT_EQ(OnChannel(no_host, "/p").detail, 203u);
  EXPECT_EQ(OnLoop(bad_access, "/p").detail, 202u);
  EXPECT_EQ(OnChannel(bad_access, "/p").detail, 202u);
  // The slash and 1000 letters make 1001 characters, one more than the longest path that is
  // accepted.
  const Outcome long_path = OnLoop(Settings(5, 0, 0), "/" + std::string(1000, 'p'));
  EXPECT_EQ(long_path.detail, 703u);
  EXPECT_EQ(long_path.requests, 0u);
}

TEST_F(LoopRequestTest, TimeOutAndRetryPauseTakeTheirTime) {
  // No answer within one second, two attempts one second apart: 710 after
  // about three seconds, two requests.
  device_.SetAnswer("/late", Answer(200, "late", Fault::kDelay, 3000));
  const Outcome late = OnLoop(Settings(1, 1, 1), "/late");
  EXPECT_EQ(late.detail, 710u);
  EXPECT_EQ(late.requests, 2u);
  // Two time-outs alone would take about two seconds, so this bound fails if the pause between the
  // attempts is left out.
  EXPECT_GE(late.ms, 2900);
  EXPECT_LT(late.ms, 6000);
}

TEST_F(LoopRequestTest, CredentialsGoAsTheChannelSendsThem) {
  device_.RequireBasicAuth("admin", "secret");
  device_.SetAnswer("/p", Answer(200, "page"));
  const ExchangeSettings settings = Settings(5, 0, 0, "admin", "secret");
  const Outcome loop = OnLoop(settings, "/p");
  // OnChannel builds a new channel, which has to be challenged itself and does not profit from
  // what the loop request learned.
  const Outcome channel = OnChannel(settings, "/p");
  EXPECT_EQ(loop.detail, 0u);
  EXPECT_EQ(loop.body, "page");
  // Challenged first, then answered: two requests each way.
  EXPECT_EQ(loop.requests, channel.requests);
  // The device still has the page, so 705 comes from the password alone.
  const Outcome wrong = OnLoop(Settings(5, 0, 0, "admin", "wrong"), "/p");
  EXPECT_EQ(wrong.detail, 705u);
}

}  // namespace
}  // namespace tarn
