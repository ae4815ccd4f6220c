// A search's completion that stops or destroys the session while another
// thread (the application's, or the status thread's listener) stops or
// destroys it at the same time; and a status listener that stops the
// session while a search runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "search_fixture.h"
#include "support/meeting.h"

namespace tarn::testing {
namespace {

using Clock = std::chrono::steady_clock;

enum class Ending { kStopConnection, kLogout, kDelete };
enum class Other { kAppStop, kAppDestroy, kListenerStop, kListenerDestroy };

const char* Name(Ending e) {
  switch (e) {
    case Ending::kStopConnection:
      return "StopConnection";
    case Ending::kLogout:
      return "Logout";
    case Ending::kDelete:
      return "Delete";
  }
  return "";
}
const char* Name(Other o) {
  switch (o) {
    case Other::kAppStop:
      return "AppStops";
    case Other::kAppDestroy:
      return "AppDestroys";
    case Other::kListenerStop:
      return "AlarmListenerStops";
    case Other::kListenerDestroy:
      return "AlarmListenerDestroys";
  }
  return "";
}

// Ends the session through `copy` (StopConnection, Logout, or deleting that
// copy; the session goes when it was the last).
void End(Ending how, CKivara*& copy) {
  switch (how) {
    case Ending::kStopConnection:
      copy->StopConnection();
      break;
    case Ending::kLogout:
      copy->Logout();
      break;
    case Ending::kDelete:
      delete copy;
      copy = nullptr;
      break;
  }
}

// Meets the other side on its first call, then ends the session through its
// own copy.
struct EndingCompletion : IAppDeviceCB {
  CKivara* copy = nullptr;
  Ending how = Ending::kStopConnection;
  Meeting* meeting = nullptr;
  std::atomic<int> calls{0};
  long Fire() {
    if (calls.fetch_add(1) > 0) return 0;
    meeting->Arrive();
    End(how, copy);
    meeting->Returned();
    return 0;
  }
  long OnSearch(long) override { return Fire(); }
  long OnSearchEx(long) override { return Fire(); }
};

struct EndingListener : IKivaraListener {
  CKivara* copy = nullptr;
  Ending how = Ending::kStopConnection;
  Meeting* meeting = nullptr;
  std::atomic<bool> fired{false};
  long OnAlarmStatus(long, long, const char*, long) override {
    if (fired.exchange(true)) return 0;
    meeting->Arrive();
    End(how, copy);
    meeting->Returned();
    return 0;
  }
};

struct Row {
  Ending completion;
  Other other;
  bool extended;  // OnSearchEx (SearchOperationEx) or OnSearch
};

class SearchCompletionCrossingTest : public ::testing::TestWithParam<Row> {};

TEST_P(SearchCompletionCrossingTest, BothReturnTheCompletionComesOnceAndTheSessionEnds) {
  const Row row = GetParam();
  const ScopedSearchTiming timing;
  // Heap objects, left behind if the two sides wait for each other: the
  // test then fails instead of hanging the suite.
  auto device = std::make_unique<SearchDevice>(0, "BRK-1650");
  device->Change([](SearchDevice::Script& script) { script.items = {ShortItem("090315080559", 1, "MANUAL", 0)}; });
  auto meeting = std::make_unique<Meeting>();
  auto completion = std::make_unique<EndingCompletion>();
  auto listener = std::make_unique<EndingListener>();
  auto* app = new CKivara;
  ASSERT_EQ(app->SetParameter(device->recorder().Params()), 0);
  ASSERT_EQ(app->Login(), 0) << LastErrorOf(*app).text;
  completion->copy = new CKivara(*app);
  completion->how = row.completion;
  completion->meeting = meeting.get();

  const bool by_listener = row.other == Other::kListenerStop || row.other == Other::kListenerDestroy;
  const Ending other_how =
      row.other == Other::kAppStop || row.other == Other::kListenerStop ? Ending::kStopConnection : Ending::kDelete;
  if (by_listener) {
    listener->copy = app;
    listener->how = other_how;
    listener->meeting = meeting.get();
    ASSERT_EQ(app->SetOnAlarmStatusListener(listener.get()), 0);
  }
  CKivaraSearchResult result;
  CKivaraSearchResultEx result_ex;
  if (row.extended) {
    ASSERT_EQ(app->SearchOperationEx(BasicSearch(), 1, completion.get(), &result_ex), 0) << LastErrorOf(*app).text;
  } else {
    ASSERT_EQ(app->SearchOperation(BasicSearch(), 1, completion.get(), &result), 0) << LastErrorOf(*app).text;
  }
  if (!by_listener) {
    meeting->Arrive();
    End(other_how, app);
    meeting->Returned();
  }

  if (!meeting->WaitReturned(2, 15000)) {
    (void)device.release(), (void)meeting.release(), (void)completion.release(), (void)listener.release();
    FAIL() << "the completion and the other side waited for each other";
  }
  EXPECT_EQ(meeting->met(), 2) << "the two sides did not overlap";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(completion->calls.load(), 1);
  if (by_listener) {
    // The listener's own copy is the application's here.
    app = listener->copy;
  }
  // Whatever copy is left finds the session stopped, and ends it.
  for (CKivara* left : {app, completion->copy}) {
    if (left == nullptr) continue;
    char uid[17] = {};
    ASSERT_EQ(left->GetUID(uid, sizeof uid), 0);
    EXPECT_STREQ(uid, "-1");
    EXPECT_EQ(left->SearchCancel(), -1);
  }
  const auto start = Clock::now();
  delete app;
  delete completion->copy;
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  // The session's threads have ended: the device hears nothing more (after
  // a moment for a request that was on its way to a loaded device).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  device->recorder().device().ClearRequests();
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_TRUE(device->recorder().Targets().empty()) << device->recorder().Targets().front();
}

std::vector<Row> CrossingRows() {
  std::vector<Row> rows;
  bool extended = false;
  for (Ending completion : {Ending::kStopConnection, Ending::kLogout, Ending::kDelete}) {
    for (Other other : {Other::kAppStop, Other::kAppDestroy, Other::kListenerStop, Other::kListenerDestroy}) {
      rows.push_back({completion, other, extended});
      extended = !extended;
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryPair, SearchCompletionCrossingTest, ::testing::ValuesIn(CrossingRows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(Name(info.param.completion)) + "_" + Name(info.param.other) +
                                  (info.param.extended ? "_Ex" : "");
                         });

// The alarm listener stops or destroys the session while the device is
// still searching: the search ends at once, the asynchronous one with its
// completion (count 0), the synchronous one returning on its thread, and
// the device hears no more of it.
enum class Search { kAsync, kSync };
struct StopRow {
  Search search;
  Ending how;
};

class ListenerStopsARunningSearchTest : public ::testing::TestWithParam<StopRow> {};

TEST_P(ListenerStopsARunningSearchTest, TheSearchEndsAtOnce) {
  const StopRow row = GetParam();
  const ScopedSearchTiming timing;
  auto device = std::make_unique<SearchDevice>(0, "BRK-1650");
  device->Change([](SearchDevice::Script& script) { script.running_polls = 1 << 30; });
  auto* app = new CKivara;
  ASSERT_EQ(app->SetParameter(device->recorder().Params()), 0);
  ASSERT_EQ(app->Login(), 0) << LastErrorOf(*app).text;
  // The listener ends the session through a copy of its own (deleting it
  // destroys the session only when it is the last).
  auto* listener_copy = new CKivara(*app);
  struct Ender : IKivaraListener {
    CKivara* copy = nullptr;
    Ending how = Ending::kStopConnection;
    SearchDevice* device = nullptr;
    std::mutex mu;
    std::condition_variable cv;
    bool returned = false;
    std::atomic<bool> fired{false};
    long OnAlarmStatus(long, long, const char*, long) override {
      if (fired.exchange(true)) return 0;
      // Once the device has been asked for the search's state.
      const auto until = Clock::now() + std::chrono::seconds(5);
      while (device->Count("search.cgi") < 2 && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      End(how, copy);
      std::lock_guard<std::mutex> lock(mu);
      returned = true;
      cv.notify_all();
      return 0;
    }
    bool WaitReturned(int ms) {
      std::unique_lock<std::mutex> lock(mu);
      return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return returned; });
    }
  };
  auto ender = std::make_unique<Ender>();
  ender->copy = listener_copy;
  ender->how = row.how;
  ender->device = device.get();
  auto callback = std::make_unique<SearchCallback>();
  CKivaraSearchResultEx result;
  long sync_rc = -2;
  std::thread searcher;
  if (row.search == Search::kAsync) {
    ASSERT_EQ(app->SearchOperationEx(BasicSearch(), 1, callback.get(), &result), 0) << LastErrorOf(*app).text;
  } else {
    searcher = std::thread([&] { sync_rc = app->SearchOperationEx(BasicSearch(), 0, nullptr, &result); });
  }
  if (row.how == Ending::kDelete) {
    // The listener's copy is the last: the application lets go of its own.
    // (Only for the asynchronous search: the synchronous one is a call on
    // the application's copy.)
    delete app;
    app = nullptr;
  }
  // A listener that reports every change, set last so that the first poll
  // reports to it.
  ASSERT_EQ(listener_copy->SetOnAlarmStatusListener(ender.get()), 0);
  if (!ender->WaitReturned(15000)) {
    (void)device.release(), (void)ender.release(), (void)callback.release();
    if (searcher.joinable()) searcher.detach();
    FAIL() << "the listener's call did not return";
  }
  if (row.search == Search::kAsync) {
    ASSERT_TRUE(callback->WaitFor(1, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(callback->Calls(), 1);
    EXPECT_EQ(callback->LastCount(), 0);
  } else {
    searcher.join();
    EXPECT_NE(sync_rc, -2);
  }
  const auto start = Clock::now();
  delete app;
  if (row.how != Ending::kDelete) delete listener_copy;
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  device->recorder().device().ClearRequests();
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_TRUE(device->recorder().Targets().empty()) << device->recorder().Targets().front();
}

INSTANTIATE_TEST_SUITE_P(
    EverySearch, ListenerStopsARunningSearchTest,
    ::testing::Values(StopRow{Search::kAsync, Ending::kStopConnection}, StopRow{Search::kAsync, Ending::kLogout},
                      StopRow{Search::kAsync, Ending::kDelete}, StopRow{Search::kSync, Ending::kStopConnection},
                      StopRow{Search::kSync, Ending::kLogout}),
    [](const ::testing::TestParamInfo<StopRow>& info) {
      return std::string(info.param.search == Search::kAsync ? "Async_" : "Sync_") + Name(info.param.how);
    });

}  // namespace
}  // namespace tarn::testing
