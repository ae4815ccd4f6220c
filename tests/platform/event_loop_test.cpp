// The event loop: its timers, the work posted from other threads, and many
// exchanges at once on its one thread, each of which another thread can
// cancel.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/event_loop.h"
#include "platform/event_loops.h"
#include "sim/scripted_device.h"
#include "transport/loop_request.h"

namespace tarn {
namespace {

class EventLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(loop_.Start()); }
  void TearDown() override { loop_.Stop(); }
  EventLoop loop_;
};

TEST_F(EventLoopTest, TimersFireInTheOrderTheyAreDueAndACancelledOneNever) {
  std::mutex mu;
  std::vector<int> fired;
  Event all;
  auto record = [&](int id) {
    std::lock_guard<std::mutex> lock(mu);
    fired.push_back(id);
    if (fired.size() == 4) all.Set();
  };
  LoopTimer late([&] { record(3); }), early([&] { record(1); }), same_a([&] { record(2); }),
      same_b([&] { record(4); }), cancelled([&] { record(99); }), moved([&] { record(5); });
  const int64_t start = MonotonicMs();
  loop_.RunSync([&] {
    loop_.Schedule(&late, start + 120);
    loop_.Schedule(&cancelled, start + 60);
    loop_.Schedule(&same_a, start + 80);
    loop_.Schedule(&same_b, start + 80);  // due with same_a, scheduled after it
    loop_.Schedule(&early, start + 40);
    loop_.Schedule(&moved, start + 50);
    loop_.Cancel(&cancelled);
    loop_.Schedule(&moved, start + 100000);  // moved far out: not among the first four
  });
  ASSERT_TRUE(all.Wait(5000));
  EXPECT_GE(MonotonicMs() - start, 115);
  std::lock_guard<std::mutex> lock(mu);
  EXPECT_EQ(fired, (std::vector<int>{1, 2, 4, 3}));
  loop_.RunSync([&] {
    EXPECT_FALSE(cancelled.Scheduled());
    EXPECT_TRUE(moved.Scheduled());
    loop_.Cancel(&moved);
  });
}

TEST_F(EventLoopTest, PostedWorkRunsOnTheLoopInOrderAndRunSyncWaitsForIt) {
  constexpr int kThreads = 4, kEach = 500;
  std::mutex mu;
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> off_loop{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        ASSERT_TRUE(loop_.Post([&, t, i] {
          if (!loop_.IsCurrent()) ++off_loop;
          std::lock_guard<std::mutex> lock(mu);
          seen[static_cast<std::size_t>(t)].push_back(i);
        }));
      }
    });
  }
  for (auto& p : posters) p.join();
  // Everything posted before has run once RunSync returns.
  bool ran = false;
  EXPECT_TRUE(loop_.RunSync([&] {
    ran = loop_.IsCurrent();
    // On the loop itself RunSync runs at once instead of waiting for itself.
    bool nested = false;
    loop_.RunSync([&] { nested = true; });
    EXPECT_TRUE(nested);
  }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(off_loop.load(), 0);
  EXPECT_FALSE(loop_.IsCurrent());
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[static_cast<std::size_t>(t)].size(), static_cast<std::size_t>(kEach));
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)], i);
  }
  // A stopped loop takes no more work, and says so.
  loop_.Stop();
  EXPECT_FALSE(loop_.Post([] {}));
  EXPECT_FALSE(loop_.RunSync([] {}));
}

ExchangeSettings SettingsFor(int port, int timeout_s = 5, int retries = 0, int pause_s = 0) {
  ExchangeSettings s;
  s.request.host = "127.0.0.1";
  s.request.port = port;
  s.request.timeout_ms = timeout_s * 1000;
  s.request.access = kHttpAccessDirect;
  s.retry_count = retries;
  s.retry_pause_seconds = pause_s;
  return s;
}

sim::ScriptedAnswer Delayed(int ms, std::string body) {
  sim::ScriptedAnswer a;
  a.body = std::move(body);
  a.fault = sim::Fault::kDelay;
  a.delay_ms = ms;
  return a;
}

