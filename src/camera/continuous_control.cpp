#include "camera/continuous_control.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "camera/control_rules.h"
#include "core/device_request.h"
#include "core/thread_mark.h"
#include "platform/clock.h"
#include "transport/loop_request.h"

namespace tarn {
namespace {

constexpr Fn kFn = Fn::kCamControl;
// A stop looks again at this interval while it waits for an error report:
// the report's thread may meanwhile have begun a stop of its own.
constexpr int kRecheckMs = 10;

// The job whose error report this thread is making, if any.
thread_local const void* t_current_job = nullptr;

bool Within(long v, long low, long high) { return v >= low && v <= high; }

}  // namespace

struct ContinuousControl::Job : std::enable_shared_from_this<Job> {
  Job(EventLoop& loop, ContinuousControl* control)
      : request(loop), timer([this, control] { control->CycleWaited(shared_from_this()); }) {}

  int32_t channel = 0;
  ControlValues values;
  bool release_only = false;  // every value zero: the job only ends movements
  bool moves = false;         // pan, tilt or zoom
  ExchangeSettings settings;
  // Loop thread.
  ControlRequests requests;
  LoopRequest request;
  LoopTimer timer;  // the rest of the 500 ms after a cycle's requests
  int slot = 0;     // the slot being sent
  int64_t cycle_start = 0;
  bool ended = false;
  // The slots that hold a stop request not yet answered by the device. A
  // newer call for the channel takes them over.
  std::array<bool, kControlSlots> stop_pending{};
  // Set on the loop, read by the error report: a job that was told to stop
  // reports nothing.
  std::atomic<bool> stopped{false};
  // The error report, made on an executor of the job's own.
  std::unique_ptr<SerialExecutor> report;
  // Under the hub's lock.
  bool finished = false;
  const ThreadMark* report_mark = nullptr;  // the thread making the report, while it runs
};

ContinuousControl::ContinuousControl(SessionCore& core, StatusReporter report_status)
    : core_(core), report_status_(std::move(report_status)), hub_(std::make_shared<Hub>()) {}

ContinuousControl::~ContinuousControl() {
  Stop();
  // What is left is a job whose error report is the caller (an error
  // listener that destroys the session): ended already, it goes on alone
  // with its job and the hub.
  if (Used()) loop_->RunSync([this] { jobs_.clear(); });
}

void ContinuousControl::FinishLocked(Job& job, Hub& hub) {
  job.finished = true;
  job.report_mark = nullptr;
  hub.changed.notify_all();
}

bool ContinuousControl::WaitsFor(const Job& job) {
  if (job.finished || &job == t_current_job) return false;
  // A job whose error listener is stopping the session too, while this
  // stop runs on a library thread: it ends on its own.
  return !(job.report_mark != nullptr && job.report_mark->Stopping() && CallerIsStopping());
}

void ContinuousControl::Replace(int32_t channel, const Job* by) {
  for (auto& job : jobs_) {
    if (job.get() == by || job->channel != channel || job->ended) continue;
    job->stopped.store(true);
    // A stop request it has not had answered goes back to the channel: the
    // slot counts as held again, so that the newer call sends the stop, or
    // its own movement, in its place.
    for (int slot = 0; slot < kControlSlots; ++slot) {
      if (job->stop_pending[slot]) held_[channel][slot] = true;
      job->stop_pending[slot] = false;
    }
    // Its request in flight no longer matters: cancelled here, it has ended
    // before the newer job sends anything, so that a stop is never
    // overtaken by an older movement.
    End(job, 0);
  }
}

std::size_t ContinuousControl::LiveJobs() const {
  std::lock_guard<std::mutex> lock(hub_->mu);
  return static_cast<std::size_t>(
      std::count_if(jobs_.begin(), jobs_.end(), [](const auto& job) { return !job->stopped && !job->finished; }));
}

void ContinuousControl::PurgeFinished() {
  std::lock_guard<std::mutex> lock(hub_->mu);
  jobs_.remove_if([](const std::shared_ptr<Job>& job) { return job->finished; });
}

long ContinuousControl::CamControl(const KivaraCamCtlInfo& info) {
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, kFn, 601);
  const IdentityFields id = core_.Identity();
  // Hard checks: the first value out of range decides.
  const long values[] = {info.lChannel, info.lPan, info.lTilt, info.lZoom, info.lFocus, info.lIris};
  const long low[] = {1, -256, -256, -4, -4, 0};
  const long high[] = {id.channel_count, 256, 256, 4, 4, 3};
  for (uint32_t member = 1; member <= 6; ++member) {
    if (!Within(values[member - 1], low[member - 1], high[member - 1])) {
      return core_.Fail(Lead::k2, Stage::k1, kFn, ArgDetail(1, member));
    }
  }
  const int32_t channel = static_cast<int32_t>(info.lChannel);
  const int32_t device_type = core_.DeviceType();
  const ControlValues given{static_cast<int32_t>(info.lPan), static_cast<int32_t>(info.lTilt),
                            static_cast<int32_t>(info.lZoom), static_cast<int32_t>(info.lFocus),
                            static_cast<int32_t>(info.lIris)};
  // Soft checks: the refused values become 0, each error is recorded, and
  // the call goes on with what is left.
  const RuleOutcome rules = ApplyControlRules(device_type, id.model_id, id.channel_model_id[channel], given);
  for (uint32_t detail : rules.errors) core_.Fail(Lead::k2, Stage::k1, kFn, detail);
  const long result = rules.errors.empty() ? 0 : -1;
  // Without a loop there is nothing to run the job on, as when a thread
  // cannot be started.
  if (loop_ == nullptr) return core_.Fail(Lead::k1, Stage::k1, kFn, 901);
  used_.store(true);

