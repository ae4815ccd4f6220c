// The shared worker pool: jobs in the order queued, about one busy thread
// per processor however many jobs wait, one more thread when the busy ones
// block, and none left once it has been idle.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/worker_pool.h"

namespace tarn {
namespace {

bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  const int64_t until = MonotonicMs() + timeout_ms;
  while (!done()) {
    if (MonotonicMs() > until) return false;
    SleepMs(5);
  }
  return true;
}

TEST(WorkerPoolTest, ShortJobsRunInOrderOnTheBaseThreadsOnly) {
  // One base thread, and jobs count as blocked only after two seconds (far
  // beyond what a loaded machine may hold a quick job up).
  WorkerPool pool({1, 2000, 200});
  constexpr int kJobs = 2000;
  std::mutex mu;
  std::vector<int> order;
  std::atomic<int> done{0}, most{0};
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> on_caller{0};
  for (int i = 0; i < kJobs; ++i) {
    pool.Submit([&, i] {
      if (std::this_thread::get_id() == caller) ++on_caller;
      {
        std::lock_guard<std::mutex> lock(mu);
        order.push_back(i);
      }
      int threads = pool.ThreadsForTesting();
      int seen = most.load();
      while (threads > seen && !most.compare_exchange_weak(seen, threads)) {
      }
      ++done;
    });
  }
  ASSERT_TRUE(WaitUntil([&] { return done.load() == kJobs; }, 10000));
  EXPECT_EQ(on_caller.load(), 0);
  // Quick jobs never count as blocked: the base thread serves them all, in
  // the order they were queued.
  EXPECT_EQ(most.load(), 1);
  std::lock_guard<std::mutex> lock(mu);
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kJobs));
  for (int i = 0; i < kJobs; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(WorkerPoolTest, ABlockedJobHoldsUpNoOtherAndIdleThreadsEnd) {
  WorkerPool pool({1, 30, 300});
  Event release, blocked_started;
  pool.Submit([&] {
    blocked_started.Set();
    release.Wait(10000);
  });
  ASSERT_TRUE(blocked_started.Wait(5000));
  // The one base thread is blocked: the next job gets a thread of its own
  // after about the blocked time.
  Event ran;
  const int64_t start = MonotonicMs();
  pool.Submit([&] { ran.Set(); });
  ASSERT_TRUE(ran.Wait(5000));
  EXPECT_LT(MonotonicMs() - start, 1000);
  EXPECT_EQ(pool.ThreadsForTesting(), 2);
  release.Set();
  // Idle for longer than 300 ms, both end.
  EXPECT_TRUE(WaitUntil([&] { return pool.ThreadsForTesting() == 0; }, 5000));
  // And the pool serves again afterwards.
  Event again;
  pool.Submit([&] { again.Set(); });
  EXPECT_TRUE(again.Wait(5000));
}

// At the end of the process: the threads that have ended are joined, and
// idle ones no longer end, so that none is left ended but not joined.
TEST(WorkerPoolTest, AtExitEndedThreadsAreJoinedAndIdleOnesStay) {
  WorkerPool pool({1, 2000, 100});
  Event first;
  pool.Submit([&] { first.Set(); });
  ASSERT_TRUE(first.Wait(5000));
  // Idle for longer than 100 ms: it ends.
  ASSERT_TRUE(WaitUntil([&] { return pool.ThreadsForTesting() == 0; }, 5000));
  Event ran;
  pool.Submit([&] { ran.Set(); });
  ASSERT_TRUE(ran.Wait(5000));
  pool.JoinEndedForExit();
  SleepMs(400);  // four idle periods: the thread stays
  EXPECT_GE(pool.ThreadsForTesting(), 1);
  // Jobs still run.
  Event after;
  pool.Submit([&] { after.Set(); });
  EXPECT_TRUE(after.Wait(5000));
}

}  // namespace
}  // namespace tarn
