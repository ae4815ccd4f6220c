#include "camera/continuous_control.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "camera/control_rules.h"
#include "core/device_request.h"
#include "core/thread_mark.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "transport/http_channel.h"

namespace tarn {
namespace {

constexpr Fn kFn = Fn::kCamControl;
// The stop routine cancels again at this interval while it waits: a cancel
// that came just before a request began is not lost.
constexpr int kRecancelMs = 10;

// The job whose thread this is, if any.
thread_local const void* t_current_job = nullptr;

bool Within(long v, long low, long high) { return v >= low && v <= high; }

}  // namespace

struct ContinuousControl::Job {
  int32_t channel = 0;
  ControlValues values;
  ControlRequests requests;   // the slots: written by the job's thread once it runs
  bool release_only = false;  // every value zero: the job only ends movements
  std::unique_ptr<HttpChannel> http;
  Event stop_event;
  // Guarded by the hub's lock.
  bool stopped = false;
  bool in_request = false;
  bool finished = false;
  // The slots that hold a stop request not yet answered by the device. A
  // newer call for the channel takes them over.
  std::array<bool, kControlSlots> stop_pending{};
  // The jobs of the channel that this one replaced, until none of them is
  // in a request any more: filled before the job's thread starts, then used
  // by that thread only.
  std::vector<std::shared_ptr<Job>> replaced;
  ThreadMark mark;  // for the stops of other threads (see core/thread_mark.h)
  Thread thread;
};

ContinuousControl::ContinuousControl(SessionCore& core, StatusReporter report_status)
    : core_(core), report_status_(std::move(report_status)), hub_(std::make_shared<Hub>()) {}

ContinuousControl::~ContinuousControl() {
  Stop();
  // Left only when this runs on a job's own thread: that thread goes on
  // alone with its job and the hub, and touches nothing else.
  std::lock_guard<std::mutex> lock(hub_->mu);
  for (auto& job : jobs_) job->thread.Detach();
}

void ContinuousControl::ReplaceLocked(int32_t channel, const std::shared_ptr<Job>& by) {
  for (auto& job : jobs_) {
    if (job == by || job->channel != channel || job->finished) continue;
    if (!job->stopped) {
      job->stopped = true;
      job->stop_event.Set();
      // Its request in flight no longer matters; the newer job cancels it
      // again until it has ended (a cancel just before a request begins is
      // forgotten by that request).
      if (job->in_request) job->http->Cancel(1);
      // A stop request it has not had answered goes back to the channel:
      // the slot counts as held again, so that the newer call sends the
      // stop, or its own movement, in its place. (At once: the stopped job
      // may end and leave the list before the newer call is built.)
      for (int slot = 0; slot < kControlSlots; ++slot) {
        if (job->stop_pending[slot]) held_[channel][slot] = true;
        job->stop_pending[slot] = false;
      }
    }
    if (by != nullptr) by->replaced.push_back(job);
  }
}

std::size_t ContinuousControl::LiveJobsLocked() const {
  return static_cast<std::size_t>(
      std::count_if(jobs_.begin(), jobs_.end(), [](const auto& job) { return !job->stopped && !job->finished; }));
}

std::list<std::shared_ptr<ContinuousControl::Job>> ContinuousControl::TakeFinishedLocked() {
  std::list<std::shared_ptr<Job>> done;
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if ((*it)->finished) {
      done.splice(done.end(), jobs_, it++);
    } else {
      ++it;
    }
  }
  return done;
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

  // A newer call for a channel stops its older jobs before their next cycle.
  {
    std::lock_guard<std::mutex> lock(hub_->mu);
    ReplaceLocked(channel, nullptr);
  }
  std::this_thread::yield();

  auto job = std::make_shared<Job>();
  job->channel = channel;
  job->values = rules.values;
  const ControlValues& v = rules.values;
  job->release_only = v.pan == 0 && v.tilt == 0 && v.zoom == 0 && v.focus == 0 && v.iris == 0;
  job->http = NewChannel();
  if (!job->http) return core_.Fail(Lead::k1, Stage::k1, kFn, 901);
  if (uint32_t detail = OpenChannel(*job->http, core_.Params()); detail != 0) {
    return core_.Fail(Lead::k2, Stage::k1, kFn, detail);
  }

  std::list<std::shared_ptr<Job>> done;
  int32_t refusal = 0;
  {
    std::lock_guard<std::mutex> lock(hub_->mu);
    done = TakeFinishedLocked();
    // The stop routine leaves the logged-in state before it stops the jobs:
    // a job it would not see is not started.
    if (core_.State() != kLoggedIn) {
      refusal = ErrorCodeOf(Lead::k2, Stage::k1, kFn, 601);
    } else {
      // Again under this lock: a job that another thread started for the
      // channel meanwhile is replaced too, so one job per channel is live.
      ReplaceLocked(channel, job);
      const std::array<bool, kControlSlots> held_before = held_[channel];
      job->requests = BuildControlRequests({device_type, id.model_id, channel, core_.Uid(), TempValue()}, job->values,
                                           &held_[channel]);
      // A slot that is sent and not held afterwards carries a stop request.
      bool sends_stop = false;
      for (int slot = 0; slot < kControlSlots; ++slot) {
        job->stop_pending[slot] = !job->requests.slots[slot].empty() && !held_[channel][slot];
        sends_stop = sends_stop || job->stop_pending[slot];
      }
      // The limit bounds the live jobs (replaced ones no longer count); a
      // call that ends a movement is never refused for it, so that no
      // camera is left moving. The refused call fails with an error of its
      // own, so that an unrelated earlier error does not stand for it.
      if (!job->release_only && !sends_stop && LiveJobsLocked() + 1 > static_cast<std::size_t>(kMaxLiveJobs)) {
        held_[channel] = held_before;
        refusal = ErrorCodeOf(Lead::k2, Stage::k1, kFn, 611);
      } else {
        jobs_.push_front(job);
        // The job's thread holds the session alive while it runs, so that
        // a stop that leaves it to end on its own never frees what it uses.
        if (!job->thread.Start([this, job, hub = hub_, keep = core_.KeepAlive()] {
              ThreadMarkScope mark(&job->mark);
              RunJob(job);
            })) {
          jobs_.pop_front();
          held_[channel] = held_before;
          refusal = ErrorCodeOf(Lead::k1, Stage::k1, kFn, 901);
        }
      }
      if (refusal != 0) {
        // Nothing is sent for this call: what the replaced jobs had not
        // sent stays with the channel's flags (restored above).
        job->replaced.clear();
      }
    }
  }
  for (auto& finished : done) finished->thread.Join();
  if (refusal != 0) return core_.Fail(refusal);
  return result;
}

