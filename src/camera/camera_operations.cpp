/*
 * Checks a camera operation, turns it into one or two request paths and sends them on the caller's
 * thread or on a worker, keeping the channel's operation status in step. CamOperation runs Check,
 * then BuildPlan, which may have to read the recorder's port-forwarding page, then Work, which
 * sends the plan. The worker gets its own copy of the plan, so the caller's record is not read
 * after CamOperation returns. The status is held outside the class and reached through
 * read_status_ and report_status_; it decides whether a preset may be stored, whether a recall
 * needs an extra request, and what GetCamOperationStatus answers.
 */
#include "camera/camera_operations.h"

#include <memory>

#include "camera/operation_capabilities.h"
#include "camera/operation_urls.h"
#include "camera/port_forward_answer.h"
#include "core/device_request.h"
#include "core/device_type.h"

namespace tarn {
namespace {

constexpr Fn kFn = Fn::kCamOperation;

// The operation status a success leaves, or -1 for none; current is the
// channel's status before the operation.
int32_t StatusAfter(int32_t kind, int32_t current) {
  switch (kind) {
    case kAutoOff:
    case kPresetRecall:
      return 0;
    case kAutoTrack:
    case kAutoPan:
    case kPresetSequence:
    case kAutoSort:
    case kPatrol:
      // Patrol reports 11 whatever its own operation number is. The other modes report their
      // operation number, which is why Check and BuildPlan can compare a status with kAutoPan or
      // kAutoTrack.
      return kind == kPatrol ? 11 : kind;
    case kPresetSet:
      // Storing a preset resets the status from 1, 9, 10 or 11. From any other status, 0 for
      // example, the answer is -1 and Work reports nothing.
      return current == 1 || current == 9 || current == 10 || current == 11 ? 0 : -1;
    default:
      return -1;
  }
}

bool AllDigits(const std::string& text) {
  // The loop would accept an empty text, and BuildPlan would then put an empty address into the
  // request.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// The order of the checks decides which error is recorded when several things are wrong: a refusal
// by the device or model comes before a bad channel, and a bad channel before a bad operation or
// value.
int32_t CameraOperations::Check(const KivaraCamOpeInfo& info, int async, IAppDeviceCB* callback) {
  const IdentityFields id = core_.Identity();
  const int32_t device_type = core_.DeviceType();
  // The model table is indexed before the channel is compared with channel_count, so this test
  // keeps the index within 1 to 64. Any other channel gets model 0 and has_channel_model false,
  // and is refused further down if no refusal comes first.
  const bool has_channel_model = info.lChannel >= 1 && info.lChannel <= 64;
  const int32_t channel_model = has_channel_model ? id.channel_model_id[info.lChannel] : 0;
  const OperationCapabilities caps = CapabilitiesOf(device_type, id.model_id, channel_model, has_channel_model);
  auto fail = [](uint32_t detail) { return ErrorCodeOf(Lead::k2, Stage::k1, kFn, detail); };

  if (caps.refusal != 0) return fail(caps.refusal);
  if (info.lChannel < 1 || info.lChannel > id.channel_count) return fail(ArgDetail(1, 1));
  // Checked on the record's own type before the narrowing to int32_t, so a huge number cannot wrap
  // into a valid kind.
  if (info.lOperation < kAutoOff || info.lOperation > kPatrol) return fail(ArgDetail(1, 2));
  const int32_t kind = static_cast<int32_t>(info.lOperation);
  if (uint32_t detail = UnsupportedKindDetail(caps, kind); detail != 0) return fail(detail);
  // A preset cannot be stored while the channel is auto panning. The status is read only after the
  // channel has passed its range check.
  if (kind == kPresetSet && read_status_(static_cast<int32_t>(info.lChannel)) == kAutoPan) return fail(622);
  if (kind == kPresetSet || kind == kPresetRecall || kind == kPresetDelete) {
    if (info.lValue < 0 || info.lValue > caps.max_preset) return fail(ArgDetail(1, 3));
    // Preset 0 can be recalled but not stored or deleted: storing 0 fails with 623, while -1 has
    // already failed as a bad argument.
    if (info.lValue == 0 && kind != kPresetRecall) return fail(623);
  }
  if (kind == kImageMode && info.lValue != 0 && info.lValue != 1) return fail(ArgDetail(1, 3));
  if (kind == kPatrol) {
    if (info.lValue < 1 || info.lValue > 4) return fail(ArgDetail(1, 3));
    // A number outside 1 to 4 is a bad argument, but one the device lacks is 650: with max_patrol
    // 2, patrol 3 gives 650 and patrol 5 the argument error.
    if (info.lValue > caps.max_patrol) return fail(650);
  }
  // Only an asynchronous call needs a callback; a synchronous one may pass null.
  if (async != 0 && callback == nullptr) return fail(ArgDetail(3));
  return 0;
}

bool CameraOperations::LookupForwardedPort(long channel, int64_t* port) {
  if (core_.DeviceType() != kCobalt) {
    core_.Fail(Lead::k2, Stage::k1, kFn, 604);
    return false;
  }
  // Read through an exchange the stop routine reaches: a lookup that a stop
  // ends (or that begins after one) fails with 704, and the operation it
  // belongs to sends nothing.
  CameraExchange exchange(core_, lookups_, kFn);
  std::string page;
  // Each step runs only while code is 0, so the first failure is the one recorded and the page is
  // parsed only after a successful fetch.
  int32_t code = exchange.Open(ErrorCodeOf(Lead::k1, Stage::k1, kFn, 903));
  if (code == 0) code = exchange.Fetch(PortForwardingUrl(core_.Uid(), TempValue()), &page);
  // A recorder without the page answers that the URL does not exist.
  if (code == ErrorCodeOf(Lead::k2, Stage::k2, kFn, 706)) code = ErrorCodeOf(Lead::k2, Stage::k2, kFn, 621);
  if (code != 0) {
    core_.Fail(code);
    return false;
  }
  const PortForwardAnswer answer = ParsePortForwardAnswer(page, channel);
  if (answer.detail != 0) {
    core_.Fail(Lead::k2, Stage::k2, kFn, answer.detail);
    return false;
  }
  *port = answer.port;
  return true;
}

bool CameraOperations::BuildPlan(const KivaraCamOpeInfo& info, Plan* plan) {
  OperationTarget target;
  target.device_type = core_.DeviceType();
  target.channel = info.lChannel;
  target.value = info.lValue;
  target.uid = core_.Uid();
  target.temp = TempValue();
  plan->channel = static_cast<int32_t>(info.lChannel);
  plan->kind = static_cast<int32_t>(info.lOperation);

  if (target.device_type == kBrisk && plan->kind == kPresetSet) {
    // The address goes into the request only as the digits a recorder
    // reports; anything else is a status text that cannot be used.
    target.control_address = core_.SystemControlAddress();
    // Checked before any path is built, so a recorder that reports no usable address fails with
    // 709 and nothing is sent.
    if (!AllDigits(target.control_address)) {
      core_.Fail(Lead::k2, Stage::k2, kFn, 709);
      return false;
    }
  }
  if (plan->kind == kPresetDelete && (target.device_type == kCobalt || target.device_type == kFlint)) {
    int64_t port = 0;
    // The lookup has recorded its own failure, so this only passes it on.
    if (!LookupForwardedPort(info.lChannel, &port)) return false;
    // A port of 0 must not get into the plan: Work takes 0 to mean the session's own port and
    // would send the delete there instead of to the forwarded camera.
    if (port <= 0) return false;
    plan->port = static_cast<int32_t>(port);
  }
  plan->slot1 = OperationUrl(target, plan->kind);
  if (plan->slot1.empty()) return false;
  // A preset recall ends a running auto track or auto pan first.
  const int32_t current = read_status_(plan->channel);
  // Slots are sent in order, so the recall moves to slot 2 and the switch-off takes slot 1. With
  // the channel on auto pan the plan becomes kAutoOff, then the recall; with status 0 the recall
  // stays alone in slot 1.
  if (plan->kind == kPresetRecall && (current == kAutoTrack || current == kAutoPan)) {
    plan->slot2 = plan->slot1;
    plan->slot1 = OperationUrl(target, kAutoOff);
  }
  return true;
}

int32_t CameraOperations::Work(const Plan& plan, AsyncRecord* record) {
  // A local copy, so the forwarded port set below applies to this operation and not to the
  // session.
  ConnectionParams params = core_.Params();
  if (plan.port > 0) params.http_port = plan.port;
  auto run = [](HttpChannel& channel, const std::string& path) {
    const uint32_t detail = RunPath(channel, path);
    return detail == 0 ? 0 : ErrorCodeOf(Lead::k2, Stage::k2, kFn, detail);
  };
  return async_.RunOnChannel(AsyncKind::kCamOperation, record, params, kFn, [&](HttpChannel& channel) {
    if (int32_t code = run(channel, plan.slot1); code != 0) return code;
    // The status is read here, after the first request succeeded, because a worker may run well
    // after the plan was built. For a recall with two slots it becomes 0 once the mode is switched
    // off, and stays 0 even if the recall itself then fails.
    const int32_t status = StatusAfter(plan.kind, read_status_(plan.channel));
    if (status >= 0) report_status_(plan.channel, status);
    return plan.slot2.empty() ? 0 : run(channel, plan.slot2);
  });
}

long CameraOperations::CamOperation(const KivaraCamOpeInfo& info, int async, IAppDeviceCB* callback) {
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, kFn, 601);
  if (int32_t code = Check(info, async, callback); code != 0) return core_.Fail(code);
  async_.PurgeFinished(AsyncKind::kCamOperation);
  Plan plan;
  // Errors are recorded inside BuildPlan, so plain -1 is enough. A port lookup blocks the caller
  // here even when the operation is asynchronous.
  if (!BuildPlan(info, &plan)) return -1;

  if (async == 0) {
    const int32_t code = Work(plan, nullptr);
    return code == 0 ? 0 : core_.Fail(code);
  }
  auto record = std::make_unique<AsyncRecord>();
  record->values[0] = static_cast<int32_t>(info.lChannel);
  record->values[1] = static_cast<int32_t>(info.lOperation);
  record->values[2] = static_cast<int32_t>(info.lValue);
  record->forwarded_port = plan.port;
  // Set before the launch, because the worker may finish at once and its completion looks the
  // callback up.
  core_.listeners().SetCallback(CallbackKind::kCamOperation, callback);
  // The plan is captured by value since the local one ends with this call. The object itself is
  // captured by pointer and has to outlive the worker.
  auto work = [this, plan](AsyncRecord& r) { return Work(plan, &r); };
  // The callback current when the operation ends is called, whatever its
  // outcome.
  auto completion = [this](const AsyncRecord& r) {
    if (IAppDeviceCB* cb = core_.listeners().Callback(CallbackKind::kCamOperation)) cb->OnCamOperation(r.values[0]);
  };
  if (int32_t code = async_.Launch(AsyncKind::kCamOperation, kFn, std::move(record), work, completion); code != 0) {
    return core_.Fail(code);
  }
  return 0;
}

long CameraOperations::GetCamOperationStatus(long channel, long* status) {
  constexpr Fn fn = Fn::kGetCamOperationStatus;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  // The range is tested on the long, so the narrowing to int32_t in the read below loses nothing.
  if (channel < 1 || channel > core_.Identity().channel_count) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1));
  if (status == nullptr) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(2));
  *status = read_status_(static_cast<int32_t>(channel));
  return 0;
}

}  // namespace tarn
