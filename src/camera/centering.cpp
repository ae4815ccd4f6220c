// CamCentering and CamCentering2: turning a camera so that a clicked point
// of the picture comes to its centre.
#include <algorithm>
#include <chrono>

#include "camera/camera_setup.h"
#include "camera/centering_math.h"
#include "core/device_request.h"
#include "identity/model_table.h"

namespace tarn {
namespace {

constexpr const char* kCameraStepsUrl = "/cgi-bin/camctrl?pan=%d&tilt=%d&TEMP=%ld";
constexpr const char* kCameraPointUrl = "/cgi-bin/camctrl?center_x=%d&center_y=%d&resolution=640&TEMP=%ld";
constexpr const char* kEncoderStepsUrl = "/cgi-bin/camctrl?ch=%ld&pan=%d&tilt=%d&TEMP=%ld";
constexpr const char* kEncoderPointUrl = "/cgi-bin/camctrl?ch=%ld&center_x=%d&center_y=%d&resolution=640&TEMP=%ld";
// X and Y are padded to two digits, so 8 is sent as 08.
constexpr const char* kGridUrl = "/cgi-bin/camctl.cgi?UID=%s&CH=%ld&CMD=PT&CTRL=START&X=%02d&Y=%02d&TEMP=%ld";
constexpr const char* kBriskStartUrl = "/cgi-bin/camctl.cgi?UID=%s&CH=%ld&CMD=SCREENPT&CTRL=%s&SPEED=16&TEMP=%ld";
constexpr const char* kBriskStopUrl = "/cgi-bin/camctl.cgi?UID=%s&CH=%ld&CMD=SCREENPT&CTRL=END&TEMP=%ld";
constexpr const char* kFlintStartUrl = "/cgi-bin/camctl.cgi?UID=%s&CH=%ld&CMD=PT&CTRL=START&%s&TEMP=%ld";
constexpr const char* kFlintStopUrl = "/cgi-bin/camctl.cgi?UID=%s&CH=%ld&CMD=PT&CTRL=END&TEMP=%ld";

// Waiting time for one step: a move of 3 steps lasts 300 ms on Brisk and 450 ms on Flint.
constexpr int kBriskStepMs = 100;
constexpr int kFlintStepMs = 150;

bool Within(int32_t model, int32_t low, int32_t high) { return model >= low && model <= high; }

// Between 101 and 136 this accepts 104, 107 to 112, 117 and 129 to 131. The list is not the one
// for absolute positioning, which leaves out 107 and 117.
bool CentersOnAPoint(int32_t model) {
  return !(Within(model, 101, 103) || model == 105 || model == 106 || Within(model, 113, 116) ||
           Within(model, 118, 128) || Within(model, 132, 136));
}

// Camera and encoder models that take step counts instead of a point.
bool TakesSteps(int32_t model) { return model == 104 || model == 107 || model == 117 || model == 202; }

const char* BriskDirection(Direction d) {
  switch (d) {
    case Direction::kLeft:
      return "LEFT";
    case Direction::kRight:
      return "RIGHT";
    case Direction::kUp:
      return "UP";
    case Direction::kDown:
      return "DOWN";
    case Direction::kLeftUp:
      return "LU";
    case Direction::kLeftDown:
      return "LD";
    case Direction::kRightUp:
      return "RU";
    case Direction::kRightDown:
      return "RD";
  }
  // Reached only by a direction that none of the eight cases names.
  return "";
}

// Both axes are offsets around 16. Left and up raise X and Y to 24, right and down lower them to
// 8, and a diagonal combines the two: left-down is X=24 with Y=8.
const char* FlintDirection(Direction d) {
  switch (d) {
    case Direction::kLeft:
      return "X=24&Y=16";
    case Direction::kRight:
      return "X=8&Y=16";
    case Direction::kUp:
      return "X=16&Y=24";
    case Direction::kDown:
      return "X=16&Y=8";
    case Direction::kLeftUp:
      return "X=24&Y=24";
    case Direction::kLeftDown:
      return "X=24&Y=8";
    case Direction::kRightUp:
      return "X=8&Y=24";
    case Direction::kRightDown:
      return "X=8&Y=8";
  }
  return "";
}

// Timed sequences this thread runs: its own error listener may log out, and
// the logout does not wait for the sequence it is called from.
thread_local int t_timed_sequences = 0;

// The far edge of the reference frame is sent as the last point inside it.
int32_t InsideFrame(int32_t position, int32_t frame) { return position == frame ? frame - 1 : position; }

}  // namespace

// Failures are recorded here under kCamCentering for both callers, which then just return -1. The
// record is stored only when every check has passed.
long CameraSetup::CheckCentering(const KivaraCamCenterInfo& info, bool wide) {
  constexpr Fn fn = Fn::kCamCentering;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  const int32_t device_type = core_.DeviceType();
  // The wide form is limited to Cobalt and cameras, which lets CamCentering2 choose between just
  // two kinds of path.
  if (wide && device_type != kCobalt && device_type != kCamera) return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  const IdentityFields id = core_.Identity();
  if (device_type == kCamera && !CentersOnAPoint(id.model_id)) return core_.Fail(Lead::k2, Stage::k1, fn, 606);
  // The channel's own range check comes later, so the index is tested here first. A channel
  // outside 1 to 64 skips the model checks and is left to that range check.
  if (device_type == kCobalt && info.lChannel >= 1 && info.lChannel <= 64) {
    const int32_t channel_model = id.channel_model_id[info.lChannel];
    // Tested before the model's ability, so an empty channel reports 609 and not 606.
    if (channel_model == kModelIdNoCamera) return core_.Fail(Lead::k2, Stage::k1, fn, 609);
    if (!CentersOnAPoint(channel_model)) return core_.Fail(Lead::k2, Stage::k1, fn, 606);
  }
  if (info.lChannel < 1 || info.lChannel > id.channel_count) {
    return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 1));
  }
  // Both ends are allowed: in a picture 640 wide, 0 and 640 pass and 641 is refused.
  if (info.lX < 0 || info.lX > info.lWidth) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 2));
  if (info.lY < 0 || info.lY > info.lHeight) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 3));
  // The rescaling divides by the picture size: a size below 1, or one no
  // picture has, is refused as the record's member 4 or 5 (314, 315) once
  // the point has passed its own checks.
  if (info.lWidth < 1 || info.lWidth > kMaxPictureSide) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 4));
  if (info.lHeight < 1 || info.lHeight > kMaxPictureSide) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 5));
  std::lock_guard<std::mutex> lock(requests_mu_);
  last_centering_ = info;
  return 0;
}