void ContinuousControl::RunJob(const std::shared_ptr<Job>& job) {
  t_current_job = job.get();
  // The hub outlives this object when the application destroys the session
  // from inside this thread's error notification.
  const std::shared_ptr<Hub> hub = hub_;
  const ControlValues& v = job->values;
  const bool moves = v.pan != 0 || v.tilt != 0 || v.zoom != 0;
  const int32_t channel = job->channel;
  // Manual movement ends any automatic mode.
  if (moves) report_status_(channel, 0);

  // The requests of the jobs it replaced reach the device before its own:
  // they are cancelled (again until they have ended), so that a stop is
  // never overtaken by an older movement on another connection.
  {
    std::unique_lock<std::mutex> lock(hub->mu);
    for (;;) {
      bool busy = false;
      for (auto& old : job->replaced) {
        if (!old->in_request) continue;
        busy = true;
        old->http->Cancel(1);
      }
      if (!busy || job->stopped) break;
      hub->changed.wait_for(lock, std::chrono::milliseconds(kRecancelMs));
    }
  }
  job->replaced.clear();

  uint32_t failure = 0;
  bool stop = false;
  while (!stop) {
    const int64_t cycle_start = MonotonicMs();
    for (int slot = 0; slot < kControlSlots && !stop; ++slot) {
      std::string& path = job->requests.slots[slot];
      if (path.empty()) continue;
      {
        std::lock_guard<std::mutex> lock(hub->mu);
        // A stopped job starts no new request.
        if (job->stopped) {
          stop = true;
          break;
        }
        job->in_request = true;
      }
      const uint32_t detail = RunPath(*job->http, path);
      bool held = false;
      {
        std::lock_guard<std::mutex> lock(hub->mu);
        job->in_request = false;
        if (detail == 0) job->stop_pending[slot] = false;
        held = held_[channel][slot];
        hub->changed.notify_all();
      }
      if (detail != 0) {
        failure = detail;
        stop = true;
      } else if (!held) {
        path.clear();  // sent once
      }
    }
    if (stop) break;
    // The next cycle starts 500 ms after this one started.
    const int64_t left = kCycleMs - (MonotonicMs() - cycle_start);
    if (job->stop_event.Wait(static_cast<int>(std::max<int64_t>(left, 0)))) break;
    if (moves) report_status_(channel, 0);
    if (!job->requests.repeat) break;
  }
  // A job that was told to stop (superseded, or by the stop routine)
  // reports nothing.
  if (failure != 0 && !job->stop_event.IsSet()) core_.Notify(ErrorCodeOf(Lead::k2, Stage::k2, kFn, failure));
  // From here on only the job and the hub are used: the listener above may
  // have destroyed the session.
  job->http->Close();
  job->http.reset();
  std::lock_guard<std::mutex> lock(hub->mu);
  job->finished = true;
  hub->changed.notify_all();
}

void ContinuousControl::Stop() {
  std::list<std::shared_ptr<Job>> done;
  {
    std::unique_lock<std::mutex> lock(hub_->mu);
    for (;;) {
      bool waiting = false;
      for (auto& job : jobs_) {
        if (job->finished || job.get() == t_current_job) continue;
        // A job whose error listener is stopping the session too, while
        // this stop runs on a library thread: it ends on its own.
        if (job->mark.Stopping() && CallerIsStopping()) continue;
        waiting = true;
        job->stopped = true;
        job->stop_event.Set();
        if (job->in_request) job->http->Cancel(1);
      }
      if (!waiting) break;
      hub_->changed.wait_for(lock, std::chrono::milliseconds(kRecancelMs));
    }
    done = TakeFinishedLocked();
  }
  for (auto& job : done) job->thread.Join();
}

void ContinuousControl::FinishReleases(int timeout_ms) {
  std::unique_lock<std::mutex> lock(hub_->mu);
  std::list<std::shared_ptr<Job>> waited;
  for (auto& job : jobs_) {
    // As in Stop: never the calling job itself, nor a job whose listener
    // call is stopping the session while this runs on a library thread.
    if (!job->release_only || job.get() == t_current_job || (job->mark.Stopping() && CallerIsStopping())) continue;
    waited.push_back(job);
  }
  hub_->changed.wait_for(lock, std::chrono::milliseconds(std::max(timeout_ms, 0)), [&] {
    return std::all_of(waited.begin(), waited.end(), [](const std::shared_ptr<Job>& job) { return job->finished; });
  });
}

void ContinuousControl::Reset() {
  Stop();
  std::lock_guard<std::mutex> lock(hub_->mu);
  for (auto& flags : held_) flags.fill(false);
}

std::size_t ContinuousControl::LiveJobsForTesting() {
  std::lock_guard<std::mutex> lock(hub_->mu);
  return LiveJobsLocked();
}

}  // namespace tarn
