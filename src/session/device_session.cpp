#include "session/device_session.h"

#include <cstring>

#include "core/error_text.h"
#include "platform/clock.h"

namespace tarn {

std::shared_ptr<DeviceSession> DeviceSession::Create() {
  auto session = std::make_shared<DeviceSession>(DeferStart{});
  session->core_.SetOwner(session);
  session->StartThreads();
  return session;
}

DeviceSession::DeviceSession() : DeviceSession(DeferStart{}) { StartThreads(); }

DeviceSession::DeviceSession(DeferStart)
    : async_(core_),
      info_(core_),
      health_(core_),
      operation_status_(core_),
      status_listener_(core_, info_),
      alarm_(core_, async_),
      rec_(core_, async_),
      camera_setup_(core_, [this](int32_t channel, int32_t status) { ReportOperationStatus(channel, status); }),
      camera_operations_(
          core_, async_, [this](int32_t channel, int32_t status) { ReportOperationStatus(channel, status); },
          [this](int32_t channel) { return operation_status_.Status(channel); }),
      log_(core_),
      continuous_control_(core_, [this](int32_t channel, int32_t status) { ReportOperationStatus(channel, status); }),
      search_(core_),
      current_info_(core_, info_) {
  // The operation-status changes queued while logged out go out once the
  // session is logged in and notifying again.
  core_.SetOnNotifying([this] { operation_status_.Kick(); });
}

void DeviceSession::StartThreads() {
  // Event loops that cannot be started are recorded as continuous camera
  // control records a thread that cannot be started (901 with the function
  // part of CamControl); the session works on without its periodic work.
  const int32_t start_failure = ErrorCodeOf(Lead::k1, Stage::k1, Fn::kCamControl, 901);
  loops_ = EventLoops::Acquire();
  if (loops_) loop_ = &loops_->Next();
  health_.SetLoop(loop_);
  continuous_control_.SetLoop(loop_);
  if (!status_listener_.Start(loop_)) core_.Fail(start_failure);
}

DeviceSession::~DeviceSession() { Shutdown(); }

void DeviceSession::Shutdown() {
  const StoppingScope stopping;
  search_.DropOwnCompletion();
  status_listener_.Stop();
  operation_status_.Stop();
  health_.Stop();
  StopConnection(true);
}

long DeviceSession::SetParameter(const KivaraNetworkParam& param) {
  const int32_t state = core_.State();
  if (state != kNoParameters && state != kParametersSet) {
    return core_.Fail(Lead::k2, Stage::k1, Fn::kSetParameter, 601);
  }
  ConnectionParams checked;
  if (uint32_t detail = CheckConnectionParams(param, &checked); detail != 0) {
    return core_.Fail(Lead::k2, Stage::k1, Fn::kSetParameter, detail);
  }
  core_.SetParams(checked);
  core_.SetState(kParametersSet);
  return 0;
}

// The stop routine, in the order its subsystems are stopped. The search is
// woken and marked cancelled (when the application asked: internal is false)
// after the health check. The continuous-control jobs are stopped once the
// state has changed, so that a CamControl running on another thread cannot
// add a job the stop misses.
long DeviceSession::StopConnection(bool internal) {
  const StoppingScope stopping;
  {
    // A login that commits after this point sees the stop and fails.
    std::lock_guard<std::mutex> lock(commit_mu_);
    stops_.fetch_add(1, std::memory_order_acq_rel);
    core_.SetState(kParametersSet);
  }
  // The current-information store is emptied first of all subsystems, just
  // after the state change: a refresh that begins later finds the session
  // logged out, one in progress stores nothing more.
  current_info_.Stop();
  // The status poll in progress is cancelled: nothing of it is sent once
  // this has returned.
  status_listener_.Quiesce();
  // A Login, SetUID or Logout in progress on another thread: its request
  // is cancelled and it makes no further one.
  session_requests_.Cancel();
  // Camera positioning and settings requests in progress, and the waits of
  // a centering sequence, end at once.
  camera_setup_.Stop();
  // So does a camera operation's port-forwarding lookup.
  camera_operations_.Stop();
  // Every continuous-control job is told to stop, its request cancelled,
  // and waited for; CamControl starts none once the state has changed.
  continuous_control_.Stop();
  // The health check's thread is stopped and waited for (unless this is
  // that thread, in a listener call: it ends once the call returns).
  health_.Stop();
  // A running search is woken, marked cancelled when the application asked,
  // and waited for, worker included.
  search_.Stop(internal);
  // Every asynchronous operation is cancelled and waited for, completion
  // call included.
  async_.CancelAll();
  async_.WaitUntilEmpty();
  {
    std::lock_guard<std::mutex> lock(commit_mu_);
    core_.SetNotifying(false);
  }
  // Notifications are off: no listener call begins any more. Those in
  // progress on the status and operation-status threads (and background
  // errors) are waited for, so that the application may free a listener
  // once this returns on its thread.
  core_.listeners().WaitForBackgroundCalls();
  core_.SetUid("-1");
  return 0;
}

bool DeviceSession::CommitState(uint64_t since) {
  std::lock_guard<std::mutex> lock(commit_mu_);
  if (StoppedSince(since)) return false;
  core_.SetState(kLoggedIn);
  return true;
}

bool DeviceSession::RaiseNotifying(uint64_t since) {
  std::lock_guard<std::mutex> lock(commit_mu_);
  if (StoppedSince(since)) return false;
  core_.SetNotifying(true);
  return true;
}

long DeviceSession::GetUID(char* uid, long size) {
  if (uid == nullptr) return core_.Fail(Lead::k2, Stage::k1, Fn::kGetUID, ArgDetail(1));
  const std::string current = core_.Uid();
  if (size <= static_cast<long>(current.size())) return core_.Fail(Lead::k2, Stage::k1, Fn::kGetUID, ArgDetail(2));
  std::memset(uid, 0, static_cast<std::size_t>(size));
  std::memcpy(uid, current.c_str(), current.size() + 1);
  return 0;
}

long DeviceSession::GetLastError(long* code, char* text, long size) {
  const int32_t last = core_.LastError();
  // Null pointers are skipped: the code and the text are independent outputs.
  FormatErrorText(last, text, size);
  if (code != nullptr) *code = -static_cast<long>(last);
  return 0;
}

long DeviceSession::SetOnErrorListener(IKivaraListener* listener) {
  core_.listeners().error.Store(listener);
  return 0;
}

long DeviceSession::SetOnDeviceStatusListener(IKivaraListener* listener) {
  core_.listeners().device_status.Store(listener, [this] {
    for (auto& status : core_.connection_status) status.store(0);
  });
  return 0;
}

long DeviceSession::SetOnOperationStatusListener(IKivaraListener* listener) {
  core_.listeners().operation_status.Store(listener);
  return 0;
}

long DeviceSession::SetOnAlarmStatusListener(IKivaraListener* listener) {
  core_.listeners().alarm_status.Store(listener, [this] {
    core_.alarm_indication.store(-1);
    core_.alarm_source.store(-1);
    core_.alarm_message.store(-1);
  });
  return 0;
}

long DeviceSession::SetOnRecCtrlStatusListener(IKivaraListener* listener) {
  core_.listeners().rec_ctrl_status.Store(listener, [this] {
    for (auto& status : core_.rec_status) status.store(0);
  });
  return 0;
}

void DeviceSession::SetOnPortStatusListener(IKivaraListener* listener) {
  core_.listeners().port_status.store(listener);
}

long DeviceSession::ReportOperationStatus(int32_t channel, int32_t status) {
  operation_status_.Report(channel, status);
  return 0;
}

}  // namespace tarn
