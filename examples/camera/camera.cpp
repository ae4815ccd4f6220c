// Moves a camera to an absolute position, reads the position back, stores
// it as preset 1 and recalls it, and switches the auxiliary output on and
// off.
//
//   KIVARA_PASSWORD=... kivara-camera-position HOST PORT PAN TILT ZOOM FOCUS [USER]
#include <kivara/kivara.h>
#include <kivara/kivara_values.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

bool Check(CKivara& device, long result, const char* call) {
  if (result == 0) return true;
  long code = 0;
  char text[512] = {};
  device.GetLastError(&code, text, sizeof(text));
  std::fprintf(stderr, "%s failed: %s (code %ld)\n", call, text, code);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const char* password = std::getenv("KIVARA_PASSWORD");
  if (argc < 7 || argc > 8 || password == nullptr) {
    std::fprintf(stderr, "usage: KIVARA_PASSWORD=... %s HOST PORT PAN TILT ZOOM FOCUS [USER]\n", argv[0]);
    return 2;
  }
  KivaraNetworkParam param{};
  param.DeviceType = kivara::device_type::kCamera;
  param.AccessType = kivara::access_type::kDirect;
  param.HttpURL = argv[1];
  param.HttpPort = std::atol(argv[2]);
  param.HttpTimeOut = 10;
  param.ProxyName = "";
  param.UserName = argc == 8 ? argv[7] : "admin";
  param.Password = password;

  CKivara camera;
  if (!Check(camera, camera.SetParameter(param), "SetParameter")) return 1;
  if (!Check(camera, camera.Login(), "Login")) return 1;

  bool ok = true;
  // A camera has one channel. It turns and zooms only as far as its model
  // allows: the position read back is where it stopped.
  const KivaraCamPosInfo target{1, std::atol(argv[3]), std::atol(argv[4]), std::atol(argv[5]), std::atol(argv[6])};
  KivaraCamPosInfo position{1, 0, 0, 0, 0};
  if (Check(camera, camera.SetCamPosition(target), "SetCamPosition") &&
      Check(camera, camera.GetCamPosition(&position), "GetCamPosition")) {
    std::printf("position: pan %ld, tilt %ld, zoom %ld, focus %ld\n", position.lPan, position.lTilt, position.lZoom,
                position.lFocus);
  } else {
    ok = false;
  }

  // Presets are camera operations; without the async flag they run here.
  namespace op = kivara::cam_operation;
  constexpr long kPreset = 1;
  constexpr int kHere = kivara::call_mode::kSynchronous;
  if (Check(camera, camera.CamOperation(KivaraCamOpeInfo{1, op::kPresetSet, kPreset}, kHere, nullptr),
            "CamOperation")) {
    std::printf("preset %ld stored\n", kPreset);
  } else {
    ok = false;
  }
  if (Check(camera, camera.CamOperation(KivaraCamOpeInfo{1, op::kPresetRecall, kPreset}, kHere, nullptr),
            "CamOperation")) {
    std::printf("went to preset %ld\n", kPreset);
  } else {
    ok = false;
  }

  for (const long state : {kivara::aux_control::kOn, kivara::aux_control::kOff}) {
    long status = -1;
    if (Check(camera, camera.CamAuxControl(KivaraCamAuxInfo{1, 0, state}), "CamAuxControl") &&
        Check(camera, camera.GetCamAuxStatus(1, 0, &status), "GetCamAuxStatus")) {
      std::printf("auxiliary output 0: %s\n", status == kivara::aux_status::kOpen ? "on" : "off");
    } else {
      ok = false;
    }
  }

  if (!Check(camera, camera.Logout(), "Logout")) ok = false;
  return ok ? 0 : 1;
}
