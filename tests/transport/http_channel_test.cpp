// HttpChannel against the scripted device: status details, body rules,
// opening rules, retries, time-outs and cancellation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "channel_fixture.h"

namespace tarn {
namespace {

using sim::Fault;

// Drives an HttpChannel against a scripted device on loopback and checks the numbers its calls
// return, where 0 stands for success. A test scripts the device, opens the channel, runs a path
// and then compares the detail, the body that was kept and the requests the device recorded. The
// channel needs its parameters before Open and a path before Run. The cancellation tests add a
// second thread that waits until the device has seen a request, so that Cancel arrives while Run
// is still busy.
struct StatusCase {
  int status;
  uint32_t detail;
};

// One opened channel serves all the cases, so a failed run must leave it fit for the next. Of
// these statuses just 200 and 204 give 0; other 2xx answers such as 201 and 299 give 709, like 302
// and 503.
TEST_F(ChannelTest, StatusBecomesDetail) {
  const StatusCase cases[] = {
      {200, 0},   {204, 0},   {401, 705}, {403, 707}, {404, 706}, {500, 708},
      {201, 709}, {302, 709}, {400, 709}, {503, 709}, {299, 709},
  };
  ASSERT_EQ(OpenChannel(), 0u);
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.status);
    // A 204 answer carries no content in HTTP, so it gets an empty body; the others send four
    // bytes, which makes a body kept after an error visible.
    device_.SetAnswer("/s", Answer(c.status, c.status == 204 ? "" : "page"));
    EXPECT_EQ(Get("/s"), c.detail);
    // Only a 200 answer leaves a body.
    EXPECT_EQ(channel_.BodyLength(), c.status == 200 ? 4 : 0);
  }
}

TEST_F(ChannelTest, BodyIsKeptUpToTheLimit) {
  const int32_t limit = HttpChannel::kBodyLimit;
  // The sizes step over the limit by one byte on each side. 70000 is more than 16 bits can count,
  // so a length narrowed to 16 bits would show.
  const int sizes[] = {0, 1, 70000, limit - 1, limit, limit + 1, 150000};
  ASSERT_EQ(OpenChannel(), 0u);
  for (int size : sizes) {
    SCOPED_TRACE(size);
    std::string body(size, '\0');
    // The letters repeat every 23 bytes. A block of 1024 or 4096 bytes that is lost or stored
    // twice shifts the pattern, and the comparison fails even when the length is right.
    for (int i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 23);
    device_.SetAnswer("/big", Answer(200, body));
    // A body over the limit is still a success: it is cut, and the detail stays 0.
    ASSERT_EQ(Get("/big"), 0u);
    const int expected = std::min(size, limit);
    EXPECT_EQ(channel_.BodyLength(), expected);
    EXPECT_EQ(channel_.BodyText(), body.substr(0, expected));
  }
}

