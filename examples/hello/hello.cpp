// The smallest tarnlib program: create a device handle, give it connection
// parameters, show what a refused parameter looks like, stop it.
#include <kivara/kivara.h>
#include <kivara/kivara_values.h>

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
  param.DeviceType = kivara::device_type::kCamera;
  param.AccessType = kivara::access_type::kDirect;
  param.HttpURL = "127.0.0.1";
  param.HttpPort = 80;
  param.HttpTimeOut = 5;
  param.ProxyName = "";
  param.UserName = "admin";
  param.Password = "secret";
  if (device.SetParameter(param) != 0) return 1;

  param.HttpTimeOut = kivara::param_limit::kMinTimeOut - 1;  // refused: 1 to 60 seconds
  if (device.SetParameter(param) != -1) return 1;
  long code = 0;
  char text[512];
  device.GetLastError(&code, text, sizeof(text));
  std::printf("last error: %ld %s\n", code, text);

  char uid[kivara::uid::kMaxLength + 1];
  device.GetUID(uid, sizeof(uid));
  std::printf("uid: %s\n", uid);
  device.StopConnection();
  // -32101205: SetParameter (function 1) refused HttpTimeOut (detail 205).
  const bool refused = kivara::error_detail(code) == kivara::error::kBadTimeOut &&
                       kivara::error_function(code) == kivara::error_function_id::kSetParameter;
  return refused ? 0 : 1;
}