TEST_F(EventLoopTest, ManyExchangesAtOnceOnOneThread) {
  sim::ScriptedDevice device;
  ASSERT_TRUE(device.ok());
  device.SetAnswer("/slow", Delayed(300, "done"));
  constexpr int kRequests = 12;
  const ExchangeSettings settings = SettingsFor(device.port());
  std::vector<std::unique_ptr<LoopRequest>> requests;
  std::atomic<int> ok{0}, finished{0};
  Event all;
  const int64_t start = MonotonicMs();
  loop_.RunSync([&] {
    for (int i = 0; i < kRequests; ++i) {
      requests.push_back(std::make_unique<LoopRequest>(loop_));
      LoopRequest* r = requests.back().get();
      ASSERT_EQ(r->Start(settings, "/slow?n=" + std::to_string(i),
                         [&, r](uint32_t detail) {
                           if (detail == 0 && r->body() == "done") ++ok;
                           if (++finished == kRequests) all.Set();
                         }),
                0u);
    }
  });
  ASSERT_TRUE(all.Wait(10000));
  // Twelve answers of 300 ms each, side by side rather than one after another
  // (the scripted device answers on a few threads of its own).
  EXPECT_LT(MonotonicMs() - start, 12 * 300 / 2);
  EXPECT_EQ(ok.load(), kRequests);
  EXPECT_EQ(device.Requests().size(), static_cast<std::size_t>(kRequests));
  loop_.RunSync([&] {
    EXPECT_EQ(loop_.TransfersForTesting(), 0u);
    requests.clear();
  });
}

TEST_F(EventLoopTest, AnotherThreadCancelsOneExchangeAndTheOthersGoOn) {
  sim::ScriptedDevice device;
  ASSERT_TRUE(device.ok());
  sim::ScriptedAnswer silent;
  silent.fault = sim::Fault::kNoAnswer;
  device.SetAnswer("/silent", silent);
  device.SetAnswer("/slow", Delayed(400, "slow"));
  const ExchangeSettings settings = SettingsFor(device.port());
  LoopRequest stuck(loop_), other(loop_);
  std::atomic<int> stuck_done{0};
  std::atomic<uint32_t> other_detail{9999};
  Event other_ended;
  loop_.RunSync([&] {
    ASSERT_EQ(stuck.Start(settings, "/silent", [&](uint32_t) { ++stuck_done; }), 0u);
    ASSERT_EQ(other.Start(settings, "/slow",
                          [&](uint32_t d) {
                            other_detail = d;
                            other_ended.Set();
                          }),
              0u);
  });
  ASSERT_TRUE(device.WaitForRequests(2, 5000));
  // The cancel is acknowledged: once RunSync has returned the exchange is off
  // the loop and its completion will never come.
  const int64_t start = MonotonicMs();
  loop_.RunSync([&] {
    stuck.Cancel();
    EXPECT_FALSE(stuck.Active());
  });
  EXPECT_LT(MonotonicMs() - start, 200);
  ASSERT_TRUE(other_ended.Wait(5000));
  EXPECT_EQ(other_detail.load(), 0u);
  SleepMs(100);
  EXPECT_EQ(stuck_done.load(), 0);
  loop_.RunSync([&] { EXPECT_EQ(loop_.TransfersForTesting(), 0u); });
}

TEST(EventLoopsTest, SessionsShareTheLoopsWhichEndWithTheLastHolder) {
  ASSERT_TRUE(EventLoops::SetCount(3));
  EXPECT_FALSE(EventLoops::SetCount(-1));
  EXPECT_FALSE(EventLoops::SetCount(EventLoops::kMaxCount + 1));
  EXPECT_EQ(EventLoops::CountToStart(), 3);
  std::shared_ptr<EventLoops> first = EventLoops::Acquire();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 3u);
  // A count set while loops run applies to the next group only.
  ASSERT_TRUE(EventLoops::SetCount(2));
  std::shared_ptr<EventLoops> second = EventLoops::Acquire();
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->size(), 3u);
  // Turn by turn, every loop gets its share.
  EventLoop* a = &first->Next();
  EventLoop* b = &first->Next();
  EventLoop* c = &first->Next();
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_NE(a, c);
  EXPECT_EQ(&first->Next(), a);
  std::weak_ptr<EventLoops> watch = first;
  first.reset();
  second.reset();
  EXPECT_TRUE(watch.expired());
  std::shared_ptr<EventLoops> next = EventLoops::Acquire();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->size(), 2u);
  next.reset();
  ASSERT_TRUE(EventLoops::SetCount(0));
  EXPECT_EQ(EventLoops::CountToStart(), UsableProcessors());
}

}  // namespace
}  // namespace tarn