TEST_F(ChannelTest, CopyBodyCopiesAtMostSizeBytesWithoutTerminator) {
  char buffer[16];
  ASSERT_EQ(OpenChannel(), 0u);
  // Nothing to copy on a new channel.
  EXPECT_EQ(channel_.CopyBody(buffer, sizeof buffer), 999u);

  device_.SetAnswer("/b", Answer(200, "0123456789"));
  ASSERT_EQ(Get("/b"), 0u);
  // A body is present by now, so the 999 comes from the null destination alone.
  EXPECT_EQ(channel_.CopyBody(nullptr, 10), 999u);

  struct {
    int32_t size;
    const char* expected;  // buffer contents afterwards, '#' untouched
  } cases[] = {
      {4, "0123############"}, {10, "0123456789######"}, {16, "0123456789######"},
      {0, "################"}, {-5, "################"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Refilling for each case shows which bytes were written. With size 4 the result is "0123" and
    // twelve '#'; a terminator would replace the first of them.
    std::memset(buffer, '#', sizeof buffer);
    // Zero and negative sizes succeed and write nothing, unlike a null buffer or a missing body.
    EXPECT_EQ(channel_.CopyBody(buffer, c.size), 0u);
    EXPECT_EQ(std::string(buffer, sizeof buffer), c.expected);
  }
}

// The 204 run succeeds, so a caller would take a leftover 15-byte body for its answer. The body
// must be dropped even though no new one replaces it.
TEST_F(ChannelTest, NoContentAfterABodyLeavesNoBody) {
  ASSERT_EQ(OpenChannel(), 0u);
  device_.SetAnswer("/full", Answer(200, "previous answer"));
  device_.SetAnswer("/empty", Answer(204));
  ASSERT_EQ(Get("/full"), 0u);
  ASSERT_EQ(channel_.BodyLength(), 15);
  EXPECT_EQ(Get("/empty"), 0u);
  EXPECT_EQ(channel_.BodyLength(), 0);
  EXPECT_EQ(channel_.BodyText(), "");
  char buffer[4];
  EXPECT_EQ(channel_.CopyBody(buffer, sizeof buffer), 999u);
}

TEST_F(ChannelTest, OpenChecksHostAccessTypeAndState) {
  // The host is checked before the access type: an empty host with access 3 gives 203, not 202.
  struct {
    const char* host;
    int32_t access;
    uint32_t detail;
  } cases[] = {
      {"", 0, 203}, {"", 3, 203}, {"127.0.0.1", 3, 202}, {"127.0.0.1", -1, 202}, {"127.0.0.1", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " access " + std::to_string(c.access));
    // Each case needs its own channel, because an opened one refuses new parameters.
    HttpChannel channel;
    channel.SetParams(c.host, device_.port(), 1, c.access, "127.0.0.1", 1, 0, 0);
    EXPECT_EQ(channel.Open("", ""), c.detail);
  }
  ASSERT_EQ(OpenChannel(), 0u);
  EXPECT_EQ(channel_.Open("", ""), 701u);
}

TEST_F(ChannelTest, RunNeedsAnOpenedChannelAndParamsNeedAClosedOne) {
  device_.SetAnswer("/p", Answer(200, "ok"));
  channel_.SetParams("127.0.0.1", device_.port(), 1, 1, "", 80, 0, 0);
  EXPECT_EQ(Get("/p"), 999u);
  EXPECT_TRUE(device_.Requests().empty());

  ASSERT_EQ(channel_.Open("", ""), 0u);
  // Refused while opened: the channel keeps talking to the same device.
  EXPECT_EQ(channel_.SetParams("", 1, 1, 7, "", 80, 0, 0), 999u);
  EXPECT_EQ(Get("/p"), 0u);

  channel_.Close();
  EXPECT_EQ(Get("/p"), 999u);
  // SetParams accepts an empty host on a closed channel; the host is judged in Open, which then
  // gives 203.
  EXPECT_EQ(channel_.SetParams("", 1, 1, 1, "", 80, 0, 0), 0u);
  EXPECT_EQ(channel_.Open("", ""), 203u);
  // Of the three runs just the one between Open and Close reached the device.
  EXPECT_EQ(device_.Requests().size(), 1u);
}

TEST_F(ChannelTest, OverlongHostKeepsThePreviousValue) {
  const std::string host256(256, 'h');
  const std::string host257(257, 'h');
  // This channel never runs, so the result of Open tells which host it holds. The first Open fails
  // and leaves it closed, which lets the second SetParams take effect. 256 characters fit, 257 do
  // not.
  HttpChannel fresh;
  fresh.SetParams(host257.c_str(), 80, 1, 1, "", 80, 0, 0);
  EXPECT_EQ(fresh.Open("", ""), 203u);  // the empty default host stayed
  fresh.SetParams(host256.c_str(), 80, 1, 1, "", 80, 0, 0);
  EXPECT_EQ(fresh.Open("", ""), 0u);
}

TEST_F(ChannelTest, OverlongPathFailsAndTheEarlierPathIsNotSentAgain) {
  ASSERT_EQ(OpenChannel(), 0u);
  device_.SetDefaultAnswer(Answer(200, "ok"));
  // The prefix has three characters, so 3 + 997 gives 1000, the longest path accepted, and 3 + 998
  // gives 1001.
  const std::string path1000 = "/p?" + std::string(997, 'x');
  const std::string path1001 = "/q?" + std::string(998, 'x');
  EXPECT_EQ(Get(path1000.c_str()), 0u);
  EXPECT_EQ(channel_.SetPath(path1001.c_str()), 703u);
  // A refused path also discards the one before it. Otherwise this Run would repeat path1000 and
  // report success for a request the caller did not ask for.
  EXPECT_EQ(channel_.Run(), 703u);
  EXPECT_EQ(channel_.BodyLength(), 0);
  EXPECT_EQ(channel_.Run(), 703u);  // still refused: no path is set
  EXPECT_EQ(Get("/r"), 0u);         // a path that fits is sent again
  EXPECT_EQ(device_.Targets(), (std::vector<std::string>{path1000, "/r"}));
}

TEST_F(ChannelTest, ResultOfLastAttemptAfterPausedRetries) {
  std::vector<int64_t> arrivals;
  std::mutex mu;
  device_.SetHandler("/auth", [&](const sim::ReceivedRequest&) {
    // The handler and the test body both touch arrivals, so both take the lock.
    std::lock_guard<std::mutex> lock(mu);
    arrivals.push_back(MonotonicMs());
    return Answer(401, "denied");
  });
  // Two retries after the first attempt make three attempts, with two pauses of one second between
  // them.
  ASSERT_EQ(OpenChannel(2, 2, 1), 0u);
  EXPECT_EQ(Get("/auth"), 705u);
  std::lock_guard<std::mutex> lock(mu);
  ASSERT_EQ(arrivals.size(), 3u);
  for (size_t i = 1; i < arrivals.size(); ++i) {
    const int64_t gap = arrivals[i] - arrivals[i - 1];
    // The lower bound allows 20 ms of timer tolerance; the upper one would catch a pause taken
    // twice.
    EXPECT_GE(gap, 980) << "pause before attempt " << i + 1;
    EXPECT_LT(gap, 1400) << "pause before attempt " << i + 1;
  }
  EXPECT_EQ(channel_.BodyLength(), 0);
}

TEST_F(ChannelTest, RetryStopsAtTheFirstSuccess) {
  device_.SetAnswerSequence("/r", {Answer(500, "down"), Answer(404), Answer(200, "up"), Answer(500)});
  // Five retries would allow six attempts. The third answer is the 200, so the run ends there and
  // the final 500 stays unused.
  ASSERT_EQ(OpenChannel(2, 5, 0), 0u);
  EXPECT_EQ(Get("/r"), 0u);
  EXPECT_EQ(channel_.BodyText(), "up");
  EXPECT_EQ(device_.Requests().size(), 3u);
}

TEST_F(ChannelTest, EveryAttemptOfASilentDeviceEndsAtTheTimeOut) {
  device_.SetAnswer("/silent", Answer(200, "", Fault::kNoAnswer));
  // One retry without a pause gives two attempts of one second each, hence about 2000 ms in all.
  ASSERT_EQ(OpenChannel(1, 1, 0), 0u);
  const int64_t start = MonotonicMs();
  EXPECT_EQ(Get("/silent"), 710u);
  const int64_t elapsed = MonotonicMs() - start;
  EXPECT_GE(elapsed, 1980);
  EXPECT_LT(elapsed, 2600);
  EXPECT_EQ(device_.Requests().size(), 2u);
}

TEST_F(ChannelTest, CancelDuringTheRetryPauseEndsTheRunAtOnce) {
  device_.SetAnswer("/fail", Answer(500));
  // The pause is ten seconds, so a Run that slept through the cancel would miss the 100 ms bound
  // by far.
  ASSERT_EQ(OpenChannel(2, 2, 10), 0u);
  int64_t cancelled_at = 0;
  std::thread canceller([&] {
    ASSERT_TRUE(device_.WaitForRequests(1, 2000));
    SleepMs(100);  // the first attempt has ended: the Run is pausing
    cancelled_at = MonotonicMs();
    channel_.Cancel(1);
  });
  const uint32_t result = Get("/fail");
  // Taken before the join so that the wait for the thread is not counted. cancelled_at is read
  // after the join, when the thread's write is complete.
  const int64_t returned_at = MonotonicMs();
  canceller.join();
  // The first attempt had finished, so its own detail, 708, is the result; the cancel just removes
  // the attempts that were left.
  EXPECT_EQ(result, 708u);
  EXPECT_LT(returned_at - cancelled_at, 100);
  EXPECT_EQ(device_.Requests().size(), 1u);
}

TEST_F(ChannelTest, CancelDuringAHangingRequestEndsItWithinMilliseconds) {
  device_.SetAnswer("/hang", Answer(200, "", Fault::kNoAnswer));
  ASSERT_EQ(OpenChannel(10, 2, 10), 0u);
  int64_t cancelled_at = 0;
  std::thread canceller([&] {
    ASSERT_TRUE(device_.WaitForRequests(1, 2000));
    SleepMs(50);
    cancelled_at = MonotonicMs();
    channel_.Cancel(1);
  });
  const uint32_t result = Get("/hang");
  const int64_t latency = MonotonicMs() - cancelled_at;
  canceller.join();
  // Here the exchange itself was cut, which gives 704. Two retries were left, and the single
  // request shows that Cancel(1) dropped them too.
  EXPECT_EQ(result, 704u);
  EXPECT_LT(latency, 100);
  // Google Test writes this property to its XML report.
  RecordProperty("cancel_latency_ms", std::to_string(latency));
  std::printf("cancel latency: %lld ms\n", static_cast<long long>(latency));
  EXPECT_EQ(channel_.BodyLength(), 0);
  EXPECT_EQ(device_.Requests().size(), 1u);
}

TEST_F(ChannelTest, CancelWithoutAbortEndsOnlyTheExchangeInProgress) {
  device_.SetAnswerSequence("/once", {Answer(200, "", Fault::kNoAnswer), Answer(200, "second")});
  // Cancel(0) ends the hanging first exchange, but the one retry still goes out and fetches
  // "second".
  ASSERT_EQ(OpenChannel(10, 1, 0), 0u);
  std::thread canceller([&] {
    ASSERT_TRUE(device_.WaitForRequests(1, 2000));
    SleepMs(50);
    channel_.Cancel(0);
  });
  const uint32_t result = Get("/once");
  canceller.join();
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(channel_.BodyText(), "second");
  EXPECT_EQ(device_.Requests().size(), 2u);
}

TEST_F(ChannelTest, CancelBetweenRunsDoesNotTouchTheNextRun) {
  device_.SetAnswer("/ok", Answer(200, "fine"));
  // No retries: if a cancel were remembered and cut the first exchange, a second attempt could not
  // hide it.
  ASSERT_EQ(OpenChannel(2, 0, 0), 0u);
  channel_.Cancel(1);
  channel_.Cancel(0);
  EXPECT_EQ(Get("/ok"), 0u);
  EXPECT_EQ(channel_.BodyText(), "fine");
}

TEST_F(ChannelTest, BrokenAndSlowBodies) {
  const std::string body(3000, 'z');
  sim::ScriptedAnswer trickle = Answer(200, body, Fault::kTrickle, 5);
  trickle.piece_bytes = 100;  // 30 pieces, about 150 ms in all
  // The pieces come 100 ms apart, well inside the one-second time-out, yet the result is 710. The
  // limit therefore covers the whole exchange and does not start again with each piece.
  sim::ScriptedAnswer crawl = Answer(200, body, Fault::kTrickle, 100);
  crawl.piece_bytes = 100;  // about 3 s, longer than the time-out
  struct {
    const char* name;
    sim::ScriptedAnswer answer;
    uint32_t detail;
    int32_t length;
  } cases[] = {
      {"closed mid-body", Answer(200, body, Fault::kCloseMidBody), 712, 0},
      {"trickled", trickle, 0, 3000},
      {"trickled past the time-out", crawl, 710, 0},
  };
  ASSERT_EQ(OpenChannel(1, 0, 0), 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_.SetAnswer("/body", c.answer);
    const int64_t start = MonotonicMs();
    EXPECT_EQ(Get("/body"), c.detail);
    EXPECT_LT(MonotonicMs() - start, 1500);
    // A body that broke off is dropped whole; the bytes that did arrive are not offered.
    EXPECT_EQ(channel_.BodyLength(), c.length);
    if (c.length > 0) {
      EXPECT_EQ(channel_.BodyText(), body);
    }
  }
}

TEST_F(ChannelTest, DeviceThatIsNotListeningGivesSendFailure) {
  int port;
  {
    // The device lives just long enough to supply a port number, so nothing listens there once the
    // block ends.
    sim::ScriptedDevice gone;
    port = gone.port();
  }
  channel_.SetParams("127.0.0.1", port, 2, 1, "", 80, 0, 0);
  // Open does not contact the device, so it succeeds here and the failure appears in Run.
  ASSERT_EQ(channel_.Open("", ""), 0u);
  EXPECT_EQ(Get("/x"), 704u);
}

}  // namespace
}  // namespace tarn
