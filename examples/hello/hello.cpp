// The smallest tarnlib program: create a device handle, give it connection
// parameters, show what a refused parameter looks like, stop it.
#include <kivara/kivara.h>

#include <cstdio>

class PrintErrors : public IKivaraListener {
 public:
  long OnError(long code, const char* text) override {
    std::printf("error listener: %ld %s\n", code, text);
    return 0;
  }
};

int main() {
  CKivara device;
  PrintErrors listener;
  device.SetOnErrorListener(&listener);

  KivaraNetworkParam param{};
  param.DeviceType = 2;  // a camera
  param.AccessType = 1;  // direct
  param.HttpURL = "127.0.0.1";
  param.HttpPort = 80;
  param.HttpTimeOut = 5;
  param.ProxyName = "";
  param.UserName = "admin";
  param.Password = "secret";
  if (device.SetParameter(param) != 0) return 1;

  param.HttpTimeOut = 0;  // refused: 1 to 60 seconds
  if (device.SetParameter(param) != -1) return 1;
  long code = 0;
  char text[512];
  device.GetLastError(&code, text, sizeof(text));
  std::printf("last error: %ld %s\n", code, text);

  char uid[17];
  device.GetUID(uid, sizeof(uid));
  std::printf("uid: %s\n", uid);
  device.StopConnection();
  return code == -32101205 ? 0 : 1;
}
