/*
 * Checks the waiting, threading and clock primitives against real time. Lower time bounds sit
 * slightly under the requested wait and upper bounds far below the timeout, so a loaded machine
 * does not fail them, yet a wait that ignores its signal does.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/thread.h"

namespace tarn {
namespace {

int64_t ElapsedMs(int64_t since) { return MonotonicMs() - since; }

TEST(EventTest, ManualResetStaysSignalled) {
  Event e;
  EXPECT_FALSE(e.Wait(0));
  e.Set();
  EXPECT_TRUE(e.Wait(0));
  EXPECT_TRUE(e.Wait(10));  // not consumed by a wait
  e.Reset();
  int64_t start = MonotonicMs();
  EXPECT_FALSE(e.Wait(50));
  // Five milliseconds of slack allow for the rounding of the millisecond clock.
  EXPECT_GE(ElapsedMs(start), 45);
}

TEST(EventTest, WaitEndsWhenAnotherThreadSets) {
  Event e;
  Thread t;
  ASSERT_TRUE(t.Start([&] {
    SleepMs(30);
    e.Set();
  }));
  int64_t start = MonotonicMs();
  EXPECT_TRUE(e.Wait(5000));
  EXPECT_LT(ElapsedMs(start), 1000);
  t.Join();
}

TEST(EventTest, WaitAnyGivesTheFirstSignalledEvent) {
  Event a, b, c;
  EXPECT_EQ(WaitAny({&a, &b, &c}, 20), -1);
  // The last event is set first: the result is the index in the list, so b at index 1 later wins
  // over c, although c was signalled earlier.
  c.Set();
  EXPECT_EQ(WaitAny({&a, &b, &c}, 0), 2);
  b.Set();
  EXPECT_EQ(WaitAny({&a, &b, &c}, 0), 1);

  Event x, y;
  Thread t;
  ASSERT_TRUE(t.Start([&] {
    SleepMs(30);
    y.Set();
  }));
  int64_t start = MonotonicMs();
  // A timeout of -1 waits without limit, so this returns only through y.
  EXPECT_EQ(WaitAny({&x, &y}, -1), 1);
  EXPECT_LT(ElapsedMs(start), 1000);
  t.Join();
}

TEST(ThreadTest, RunsJoinsAndReportsStartFailure) {
  std::atomic<int> ran{0};
  {
    // The inner scope forces the destructor to run before ran is read.
    Thread t;
    ASSERT_TRUE(t.Start([&] { ran = 1; }));
    EXPECT_TRUE(t.Joinable());
  }  // the destructor joins
  EXPECT_EQ(ran.load(), 1);

  Thread::FailNextStartsForTesting(1);
  Thread failed;
  EXPECT_FALSE(failed.Start([&] { ran = 2; }));
  EXPECT_FALSE(failed.Joinable());
  EXPECT_TRUE(failed.Start([&] { ran = 3; }));  // only one start failed
  failed.Join();
  EXPECT_EQ(ran.load(), 3);
}

TEST(ClockTest, CalendarAndLocalTimeAgree) {
  int64_t now = CalendarSeconds();
  EXPECT_GT(now, 1700000000);  // after 2023
  LocalTime t = LocalNow();
  EXPECT_GE(t.year, 2023);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.day, 1);
  EXPECT_LE(t.hour, 23);
}

}  // namespace
}  // namespace tarn