  auto job = std::make_shared<Job>(*loop_, this);
  job->channel = channel;
  job->values = rules.values;
  const ControlValues& v = rules.values;
  job->release_only = v.pan == 0 && v.tilt == 0 && v.zoom == 0 && v.focus == 0 && v.iris == 0;
  job->moves = v.pan != 0 || v.tilt != 0 || v.zoom != 0;
  job->settings = ExchangeSettingsOf(core_.Params());
  const ControlTarget target{device_type, id.model_id, channel, core_.Uid(), TempValue()};

  int32_t refusal = 0;
  const bool ran = loop_->RunSync([&] {
    PurgeFinished();
    // A newer call for a channel stops its older jobs, also when this one
    // fails.
    Replace(channel, job.get());
    // As a channel that cannot be opened.
    if (uint32_t detail = LoopRequest::CheckSettings(job->settings); detail != 0) {
      refusal = ErrorCodeOf(Lead::k2, Stage::k1, kFn, detail);
      return;
    }
    // The stop routine leaves the logged-in state before it stops the jobs:
    // a job it would not see is not started. (The fence pairs with Used():
    // either that stop sees used_, or this sees the state it left.)
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (core_.State() != kLoggedIn) {
      refusal = ErrorCodeOf(Lead::k2, Stage::k1, kFn, 601);
      return;
    }
    const std::array<bool, kControlSlots> held_before = held_[channel];
    job->requests = BuildControlRequests(target, job->values, &held_[channel]);
    // A slot that is sent and not held afterwards carries a stop request.
    bool sends_stop = false;
    for (int slot = 0; slot < kControlSlots; ++slot) {
      job->stop_pending[slot] = !job->requests.slots[slot].empty() && !held_[channel][slot];
      sends_stop = sends_stop || job->stop_pending[slot];
    }
    // The limit bounds the live jobs (replaced ones no longer count); a call
    // that ends a movement is never refused for it, so that no camera is
    // left moving. The refused call fails with an error of its own, so that
    // an unrelated earlier error does not stand for it.
    if (!job->release_only && !sends_stop && LiveJobs() + 1 > static_cast<std::size_t>(kMaxLiveJobs)) {
      held_[channel] = held_before;
      refusal = ErrorCodeOf(Lead::k2, Stage::k1, kFn, 611);
      return;
    }
    jobs_.push_front(job);
    // Manual movement ends any automatic mode.
    if (job->moves) report_status_(channel, 0);
    BeginCycle(job);
  });
  if (!ran) refusal = ErrorCodeOf(Lead::k1, Stage::k1, kFn, 901);
  if (refusal != 0) return core_.Fail(refusal);
  return result;
}

void ContinuousControl::BeginCycle(const std::shared_ptr<Job>& job) {
  job->cycle_start = MonotonicMs();
  job->slot = 0;
  SendNext(job);
}

void ContinuousControl::SendNext(const std::shared_ptr<Job>& job) {
  while (job->slot < kControlSlots && job->requests.slots[static_cast<std::size_t>(job->slot)].empty()) ++job->slot;
  if (job->slot == kControlSlots) {
    // The next cycle starts 500 ms after this one started (at once if this
    // one took longer).
    loop_->Schedule(&job->timer, std::max(job->cycle_start + kCycleMs, MonotonicMs()));
    return;
  }
  // A stopped job starts no new request.
  if (job->stopped.load()) {
    End(job, 0);
    return;
  }
  Job* raw = job.get();
  const uint32_t refused =
      job->request.Start(job->settings, job->requests.slots[static_cast<std::size_t>(job->slot)],
                         [this, raw](uint32_t detail) { Sent(raw->shared_from_this(), detail); });
  if (refused != 0) Sent(job, refused);
}

