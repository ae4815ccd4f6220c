// Serial executors on the shared pool: each runs its tasks one at a time in
// the order posted, a task that blocks holds up its own executor only, and a
// stop waits for the task in progress unless it is made from that task.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/serial_executor.h"
#include "platform/clock.h"
#include "platform/event.h"

namespace tarn {
namespace {

TEST(SerialExecutorTest, EachExecutorRunsItsTasksOneAtATimeInOrder) {
  constexpr int kExecutors = 8, kTasks = 300;
  std::vector<std::unique_ptr<SerialExecutor>> executors;
  std::vector<std::vector<int>> order(kExecutors);
  std::vector<std::atomic<int>> inside(kExecutors);
  std::atomic<int> overlaps{0}, done{0};
  for (int e = 0; e < kExecutors; ++e) executors.push_back(std::make_unique<SerialExecutor>());
  std::vector<std::thread> posters;
  for (int e = 0; e < kExecutors; ++e) {
    posters.emplace_back([&, e] {
      for (int i = 0; i < kTasks; ++i) {
        ASSERT_TRUE(executors[static_cast<std::size_t>(e)]->Post([&, e, i] {
          if (inside[static_cast<std::size_t>(e)].fetch_add(1) != 0) ++overlaps;
          order[static_cast<std::size_t>(e)].push_back(i);  // only this executor's tasks touch it
          if (i % 50 == 0) std::this_thread::yield();
          inside[static_cast<std::size_t>(e)].fetch_sub(1);
          ++done;
        }));
      }
    });
  }
  for (auto& p : posters) p.join();
  const int64_t until = MonotonicMs() + 10000;
  while (done.load() < kExecutors * kTasks && MonotonicMs() < until) SleepMs(5);
  ASSERT_EQ(done.load(), kExecutors * kTasks);
  EXPECT_EQ(overlaps.load(), 0);
  for (int e = 0; e < kExecutors; ++e) {
    for (int i = 0; i < kTasks; ++i) ASSERT_EQ(order[static_cast<std::size_t>(e)][static_cast<std::size_t>(i)], i);
  }
}

TEST(SerialExecutorTest, ATaskThatBlocksHoldsUpOnlyItsOwnExecutor) {
  SerialExecutor blocked, free_one;
  Event release, started, behind, other;
  blocked.Post([&] {
    started.Set();
    release.Wait(10000);
  });
  blocked.Post([&] { behind.Set(); });
  ASSERT_TRUE(started.Wait(5000));
  free_one.Post([&] { other.Set(); });
  EXPECT_TRUE(other.Wait(2000));
  EXPECT_FALSE(behind.IsSet());
  release.Set();
  EXPECT_TRUE(behind.Wait(5000));
}

TEST(SerialExecutorTest, StopWaitsForTheTaskInProgressButNotFromInsideIt) {
  SerialExecutor executor;
  Event started, release;
  std::atomic<bool> finished{false}, dropped_ran{false};
  executor.Post([&] {
    started.Set();
    release.Wait(10000);
    SleepMs(50);
    finished = true;
  });
  executor.Post([&] { dropped_ran = true; });
  ASSERT_TRUE(started.Wait(5000));
  std::thread releaser([&] {
    SleepMs(100);
    release.Set();
  });
  executor.Stop();
  // Returned only once the task had ended; the queued one never runs.
  EXPECT_TRUE(finished.load());
  releaser.join();
  EXPECT_FALSE(executor.Post([] {}));
  SleepMs(50);
  EXPECT_FALSE(dropped_ran.load());

  // A task that stops its own executor is not waited for.
  executor.Restart();
  Event self_done;
  std::atomic<bool> was_current{false};
  ASSERT_TRUE(executor.Post([&] {
    was_current = executor.IsCurrent();
    executor.Stop();
    self_done.Set();
  }));
  EXPECT_TRUE(self_done.Wait(5000));
  EXPECT_TRUE(was_current.load());
  EXPECT_FALSE(executor.IsCurrent());
}

TEST(SerialExecutorTest, AnOwnerReleasedInsideATaskIsFreedAfterIt) {
  struct Owner {
    explicit Owner(std::atomic<bool>* gone) : gone(gone) {}
    ~Owner() { *gone = true; }
    std::atomic<bool>* gone;
  };
  std::atomic<bool> gone{false}, alive_after_release{false};
  auto owner = std::make_shared<Owner>(&gone);
  std::weak_ptr<void> weak = owner;
  SerialExecutor executor(&weak);
  Event done;
  std::shared_ptr<Owner>* holder = &owner;
  executor.Post([&] {
    holder->reset();  // the application lets go of the last reference
    alive_after_release = !gone.load();
    done.Set();
  });
  ASSERT_TRUE(done.Wait(5000));
  const int64_t until = MonotonicMs() + 5000;
  while (!gone.load() && MonotonicMs() < until) SleepMs(5);
  EXPECT_TRUE(alive_after_release.load());
  EXPECT_TRUE(gone.load());
}

}  // namespace
}  // namespace tarn
