// A search while other calls come: SearchCancel, a second search, the stop
// routine and destruction, with asynchronous and synchronous searches.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "core/error_code.h"
#include "search_fixture.h"

namespace tarn::testing {
namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

bool WaitForTarget(SearchDevice& device, const std::string& needle, int count, int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (device.Count(needle) < count) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

const char* const kStatusKey = "OPERATE=1&HTML=sdk_searchstat.html";

// With the device's own 3000 ms steps: the cancel comes after the first
// status request and wakes the search at once rather than at its next step.
TEST(SearchLifecycleTest, CancelWhileTheDeviceSearchesEndsPromptly) {
  SearchSession s(0, "BRK-1650", /*real_time=*/true);
  ASSERT_TRUE(s.ok);
  s.device.Change([](SearchDevice::Script& script) {
    script.running_polls = 1 << 30;
    script.items = {ShortItem("090315080559", 1, "MANUAL", 0)};
  });
  SearchCallback callback;
  CKivaraSearchResultEx result;
  ASSERT_EQ(s.kivara.SearchOperationEx(BasicSearch(), 1, &callback, &result), 0);
  ASSERT_TRUE(WaitForTarget(s.device, "search.cgi?PC=QT84", 1, 5000));
  const auto before = Clock::now();
  EXPECT_EQ(s.kivara.SearchCancel(), 0);
  // Well before the next 3000 ms step, with room for a loaded machine.
  EXPECT_LT(ElapsedMs(before), 2000);
  // SearchCancel returns once the search has ended: the completion follows
  // at once.
  ASSERT_TRUE(callback.WaitFor(1, 1000));
  EXPECT_EQ(callback.LastCount(), 0);
  EXPECT_EQ(result.GetListCount(), 0);
  EXPECT_EQ(s.device.Count("KIND=CLEAR"), 1);
  EXPECT_EQ(s.device.Count("list.cgi"), 0);
  EXPECT_EQ(s.kivara.SearchCancel(), -1);
  EXPECT_EQ(LastErrorOf(s.kivara).code, -ErrorCodeOf(Lead::k2, Stage::k1, Fn::kSearchCancel, 642));
}

// A synchronous search on one application thread, cancelled from another;
// no clear request off Brisk.
TEST(SearchLifecycleTest, CancelEndsASynchronousSearch) {
  SearchSession s(1, "CBT-6407");
  ASSERT_TRUE(s.ok);
  s.device.Change([](SearchDevice::Script& script) { script.running_polls = 1 << 30; });
  CKivaraSearchResultEx result;
  long rc = -2;
  std::thread searcher([&] { rc = s.kivara.SearchOperationEx(BasicSearch(), 0, nullptr, &result); });
  ASSERT_TRUE(WaitForTarget(s.device, kStatusKey, 3, 5000));
  EXPECT_EQ(s.kivara.SearchCancel(), 0);
  searcher.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(result.GetListCount(), 0);
  EXPECT_EQ(s.device.Count("KIND=CLEAR"), 0);
}

// SearchCancel ends the search wherever it is, well within one time-out:
// in the pause before a result page that is not ready is asked for again,
// and during a result page request the device never answers (the status
// poll is above). The search ends as cancelled, with the results read so far:
// an asynchronous one completes once with their number, a synchronous one
// returns 0; a Brisk recorder gets its clear request.
TEST(SearchLifecycleTest, CancelEndsTheSearchWhereverItIs) {
  SearchDevice::Script never_ready;
  never_ready.not_ready_pages = 1 << 30;
  // Twenty results; the second page's result page is never answered.
  SearchDevice::Script held;
  for (int i = 0; i < 20; ++i) held.items.push_back(ShortItem("0903150805" + std::to_string(10 + i), i, "MANUAL", 0));
  held.held_page = 1;
  struct Case {
    const char* name;
    long type;
    const char* model;
    bool async;
    SearchDevice::Script script;
    const char* waiting_at;  // the request after which the search waits
    int waiting_count;
    long found;  // results read before the cancel
  } cases[] = {
      {"pages never ready", 0, "BRK-1650", true, never_ready, "sdk_searchrslt", 1, 0},
      {"page never answered", 1, "CBT-6407", true, held, "PAGE=PREV", 1, 16},
      {"page never answered, synchronous", 4, "FLT-1600", false, held, "PAGE=PREV", 1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchSession s(c.type, c.model);
    ASSERT_TRUE(s.ok);
    // The device's own pause before a page is asked for again (3 s) and
    // limit of a status poll (300 s); short status steps.
    SearchTiming timing = FastTiming();
    timing.poll_limit_ms = 300000;
    timing.not_ready_pause_ms = 3000;
    timing.not_ready_attempts = 100;
    SearchService::SetTimingForTesting(timing);
    s.device.Change([&](SearchDevice::Script& script) { script = c.script; });
    SearchCallback callback;
    CKivaraSearchResultEx result;
    std::promise<long> searched;
    std::thread searcher;
    if (c.async) {
      ASSERT_EQ(s.kivara.SearchOperationEx(BasicSearch(), 1, &callback, &result), 0);
    } else {
      searcher = std::thread([&] { searched.set_value(s.kivara.SearchOperationEx(BasicSearch(), 0, nullptr, &result)); });
    }
    ASSERT_TRUE(WaitForTarget(s.device, c.waiting_at, c.waiting_count, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto before = Clock::now();
    auto cancelled = std::async(std::launch::async, [&] { return s.kivara.SearchCancel(); });
    // Within the 5 s time-out, with room for a loaded machine.
    const bool returned = cancelled.wait_for(std::chrono::milliseconds(2500)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "SearchCancel still waits";
    const long took = ElapsedMs(before);
    if (!returned) s.kivara.StopConnection();  // ends the search, and with it the cancel
    EXPECT_EQ(cancelled.get(), 0);
    if (c.async) {
      ASSERT_TRUE(callback.WaitFor(1, 1000));
      EXPECT_EQ(callback.LastCount(), c.found);
    } else {
      EXPECT_EQ(searched.get_future().get(), 0);
      searcher.join();
    }
    EXPECT_LT(took, 2500);
    EXPECT_EQ(result.GetListCount(), c.found);
    // The search has ended: nothing more is asked of the device, and a
    // Brisk recorder got its clear request.
    const std::size_t sent = s.device.SearchTargets().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(s.device.SearchTargets().size(), sent);
    EXPECT_EQ(s.device.Count("KIND=CLEAR"), c.type == 0 ? 1 : 0);
    EXPECT_EQ(callback.Calls(), c.async ? 1 : 0);
  }
}

TEST(SearchLifecycleTest, SecondSearchIsRefusedAndTheFirstGoesOn) {
  SearchSession s(0, "BRK-1650");
  ASSERT_TRUE(s.ok);
  s.device.Change([](SearchDevice::Script& script) {
    script.running_polls = 1 << 30;
    script.items = {ShortItem("090315080559", 1, "MANUAL", 0), ShortItem("090315080600", 2, "MANUAL", 0)};
  });
  SearchCallback first;
  SearchCallback second;
  CKivaraSearchResultEx first_result;
  CKivaraSearchResult second_result;
  ASSERT_EQ(s.kivara.SearchOperationEx(BasicSearch(), 1, &first, &first_result), 0);
  ASSERT_TRUE(WaitForTarget(s.device, kStatusKey, 1, 5000));
  KivaraSearchCtlInfo other = BasicSearch();
  other.pszCamera = "01";
  EXPECT_EQ(s.kivara.SearchOperation(other, 1, &second, &second_result), -1);
  EXPECT_EQ(LastErrorOf(s.kivara).code, -ErrorCodeOf(Lead::k2, Stage::k1, Fn::kSearchOperation, 611));
  EXPECT_EQ(s.kivara.SearchOperationEx(other, 0, nullptr, &first_result), -1);
  EXPECT_EQ(s.kivara.VMDSearchOperationEx(BasicVmdSearch(), 0, nullptr, &first_result), -1);
  EXPECT_EQ(LastErrorOf(s.kivara).code, -ErrorCodeOf(Lead::k2, Stage::k1, Fn::kVMDSearchOperationEx, 611));
  s.device.Change([](SearchDevice::Script& script) { script.running_polls = 0; });
  ASSERT_TRUE(first.WaitFor(1, 5000));
  EXPECT_EQ(first.LastCount(), 2);
  EXPECT_EQ(first.Kind(), "searchex");
  EXPECT_EQ(first_result.GetListCount(), 2);
  EXPECT_EQ(second_result.GetListCount(), 0);
  EXPECT_EQ(second.Calls(), 0);
  ASSERT_EQ(s.device.StartTargets().size(), 1u);
  EXPECT_NE(s.device.StartTargets()[0].find("&CAM=1&"), std::string::npos);
}

// The stop routine, asked by the application or by destruction, ends a
// running search promptly, also while it waits before asking again for a
// page that is not ready; the completion has come when it returns, and
// nothing comes afterwards.
TEST(SearchLifecycleTest, StopAndDestructionEndARunningSearch) {
  enum class How { kStopConnection, kLogout, kDestroy };
  struct Case {
    How how;
    bool paging;  // stopped while it pauses for a page, else while polling
  } cases[] = {{How::kStopConnection, false},
               {How::kStopConnection, true},
               {How::kLogout, false},
               {How::kDestroy, false},
               {How::kDestroy, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how) * 10 + c.paging);
    SearchSession s(0, "BRK-1650", /*real_time=*/true);
    ASSERT_TRUE(s.ok);
    // The device's own waits where the stop comes, short ones elsewhere.
    SearchTiming timing;
    if (c.paging) {
      timing = FastTiming();
      timing.not_ready_pause_ms = 3000;
      timing.not_ready_attempts = 100;
    }
    SearchService::SetTimingForTesting(timing);
    s.device.Change([&](SearchDevice::Script& script) {
      script.running_polls = c.paging ? 0 : 1 << 30;
      script.not_ready_pages = 1 << 30;
    });
    auto kivara = std::make_unique<CKivara>(s.kivara);
    SearchCallback callback;
    CKivaraSearchResultEx result;
    ASSERT_EQ(kivara->SearchOperationEx(BasicSearch(), 1, &callback, &result), 0);
    // In the first wait of the status poll, or of the pause before the
    // result page is asked for again.
    ASSERT_TRUE(WaitForTarget(s.device, c.paging ? "sdk_searchrslt" : "KIND=EVENT", 1, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto before = Clock::now();
    switch (c.how) {
      case How::kStopConnection:
        EXPECT_EQ(kivara->StopConnection(), 0);
        break;
      case How::kLogout:
        EXPECT_EQ(kivara->Logout(), 0);
        break;
      case How::kDestroy:
        kivara.reset();
        s.kivara = CKivara();  // the last copy of the session
        break;
    }
    // Well before the 3000 ms wait in progress would have ended.
    EXPECT_LT(ElapsedMs(before), 2000) << "stopped after " << ElapsedMs(before) << " ms";
    EXPECT_EQ(callback.Calls(), 1);
    const std::size_t requests = s.device.SearchTargets().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(callback.Calls(), 1);
    EXPECT_EQ(s.device.SearchTargets().size(), requests);
    // StopConnection from the application marks the search cancelled: the
    // Brisk recorder's search is cleared. Logout and destruction do not.
    EXPECT_EQ(s.device.Count("KIND=CLEAR"), c.how == How::kStopConnection ? 1 : 0);
  }
}

// The completion, or the error listener on the search's thread, ends the
// session itself: Logout, StopConnection or destruction of the last
// CKivara. Each returns without a hang, and nothing is called afterwards.
TEST(SearchLifecycleTest, CompletionAndErrorListenerMayEndTheSession) {
  enum class How { kLogout, kStopConnection, kDestroy };
  struct Ender : IAppDeviceCB, IKivaraListener {
    std::function<void()> end;
    std::atomic<int> completions{0};
    std::atomic<int> errors{0};
    std::promise<void> returned;
    std::atomic<bool> ended{false};
    void EndOnce() {
      if (ended.exchange(true)) return;
      end();
      returned.set_value();
    }
    long OnSearchEx(long) override {
      ++completions;
      if (errors == 0) EndOnce();
      return 0;
    }
    long OnError(long, const char*) override {
      ++errors;
      EndOnce();
      return 0;
    }
  };
  struct Case {
    How how;
    bool fails;  // ended by the error listener of a failed search
  } cases[] = {{How::kLogout, false},
               {How::kStopConnection, false},
               {How::kDestroy, false},
               {How::kLogout, true},
               {How::kDestroy, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how) * 10 + c.fails);
    SearchDevice device(0, "BRK-1650");
    ScopedSearchTiming timing;
    device.Change([&](SearchDevice::Script& script) {
      script.items = {ShortItem("090315080559", 1, "MANUAL", 0)};
      // Pages without their items end the search with an error.
      if (c.fails) script.result_page = "MAX_ITEM_NO:2\r\n";
    });
    auto* kivara = new CKivara;
    ASSERT_EQ(kivara->SetParameter(device.recorder().Params()), 0);
    ASSERT_EQ(kivara->Login(), 0);
    Ender ender;
    kivara->SetOnErrorListener(&ender);
    switch (c.how) {
      case How::kLogout:
        ender.end = [&] { EXPECT_EQ(kivara->Logout(), 0); };
        break;
      case How::kStopConnection:
        ender.end = [&] { EXPECT_EQ(kivara->StopConnection(), 0); };
        break;
      case How::kDestroy:
        ender.end = [&] {
          delete kivara;
          kivara = nullptr;
        };
        break;
    }
    CKivaraSearchResultEx result;
    ASSERT_EQ(kivara->SearchOperationEx(BasicSearch(), 1, &ender, &result), 0);
    std::future<void> returned = ender.returned.get_future();
    ASSERT_EQ(returned.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ender.errors.load(), c.fails ? 1 : 0);
    // A failed search whose error listener destroyed the session has no
    // completion; otherwise it comes once.
    EXPECT_EQ(ender.completions.load(), c.fails && c.how == How::kDestroy ? 0 : 1);
    if (c.how == How::kLogout) {
      EXPECT_EQ(device.recorder().TargetsOf("/cgi-bin/logout.cgi").size(), 1u);
    }
    if (kivara != nullptr) {
      EXPECT_EQ(kivara->SearchCancel(), -1);
      delete kivara;
    }
  }
}

}  // namespace
}  // namespace tarn::testing
