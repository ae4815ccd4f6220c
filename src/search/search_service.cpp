#include "search/search_service.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/device_type.h"
#include "search/search_conditions.h"

namespace tarn {
namespace {

std::mutex g_timing_mu;
SearchTiming g_timing;

// How often a cancel or stop asks the running search again to end.
constexpr int kReaskMs = 100;

// The worker whose body runs on this thread, if any.
thread_local const void* t_current_worker = nullptr;

SearchTarget TargetOf(SessionCore& core) {
  const IdentityFields identity = core.Identity();
  return SearchTarget{core.DeviceType(), identity.model_id, identity.channel_count};
}

// The selection cut to the channel count (at most 64 characters).
std::string CutCamera(const char* camera, int32_t channel_count) {
  const std::size_t limit = static_cast<std::size_t>(std::clamp(channel_count, 0, 64));
  return std::string(camera, strnlen(camera, limit));
}

}  // namespace

// Threads are joined from outside only: a worker whose session was
// destroyed from its own thread is kept here until a later purge, or the
// end of the program, joins it.
struct SearchService::OrphanList {
  std::mutex mu;
  std::list<std::unique_ptr<Worker>> workers;
};

SearchService::OrphanList& SearchService::Orphans() {
  static OrphanList list;
  return list;
}

void SearchService::SetTimingForTesting(const SearchTiming& timing) {
  std::lock_guard<std::mutex> lock(g_timing_mu);
  g_timing = timing;
}

SearchTiming SearchService::Timing() {
  std::lock_guard<std::mutex> lock(g_timing_mu);
  return g_timing;
}

SearchService::~SearchService() {
  Stop(true);
  PurgeWorkers(Purge::kAllAndOwn);
}

long SearchService::Search(const KivaraSearchCtlInfo& info, int async, IAppDeviceCB* callback,
                           CKivaraSearchResult* result) {
  return StartEvent(kEvent, Fn::kSearchOperation, info, async, callback, result != nullptr, [&] { result_ = result; });
}

long SearchService::SearchEx(const KivaraSearchCtlInfo& info, int async, IAppDeviceCB* callback,
                             CKivaraSearchResultEx* result) {
  return StartEvent(kEventEx, Fn::kSearchOperationEx, info, async, callback, result != nullptr,
                    [&] { result_ex_ = result; });
}

template <typename StoreContainer>
long SearchService::StartEvent(Kind kind, Fn fn, const KivaraSearchCtlInfo& info, int async, IAppDeviceCB* callback,
                               bool has_container, StoreContainer store_container) {
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  const SearchTarget target = TargetOf(core_);
  const ConditionCheck check = CheckEventSearch(info, async, callback, has_container, target);
  if (check.sd_backup_ignored) core_.Fail(Lead::k2, Stage::k1, fn, 617);
  if (check.detail != 0) return core_.Fail(Lead::k2, Stage::k1, fn, check.detail);
  return Start(kind, fn, async, callback, [&] {
    event_.camera = CutCamera(info.pszCamera, target.channel_count);
    event_.start_time = info.pszStartTime;
    event_.end_time = info.pszEndTime;
    SearchFlags(info, event_.flags);
    // The event kinds win over the SD backup selection.
    if (check.sd_backup_ignored) event_.flags[6] = 0;
    store_container();
  });
}

long SearchService::VmdSearch(const KivaraVMDSearchCtlInfo& info, int async, IAppDeviceCB* callback,
                              CKivaraSearchResultEx* result) {
  constexpr Fn fn = Fn::kVMDSearchOperationEx;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  const SearchTarget target = TargetOf(core_);
  if (uint32_t detail = CheckVmdSearch(info, async, callback, result != nullptr, target); detail != 0) {
    return core_.Fail(Lead::k2, Stage::k1, fn, detail);
  }
  return Start(kVmd, fn, async, callback, [&] {
    vmd_.camera = CutCamera(info.pszCamera, target.channel_count);
    vmd_.start_time = info.pszStartTime;
    vmd_.end_time = info.pszEndTime;
    vmd_.mask = info.lMask;
    VmdAreas(info, vmd_.areas);
    vmd_.h_size = info.lHSize;
    vmd_.v_size = info.lVSize;
    result_ex_ = result;
  });
}

template <typename Store>
long SearchService::Start(Kind kind, Fn fn, int async, IAppDeviceCB* callback, Store store) {
  // The test and the setting of the running flag are one step: a refused
  // call changes nothing of the running search.
  bool idle = false;
  if (!running_.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) {
    return core_.Fail(Lead::k2, Stage::k1, fn, 611);
  }
  // The cancel and stop marks of the search before were cleared at its
  // end; one that came since the flag was set belongs to this search.
  store();
  kind_.store(kind);
  timing_ = Timing();
  items_read_.store(0);
  items_to_read_.store(0);
  woken_.store(false);
  if (async == 0) {
    const int32_t code = RunSearch(fn);
    EndSearch();
    return code == 0 ? 0 : core_.Fail(code);
  }
  core_.listeners().SetCallback(kind == kEvent ? CallbackKind::kSearch : CallbackKind::kSearchEx, callback);
  PurgeWorkers(Purge::kFinished);
  std::lock_guard<std::mutex> lock(workers_mu_);
  workers_.push_back(std::make_unique<Worker>());
  Worker* worker = workers_.back().get();
  // The worker keeps no hold on the session: one that its own listener
  // destroys is orphaned (below) and calls nothing more.
  if (!worker->thread.Start([this, worker, fn] {
        ThreadMarkScope mark(&worker->mark);
        WorkerBody(worker, fn);
      })) {
    workers_.pop_back();
    EndSearch();
    return core_.Fail(Lead::k1, Stage::k1, fn, 902);
  }
  return 0;
}

void SearchService::WorkerBody(Worker* self, Fn fn) {
  t_current_worker = self;
  const Kind kind = static_cast<Kind>(kind_.load());
  int32_t code = 0;
  try {
    code = RunSearch(fn);
  } catch (...) {
    code = ErrorCodeOf(Lead::k1, Stage::k2, fn, 999);
  }
  const int32_t count = code == 0 ? items_read_.load() : 0;
  // The search has ended before the application hears of it, so that its
  // error listener and its completion may stop the session.
  EndSearch();
  if (code != 0) core_.Notify(code);
  // The completion is made with no library lock held; the callback current
  // now is the one called.
  try {
    if (self->orphaned.load()) {
      // The error listener destroyed the session: no completion follows.
    } else if (kind == kEvent) {
      if (IAppDeviceCB* cb = core_.listeners().Callback(CallbackKind::kSearch)) cb->OnSearch(count);
    } else if (IAppDeviceCB* cb = core_.listeners().Callback(CallbackKind::kSearchEx)) {
      cb->OnSearchEx(count);
    }
  } catch (...) {
    if (!self->orphaned.load()) core_.Notify(ErrorCodeOf(Lead::k1, Stage::k2, fn, 999));
  }
  // From here on the session may be gone: nothing of it is touched.
  self->done.store(true, std::memory_order_release);
  t_current_worker = nullptr;
}

void SearchService::DropOwnCompletion() {
  std::lock_guard<std::mutex> lock(workers_mu_);
  for (auto& worker : workers_) {
    if (worker.get() == t_current_worker) worker->orphaned.store(true);
  }
}

void SearchService::EndSearch() {
  std::lock_guard<std::mutex> lock(mu_);
  // A cancel or stop that came too late for this search does not reach the
  // next one.
  wake_pending_ = false;
  end_requested_ = false;
  ending_ = false;
  stop_pause_.Reset();
  cancelled_.store(false);
  running_.store(false, std::memory_order_release);
  ended_cv_.notify_all();
}

void SearchService::PurgeWorkers(Purge which) {
  const bool all = which != Purge::kFinished;
  std::list<std::unique_ptr<Worker>> joinable;
  OrphanList& orphans = Orphans();
  {
    std::lock_guard<std::mutex> lock(workers_mu_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      // A worker is never joined from its own thread.
      const bool own = it->get() == t_current_worker;
      if (own && which == Purge::kAllAndOwn) {
        (*it)->orphaned.store(true);
        std::lock_guard<std::mutex> orphans_lock(orphans.mu);
        orphans.workers.splice(orphans.workers.end(), workers_, it++);
      } else if (which == Purge::kAll && !own && (*it)->mark.Stopping() && CallerIsStopping() && !(*it)->done.load()) {
        // Its completion stops the session too, while this stop runs on a
        // library thread: it ends on its own, and a later purge joins it.
        // (The destruction joins it: the worker's own stop passes over the
        // destroying thread, so it ends.)
        ++it;
      } else if (!own && (all || (*it)->done.load(std::memory_order_acquire))) {
        joinable.splice(joinable.end(), workers_, it++);
      } else {
        ++it;
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(orphans.mu);
    for (auto it = orphans.workers.begin(); it != orphans.workers.end();) {
      if (it->get() != t_current_worker && (*it)->done.load(std::memory_order_acquire)) {
        joinable.splice(joinable.end(), orphans.workers, it++);
      } else {
        ++it;
      }
    }
  }
  for (auto& worker : joinable) worker->thread.Join();
}

int SearchService::WaitBoundMs() const {
  const int64_t ms = static_cast<int64_t>(core_.Params().http_timeout) * 1000;
  return static_cast<int>(std::clamp<int64_t>(ms, 0, INT32_MAX));
}

void SearchService::AskToEndLocked(bool abort_ending) {
  // The request in progress is aborted before the waits are woken: a woken
  // search goes on to its clear request, which must not meet the abort.
  if (channel_ != nullptr && (abort_ending || !ending_)) channel_->Cancel(1);
  wake_pending_ = true;
  end_requested_ = true;
  stop_pause_.Set();
  if (polling_) wake_.Set();
}

long SearchService::Cancel() {
  constexpr Fn fn = Fn::kSearchCancel;
  if (!IsRecorder(core_.DeviceType())) return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitBoundMs());
  std::unique_lock<std::mutex> lock(mu_);
  if (!Running()) {
    lock.unlock();
    return core_.Fail(Lead::k2, Stage::k1, fn, 642);
  }
  cancelled_.store(true);
  // The search ends wherever it is: a status poll, the pause before a page
  // is asked for again, or a request. Asked again until it has ended (an
  // abort that came between two requests is forgotten by the next one),
  // and at the time-out the clear request of its ending is aborted too.
  AskToEndLocked(false);
  while (Running()) {
    const auto now = std::chrono::steady_clock::now();
    const bool late = now >= deadline;
    if (!late) {
      ended_cv_.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(kReaskMs)),
                           [this] { return !Running(); });
    } else {
      ended_cv_.wait_for(lock, std::chrono::milliseconds(kReaskMs), [this] { return !Running(); });
    }
    if (Running()) AskToEndLocked(late);
  }
  return 0;
}

void SearchService::Stop(bool internal) {
  {
    std::unique_lock<std::mutex> lock(mu_);
    if (Running()) {
      if (!internal) cancelled_.store(true);
      AskToEndLocked(true);
      ended_cv_.wait_for(lock, std::chrono::milliseconds(WaitBoundMs()), [this] { return !Running(); });
      // Asked again until the search has ended: an abort that came between
      // two requests is forgotten by the next one.
      while (Running()) {
        AskToEndLocked(true);
        ended_cv_.wait_for(lock, std::chrono::milliseconds(kReaskMs), [this] { return !Running(); });
      }
    }
  }
  PurgeWorkers(Purge::kAll);
}

}  // namespace tarn