void ContinuousControl::Sent(const std::shared_ptr<Job>& job, uint32_t detail) {
  if (job->ended) return;
  if (detail != 0) {
    End(job, detail);
    return;
  }
  const std::size_t slot = static_cast<std::size_t>(job->slot);
  job->stop_pending[slot] = false;
  if (!held_[static_cast<std::size_t>(job->channel)][slot]) job->requests.slots[slot].clear();  // sent once
  ++job->slot;
  SendNext(job);
}

void ContinuousControl::CycleWaited(const std::shared_ptr<Job>& job) {
  if (job->ended) return;
  if (job->stopped.load()) {
    End(job, 0);
    return;
  }
  if (job->moves) report_status_(job->channel, 0);
  if (!job->requests.repeat) {
    End(job, 0);
    return;
  }
  BeginCycle(job);
}

void ContinuousControl::End(const std::shared_ptr<Job>& job, uint32_t failure) {
  if (job->ended) return;
  job->ended = true;
  job->request.Cancel();
  loop_->Cancel(&job->timer);
  // A stop request that failed has not ended the movement: its slot is
  // held again, so that the next call for the channel sends the stop anew.
  if (failure != 0) {
    for (int slot = 0; slot < kControlSlots; ++slot) {
      if (job->stop_pending[slot]) held_[static_cast<std::size_t>(job->channel)][slot] = true;
      job->stop_pending[slot] = false;
    }
  }
  // A job that was told to stop (replaced, or by the stop routine) reports
  // nothing.
  if (failure != 0 && !job->stopped.load()) {
    job->report = std::make_unique<SerialExecutor>(&core_.Owner());
    const int32_t code = ErrorCodeOf(Lead::k2, Stage::k2, kFn, failure);
    const bool posted = job->report->Post([job, hub = hub_, core = &core_, code] {
      {
        std::lock_guard<std::mutex> lock(hub->mu);
        job->report_mark = CurrentThreadMark();
      }
      t_current_job = job.get();
      if (!job->stopped.load()) core->Notify(code);
      t_current_job = nullptr;
      // From here on only the job and the hub are used: the listener may
      // have destroyed the session.
      std::lock_guard<std::mutex> lock(hub->mu);
      FinishLocked(*job, *hub);
    });
    if (posted) return;
  }
  std::lock_guard<std::mutex> lock(hub_->mu);
  FinishLocked(*job, *hub_);
}

bool ContinuousControl::Used() const {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return loop_ != nullptr && used_.load();
}

void ContinuousControl::Stop() {
  if (!Used()) return;
  std::vector<std::shared_ptr<Job>> jobs;
  loop_->RunSync([&] {
    for (auto& job : jobs_) {
      job->stopped.store(true);
      End(job, 0);
      jobs.push_back(job);
    }
  });
  {
    // The error reports in progress end first.
    std::unique_lock<std::mutex> lock(hub_->mu);
    for (;;) {
      const bool waiting = std::any_of(jobs.begin(), jobs.end(), [](const auto& job) { return WaitsFor(*job); });
      if (!waiting) break;
      hub_->changed.wait_for(lock, std::chrono::milliseconds(kRecheckMs));
    }
  }
  loop_->RunSync([this] { PurgeFinished(); });
}

void ContinuousControl::FinishReleases(int timeout_ms) {
  if (!Used()) return;
  std::vector<std::shared_ptr<Job>> waited;
  loop_->RunSync([&] {
    for (auto& job : jobs_) {
      if (job->release_only) waited.push_back(job);
    }
  });
  // As in Stop: never the calling job's report itself, nor a report that
  // is stopping the session while this runs on a library thread.
  std::unique_lock<std::mutex> lock(hub_->mu);
  hub_->changed.wait_for(lock, std::chrono::milliseconds(std::max(timeout_ms, 0)), [&] {
    return std::none_of(waited.begin(), waited.end(), [](const auto& job) { return WaitsFor(*job); });
  });
}

void ContinuousControl::Reset() {
  Stop();
  if (Used()) {
    loop_->RunSync([this] {
      for (auto& flags : held_) flags.fill(false);
    });
  }
}

std::size_t ContinuousControl::LiveJobsForTesting() {
  std::size_t live = 0;
  if (loop_ != nullptr) loop_->RunSync([&] { live = LiveJobs(); });
  return live;
}

}  // namespace tarn
