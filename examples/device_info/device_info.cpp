// Logs in to a device, prints what it is and, for a recorder, its cameras,
// and logs out.
//
//   KIVARA_PASSWORD=... kivara-device-info HOST PORT TYPE [USER]
//
// TYPE is the device family: 0 Brisk, 1 Cobalt, 2 camera, 3 encoder, 4 Flint
// (kivara::device_type).
#include <kivara/kivara.h>
#include <kivara/kivara_values.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void PrintLastError(CKivara& device, const char* call) {
  long code = 0;
  char text[512] = {};
  device.GetLastError(&code, text, sizeof(text));
  std::fprintf(stderr, "%s failed: %s (code %ld)\n", call, text, code);
}

// A text field of a record, which fills its field without a terminating zero.
template <std::size_t N>
std::string Field(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}

}  // namespace

int main(int argc, char** argv) {
  const char* password = std::getenv("KIVARA_PASSWORD");
  if (argc < 4 || argc > 5 || password == nullptr) {
    std::fprintf(stderr, "usage: KIVARA_PASSWORD=... %s HOST PORT TYPE [USER]\n", argv[0]);
    return 2;
  }
  KivaraNetworkParam param{};
  param.DeviceType = std::atol(argv[3]);
  param.AccessType = kivara::access_type::kDirect;
  param.HttpURL = argv[1];
  param.HttpPort = std::atol(argv[2]);
  param.HttpTimeOut = 10;
  param.ProxyName = "";
  param.UserName = argc == 5 ? argv[4] : "admin";
  param.Password = password;

  CKivara device;
  if (device.SetParameter(param) != 0) {
    PrintLastError(device, "SetParameter");
    return 1;
  }
  if (device.Login() != 0) {
    PrintLastError(device, "Login");
    return 1;
  }

  int status = 0;
  KivaraDeviceInfo info{};
  if (device.GetDeviceInfo(&info) == 0) {
    std::printf("model:       %s (class %ld)\n", Field(info.ModelName).c_str(), info.ModelClass);
    std::printf("version:     %s\n", Field(info.Version).c_str());
    std::printf("MAC address: %s\n", Field(info.MacAddress).c_str());
  } else {
    PrintLastError(device, "GetDeviceInfo");
    status = 1;
  }

  // Recorders have up to 64 channels; cameras and encoders one.
  namespace family = kivara::device_type;
  const bool recorder =
      param.DeviceType == family::kBrisk || param.DeviceType == family::kCobalt || param.DeviceType == family::kFlint;
  if (status == 0 && recorder) {
    // A mask selects channels from 1; one that reaches beyond the device's
    // channels is refused, so try the usual counts from the largest.
    KivaraConnectedCamInfo cameras[kivara::kMaxChannels] = {};
    bool read = false;
    for (const int count : {64, 32, 16, 9, 4}) {
      if (device.GetConnectedCamInfo(std::string(count, '1').c_str(), cameras) == 0) {
        read = true;
        break;
      }
    }
    if (read) {
      for (const KivaraConnectedCamInfo& camera : cameras) {
        if (camera.lChannel < 1) break;
        if (camera.lStatus == kivara::camera_status::kNoCamera) continue;
        std::printf("camera %2ld:   %s, %s, %s\n", camera.lChannel, Field(camera.CamModel).c_str(),
                    Field(camera.CamTitle).c_str(),
                    camera.lStatus == kivara::camera_status::kConnected ? "connected" : "not connected");
      }
    } else {
      PrintLastError(device, "GetConnectedCamInfo");
      status = 1;
    }
  }

  if (device.Logout() != 0) {
    PrintLastError(device, "Logout");
    status = 1;
  }
  return status;
}
