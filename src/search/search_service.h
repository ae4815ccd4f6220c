// The recorded-event searches of one session: the event search (plain and
// extended results), the motion-detection search and their cancel. One
// search runs at a time, on the caller's thread or on a worker thread of
// its own; the device runs the search, the session polls its state, pages
// through its results and fills the application's container.
//
// Thread safety: every member may be called from any thread. The container
// of a running search belongs to the thread that runs it.
#ifndef TARN_SEARCH_SEARCH_SERVICE_H_
#define TARN_SEARCH_SEARCH_SERVICE_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "core/session_core.h"
#include "core/thread_mark.h"
#include "kivara/kivara.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "search/search_urls.h"
#include "transport/http_channel.h"

namespace tarn {

// How long the waits of a search are. The device's search is polled every
// poll_step_ms for at most poll_limit_ms; a result page that is not ready is
// asked for again after not_ready_pause_ms, at most not_ready_attempts
// times; empty_page_limit pages in a row without an item end the search.
struct SearchTiming {
  int poll_step_ms = 3000;
  int poll_limit_ms = 300000;
  int not_ready_pause_ms = 3000;
  int not_ready_attempts = 100;
  int empty_page_limit = 3;
};

class SearchService {
 public:
  explicit SearchService(SessionCore& core) : core_(core) {}
  // Stops a running search and joins every worker.
  ~SearchService();
  SearchService(const SearchService&) = delete;
  SearchService& operator=(const SearchService&) = delete;

  long Search(const KivaraSearchCtlInfo& info, int async, IAppDeviceCB* callback, CKivaraSearchResult* result);
  long SearchEx(const KivaraSearchCtlInfo& info, int async, IAppDeviceCB* callback, CKivaraSearchResultEx* result);
  long VmdSearch(const KivaraVMDSearchCtlInfo& info, int async, IAppDeviceCB* callback, CKivaraSearchResultEx* result);
  // Ends the running search wherever it is, as cancelled: its waits are
  // woken and its request in flight aborted; returns once it has ended,
  // within HttpTimeOut seconds (a Brisk recorder's clear request is let
  // run until then, and aborted at that point).
  long Cancel();

  // The search step of the stop routine: marks a running search cancelled
  // (internal false) or not, ends it and waits until it has ended and its
  // worker has returned. Called from a search's own completion call, it
  // leaves that worker to finish by itself.
  void Stop(bool internal);

  // The session is being destroyed on the calling thread: when that is a
  // search worker (its error listener destroyed the last CKivara), the
  // worker makes no completion call afterwards, whichever thread then
  // frees the session.
  void DropOwnCompletion();

  bool Running() const { return running_.load(std::memory_order_acquire); }

  // Test hook: the waits of searches started from now on, in every session.
  static void SetTimingForTesting(const SearchTiming& timing);
  static SearchTiming Timing();

 private:
  enum Kind { kEvent = 0, kEventEx = 1, kVmd = 2 };
  enum class Ending { kNormal, kError, kCancel };
  struct Worker {
    ThreadMark mark;  // for the stops of other threads (see core/thread_mark.h)
    Thread thread;
    std::atomic<bool> done{false};
    // Its session was destroyed by its own completion or error listener:
    // the worker touches nothing of it any more.
    std::atomic<bool> orphaned{false};
  };
  class Run;
  friend class Run;

  // The checks of an event search, then Start with its conditions.
  template <typename StoreContainer>
  long StartEvent(Kind kind, Fn fn, const KivaraSearchCtlInfo& info, int async, IAppDeviceCB* callback,
                  bool has_container, StoreContainer store_container);
  // Claims the running flag (611 otherwise) and runs or starts the search
  // whose conditions `store` writes.
  template <typename Store>
  long Start(Kind kind, Fn fn, int async, IAppDeviceCB* callback, Store store);
  // Runs the stored search to its end; 0 or the error number.
  int32_t RunSearch(Fn fn);
  void WorkerBody(Worker* self, Fn fn);
  // Clears the running flag and wakes those that wait for the end.
  void EndSearch();
  // Asks the running search to end wherever it is: every wait woken, the
  // request in flight aborted (the clear request of its ending only with
  // abort_ending), no further request but that clear request. Under mu_.
  void AskToEndLocked(bool abort_ending);
  // Joins the workers that have finished, or all of them. The worker of
  // the calling thread is never joined: when the session goes away under
  // its own worker (kAllAndOwn), it is handed to a list that later purges,
  // of any session, or the end of the program join.
  enum class Purge { kFinished, kAll, kAllAndOwn };
  void PurgeWorkers(Purge which);
  struct OrphanList;
  static OrphanList& Orphans();
  int WaitBoundMs() const;

  SessionCore& core_;
  std::atomic<bool> running_{false};
  std::atomic<int> kind_{kEvent};

  // Written at the start of a search by the thread that set the running
  // flag, read by the thread that runs it.
  EventConditions event_;
  VmdConditions vmd_;
  CKivaraSearchResult* result_ = nullptr;
  CKivaraSearchResultEx* result_ex_ = nullptr;
  SearchTiming timing_;
  std::atomic<int32_t> items_read_{0};
  std::atomic<int32_t> items_to_read_{0};
  std::atomic<bool> woken_{false};
  std::atomic<bool> cancelled_{false};

  // What SearchCancel and the stop routine share with the running search.
  std::mutex mu_;
  std::condition_variable ended_cv_;  // the end of a search, the start of a poll
  HttpChannel* channel_ = nullptr;    // the search's channel while it exists
  bool polling_ = false;              // a status poll runs: wake_ is its wake event
  bool wake_pending_ = false;         // a cancel or stop came: the next poll ends at once
  bool end_requested_ = false;        // a cancel or stop ends the search wherever it is
  bool ending_ = false;               // the search runs its ending (the clear request)
  Event wake_;
  Event stop_pause_;  // set by a cancel or stop: ends the pause before a page is asked again

  std::mutex workers_mu_;
  std::list<std::unique_ptr<Worker>> workers_;
};

}  // namespace tarn

#endif  // TARN_SEARCH_SEARCH_SERVICE_H_