long CameraSetup::CamCentering(const KivaraCamCenterInfo& info) {
  if (CheckCentering(info, false) != 0) return -1;
  constexpr Fn fn = Fn::kCamCentering;
  // The click is moved from the caller's picture size into the reference frame, so all that
  // follows works with one fixed size.
  const int32_t x = Rescale(info.lX, info.lWidth, kReferenceWidth);
  const int32_t y = Rescale(info.lY, info.lHeight, kReferenceHeight);
  const int32_t device_type = core_.DeviceType();
  const int32_t model = core_.Identity().model_id;
  const long ch = info.lChannel;
  const std::string uid = core_.Uid();

  CameraExchange exchange(core_, running_, fn);
  // Opened once for every device type, so a timed sequence sends all its requests and does its
  // waits through this one exchange.
  if (int32_t code = exchange.Open(NoChannel(fn)); code != 0) return core_.Fail(code);
  std::string path;
  switch (device_type) {
    case kCamera:
      path = TakesSteps(model) ? Format(kCameraStepsUrl, HorizontalSteps(x), VerticalSteps(y), TempValue())
                               : Format(kCameraPointUrl, InsideFrame(x, kReferenceWidth),
                                        InsideFrame(y, kReferenceHeight), TempValue());
      break;
    case kEncoder:
      path = TakesSteps(model) ? Format(kEncoderStepsUrl, ch, HorizontalSteps(x), VerticalSteps(y), TempValue())
                               : Format(kEncoderPointUrl, ch, InsideFrame(x, kReferenceWidth),
                                        InsideFrame(y, kReferenceHeight), TempValue());
      break;
    case kCobalt:
      // The cell is counted from the opposite side, 32 less the cell: cell 8 is sent as 24. This
      // applies to both axes.
      path = Format(kGridUrl, uid.c_str(), ch, 32 - GridCell(x, kReferenceWidth), 32 - GridCell(y, kReferenceHeight),
                    TempValue());
      break;
    // Device types not named above are moved by timed start and stop requests, and RunTimedMoves
    // does its own error recording.
    default:
      return RunTimedMoves(exchange, device_type, ch, HorizontalSteps(x), VerticalSteps(y));
  }
  const int32_t code = exchange.Get(path);
  return code == 0 ? 0 : core_.Fail(code);
}

