// CamAuxControl and GetCamAuxStatus: the auxiliary outputs of cameras and
// encoders.
#include "camera/aux_status.h"
#include "camera/camera_setup.h"
#include "core/device_request.h"

namespace tarn {
namespace {

// Just the value and TEMP go to a camera; the encoder form adds the output and the channel.
constexpr const char* kCameraAuxUrl = "/cgi-bin/pioctrl?almtrm=%s&TEMP=%ld";
constexpr const char* kEncoderAuxUrl = "/cgi-bin/pioctrl?almtrm=%s&almtrmno=%ld&ch=%ld&TEMP=%ld";
// The page number is the calendar time, as TEMP elsewhere.
constexpr const char* kInfoPageUrl = "/cgi-bin/getinfo?FILE=1&page=%ld";

bool IsCameraOrEncoder(int32_t device_type) { return device_type == kCamera || device_type == kEncoder; }

// Asked by CamAuxControl alone; GetCamAuxStatus lets these models through.
bool CameraWithoutOutputs(int32_t model) {
  return model == 120 || model == 124 || model == 127 || model == 128 || model == 136;
}

}  // namespace

long CameraSetup::CamAuxControl(const KivaraCamAuxInfo& info) {
  constexpr Fn fn = Fn::kCamAuxControl;
  // The checks run from state to device to arguments, and the first that fails decides the error:
  // a bad channel while logged out gives 601, not an argument error.
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  const int32_t device_type = core_.DeviceType();
  if (!IsCameraOrEncoder(device_type) || (device_type == kCamera && CameraWithoutOutputs(core_.Identity().model_id))) {
    return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  }
  // The details name the argument and then the field in it: (1, 2) stands for lAuxNo inside info.
  if (!ChannelInRange(info.lChannel)) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 1));
  if (info.lAuxNo < 0 || info.lAuxNo > 2) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 2));
  if (info.lState < 0 || info.lState > 1) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1, 3));

  const char* value = info.lState == 1 ? "no" : "nc";
  // An encoder numbers its first output 3.
  const long output = device_type == kEncoder && info.lAuxNo == 0 ? 3 : info.lAuxNo;
  // For an encoder, lState 1, lAuxNo 0 and channel 2 give almtrm=no&almtrmno=3&ch=2; lAuxNo 1 and
  // 2 are sent unchanged.
  const std::string path = device_type == kCamera ? Format(kCameraAuxUrl, value, TempValue())
                                                  : Format(kEncoderAuxUrl, value, output, info.lChannel, TempValue());
  // Created after the checks, so a refused call is never registered for stopping.
  CameraExchange exchange(core_, running_, fn);
  int32_t code = exchange.Open(NoChannel(fn));
  if (code == 0) code = exchange.Get(path);
  return code == 0 ? 0 : core_.Fail(code);
}

long CameraSetup::GetCamAuxStatus(long channel, long aux_no, long* status) {
  constexpr Fn fn = Fn::kGetCamAuxStatus;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  if (!IsCameraOrEncoder(core_.DeviceType())) return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  if (!ChannelInRange(channel)) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1));
  // aux_no does not enter the request; 0 is the one value accepted.
  if (aux_no != 0) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(2));
  if (status == nullptr) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(3));

  CameraExchange exchange(core_, running_, fn);
  std::string body;
  int32_t code = exchange.Open(NoChannel(fn));
  // Fetch rather than Get, because the body is needed; on failure *status stays as it was.
  if (code == 0) code = exchange.Fetch(Format(kInfoPageUrl, TempValue()), &body);
  if (code != 0) return core_.Fail(code);
  *status = ClassifyAuxStatus(body);
  // A page whose state cannot be recognised still counts as success, with 3 in *status.
  return 0;
}

}  // namespace tarn
