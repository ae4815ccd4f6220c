// A scripted recorder that answers the search protocol from a list of item
// lines, a logged-in session on it, and a callback that records the
// completions of asynchronous searches.
#ifndef TARN_TESTS_SEARCH_SEARCH_FIXTURE_H_
#define TARN_TESTS_SEARCH_SEARCH_FIXTURE_H_

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kivara/kivara.h"
#include "search/search_service.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"
#include "support/search_requests.h"
#include "support/search_timing.h"

namespace tarn::testing {

// A long item line: start, field 2, field 3, field 6, end, duration, field 9.
std::string LongItem(const std::string& start, long f2, const std::string& f3, long f6, const std::string& end,
                     const std::string& duration, long f9);
// A short item line: start, field 2, field 3, field 6.
std::string ShortItem(const std::string& start, long f2, const std::string& f3, long f6);

// Answers the search protocol. The search status reports running for
// `running_polls` status requests, then done; the result pages hold 16
// lines each of `items`, after "MAX_ITEM_NO:" and `item_count` (the number
// of items unless set).
class SearchDevice {
 public:
  struct Script {
    std::vector<std::string> items;
    std::string item_count;  // empty: the number of items
    int running_polls = 0;
    // Result pages answered "*" before the real count.
    int not_ready_pages = 0;
    // Replaces the whole result page when set.
    std::string result_page;
    // The state the list pages report.
    std::string list_state = "STATUS:0\r\n";
    // The result page of this page of the list (0 the first) is never
    // answered; -1 none.
    int held_page = -1;
  };

  SearchDevice(long device_type, const std::string& model);

  template <typename Fn>
  void Change(Fn fn) {
    std::lock_guard<std::mutex> lock(mu_);
    fn(script_);
  }

  ScriptedRecorder& recorder() { return recorder_; }
  // Targets of search.cgi and list.cgi, with TEMP masked.
  std::vector<std::string> SearchTargets() const;
  // The start requests (KIND=EVENT or KIND=VMD), TEMP masked.
  std::vector<std::string> StartTargets() const;
  int Count(const std::string& needle) const;

 private:
  sim::ScriptedAnswer Search(const sim::ReceivedRequest& request);
  sim::ScriptedAnswer List(const sim::ReceivedRequest& request);

  std::mutex mu_;
  Script script_;
  int polls_ = 0;
  int page_ = 0;
  int result_requests_ = 0;
  ScriptedRecorder recorder_;
};

// Records OnSearch and OnSearchEx with the thread they came on.
class SearchCallback : public IAppDeviceCB {
 public:
  long OnSearch(long count) override { return Add("search", count); }
  long OnSearchEx(long count) override { return Add("searchex", count); }
  bool WaitFor(int n, int timeout_ms);
  int Calls() const;
  std::string Kind() const;
  long LastCount() const;
  std::thread::id Thread() const;

 private:
  long Add(const char* kind, long count);
  mutable std::mutex mu_;
  std::condition_variable cv_;
  int calls_ = 0;
  std::string kind_;
  long count_ = -1;
  std::thread::id thread_;
};

// A session logged in to a SearchDevice, with search waits shortened to a
// few milliseconds unless real_time is set.
struct SearchSession {
  SearchSession(long device_type, const std::string& model, bool real_time = false);
  ScopedSearchTiming timing;
  SearchDevice device;
  CKivara kivara;
  bool ok = false;
};

}  // namespace tarn::testing

#endif  // TARN_TESTS_SEARCH_SEARCH_FIXTURE_H_
