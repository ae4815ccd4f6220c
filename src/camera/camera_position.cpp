// SetCamPosition and GetCamPosition: absolute pan, tilt, zoom and focus of a
// directly addressed camera.
#include <algorithm>

#include "camera/camera_setup.h"
#include "camera/position_answer.h"
#include "core/device_request.h"

namespace tarn {
namespace {

// The path has no place for a channel: it is checked and used for the status report, but not sent.
constexpr const char* kSetPositionUrl = "/cgi-bin/absctrl?pan=%d&tilt=%d&zoom=%d&focus=%d&TEMP=%ld";
constexpr const char* kGetPositionUrl = "/cgi-bin/absget?TEMP=%ld";

bool Within(int32_t model, int32_t low, int32_t high) { return model >= low && model <= high; }

// Camera models without absolute positioning; every other camera model has
// it, a camera that was not identified (999) included.
bool HasAbsolutePosition(int32_t model) {
  // Between 101 and 136 this leaves 104, 108 to 112 and 129 to 131, exactly the models that
  // ApplyModelLimits has limits for. A new model in either place needs a look at the other.
  return !(Within(model, 101, 103) || Within(model, 105, 107) || Within(model, 113, 128) || Within(model, 132, 136));
}

struct Limit {
  long low;
  long high;
};

// The models' own limits, applied to values that passed the range checks.
KivaraCamPosInfo ApplyModelLimits(int32_t model, KivaraCamPosInfo pos) {
  // Values past a model's limit are pulled back to it, not refused: on model 104 a pan of 3599
  // goes out as 3500 and a zoom of 360 as 220.
  if (model == 104 || model == 108) {
    pos.lPan = std::min(pos.lPan, 3500L);
    pos.lZoom = std::min(pos.lZoom, 220L);
  } else if (Within(model, 109, 112)) {
    // The tilt limit of these models is at the lower end, hence max: -300 becomes -50, while 900
    // is left as it is.
    pos.lTilt = std::max(pos.lTilt, -50L);
    pos.lZoom = std::min(pos.lZoom, 300L);
  } else if (Within(model, 129, 131)) {
    pos.lPan = std::min(pos.lPan, 3500L);
  }
  return pos;
}

}  // namespace

long CameraSetup::SetCamPosition(const KivaraCamPosInfo& pos) {
  constexpr Fn fn = Fn::kSetCamPosition;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  const IdentityFields id = core_.Identity();
  if (core_.DeviceType() != kCamera || !HasAbsolutePosition(id.model_id)) {
    return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  }
  // Members 1 to 5 of the record, the first value out of range decides.
  const long values[] = {pos.lChannel, pos.lPan, pos.lTilt, pos.lZoom, pos.lFocus};
  // Same order as values, both ends included. A row moved in one array but not in the other would
  // check a member against the wrong limits.
  const Limit ranges[] = {{1, id.channel_count}, {0, 3599}, {-300, 900}, {10, 360}, {14, 9999}};
  // member counts from 1 because it also goes into the error detail: a tilt of 950 is refused as
  // ArgDetail(1, 3).
  for (uint32_t member = 1; member <= 5; ++member) {
    const long v = values[member - 1];
    if (v < ranges[member - 1].low || v > ranges[member - 1].high) {
      return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, member));
    }
  }
  KivaraCamPosInfo accepted = ApplyModelLimits(id.model_id, pos);
  {
    // The lock covers the store alone, not the request, so a slow camera does not hold up other
    // threads. The position is kept even if the request then fails.
    std::lock_guard<std::mutex> lock(requests_mu_);
    last_position_ = accepted;
  }
  CameraExchange exchange(core_, running_, fn);
  int32_t code = exchange.Open(NoChannel(fn));
  if (code == 0) {
    // The casts match the %d places in the format, and the range checks keep each value small
    // enough for an int.
    code = exchange.Get(Format(kSetPositionUrl, static_cast<int>(accepted.lPan), static_cast<int>(accepted.lTilt),
                               static_cast<int>(accepted.lZoom), static_cast<int>(accepted.lFocus), TempValue()));
  }
  // A failed request returns before the report, so the channel's operation status stays as it was.
  if (code != 0) return core_.Fail(code);
  // An absolute move ends any automatic mode of the channel.
  report_status_(static_cast<int32_t>(accepted.lChannel), 0);
  return 0;
}

// The record is both input and output: the caller sets lChannel, and the other four members are
// filled in.
long CameraSetup::GetCamPosition(KivaraCamPosInfo* pos) {
  constexpr Fn fn = Fn::kGetCamPosition;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  if (core_.DeviceType() != kCamera || !HasAbsolutePosition(core_.Identity().model_id)) {
    return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  }
  // Has to come before the channel check, which reads through the pointer.
  if (pos == nullptr) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1));
  if (!ChannelInRange(pos->lChannel)) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 1));

  CameraExchange exchange(core_, running_, fn);
  std::string body;
  int32_t code = exchange.Open(NoChannel(fn));
  if (code == 0) code = exchange.Fetch(Format(kGetPositionUrl, TempValue()), &body);
  if (code != 0) return core_.Fail(code);
  const PositionAnswer answer = ParsePositionAnswer(body);
  // The members are written only after the whole answer has been accepted, so on failure the
  // caller's record is unchanged.
  if (answer.detail != 0) return core_.Fail(Lead::k2, Stage::k2, fn, static_cast<uint32_t>(answer.detail));
  pos->lPan = answer.pan;
  pos->lTilt = answer.tilt;
  pos->lZoom = answer.zoom;
  pos->lFocus = answer.focus;
  return 0;
}

}  // namespace tarn