void CameraSetup::FinishTimedMoves(int timeout_ms) {
  std::unique_lock<std::mutex> lock(timed_mu_);
  // A negative timeout counts as 0: the condition is tested without waiting.
  timed_cv_.wait_for(lock, std::chrono::milliseconds(std::max(timeout_ms, 0)),
                     [this] { return timed_running_ <= t_timed_sequences; });
}

long CameraSetup::RunTimedMoves(CameraExchange& exchange, int32_t device_type, long ch, int32_t h, int32_t v) {
  // Counts the sequence for as long as the function runs. The destructor takes the count back on
  // every return path, so an early failure cannot leave FinishTimedMoves waiting for a sequence
  // that is gone.
  struct Running {
    CameraSetup& setup;
    explicit Running(CameraSetup& s) : setup(s) {
      std::lock_guard<std::mutex> lock(setup.timed_mu_);
      ++setup.timed_running_;
      ++t_timed_sequences;
    }
    ~Running() {
      std::lock_guard<std::mutex> lock(setup.timed_mu_);
      --setup.timed_running_;
      --t_timed_sequences;
      // Wakes all waiters, since each compares the total with its own thread's count and one may
      // be satisfied while another is not.
      setup.timed_cv_.notify_all();
    }
  } running(*this);
  // Any type other than Brisk gets the Flint paths and the Flint step time.
  const bool brisk = device_type == kBrisk;
  const int step_ms = brisk ? kBriskStepMs : kFlintStepMs;
  const std::string uid = core_.Uid();
  for (const TimedMove& move : PlanTimedMoves(h, v)) {
    // An entry without a move sends no start request and goes straight on to its wait.
    if (move.move) {
      const std::string start =
          brisk ? Format(kBriskStartUrl, uid.c_str(), ch, BriskDirection(move.direction), TempValue())
                : Format(kFlintStartUrl, uid.c_str(), ch, FlintDirection(move.direction), TempValue());
      if (int32_t code = exchange.Get(start); code != 0) return core_.Fail(code);
    }
    // A stop of the session ends the wait, and the sequence with it.
    if (!exchange.Wait(move.steps * step_ms))
      return core_.Fail(ErrorCodeOf(Lead::k2, Stage::k2, Fn::kCamCentering, 704));
    const std::string stop = brisk ? Format(kBriskStopUrl, uid.c_str(), ch, TempValue())
                                   : Format(kFlintStopUrl, uid.c_str(), ch, TempValue());
    // Each move is stopped before the next one starts, and a failed stop request ends the sequence
    // with the remaining moves unsent.
    if (int32_t code = exchange.Get(stop); code != 0) return core_.Fail(code);
  }
  return 0;
}

// Differs from CamCentering in the height of the reference frame, and has no timed sequences or
// step counts. Errors carry the same function code, kCamCentering.
long CameraSetup::CamCentering2(const KivaraCamCenterInfo& info) {
  if (CheckCentering(info, true) != 0) return -1;
  constexpr Fn fn = Fn::kCamCentering;
  const int32_t x = Rescale(info.lX, info.lWidth, kReferenceWidth);
  // The width uses the same reference as CamCentering; the height uses the wide one, and the path
  // below must use it too or the vertical position would be off.
  const int32_t y = Rescale(info.lY, info.lHeight, kReferenceWideHeight);
  const std::string path =
      core_.DeviceType() == kCamera
          ? Format(kCameraPointUrl, InsideFrame(x, kReferenceWidth), InsideFrame(y, kReferenceWideHeight), TempValue())
          : Format(kGridUrl, core_.Uid().c_str(), info.lChannel, 32 - GridCell(x, kReferenceWidth),
                   32 - GridCell(y, kReferenceWideHeight), TempValue());
  CameraExchange exchange(core_, running_, fn);
  int32_t code = exchange.Open(NoChannel(fn));
  if (code == 0) code = exchange.Get(path);
  return code == 0 ? 0 : core_.Fail(code);
}

}  // namespace tarn
