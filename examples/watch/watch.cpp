// Logs in to a recorder and prints its alarm, recording and camera
// notifications as they arrive, for a number of seconds, then logs out.
//
//   KIVARA_PASSWORD=... kivara-watch-events HOST PORT TYPE SECONDS [USER]
//
// TYPE is the recorder family: 0 Brisk, 1 Cobalt, 4 Flint (kivara::device_type).
#include <kivara/kivara.h>
#include <kivara/kivara_values.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// The library calls the listener from its own thread; printing is its whole
// work, so one lock keeps the lines whole.
class EventPrinter : public IKivaraListener {
 public:
  long OnAlarmStatus(long source, long message, const char* time, long indication) override {
    Print("alarm: indication %ld, source %ld, message %ld, device time %s\n", indication, source, message, time);
    return 0;
  }
  long OnRecCtrlStatus(long channel, long status) override {
    Print("recording channel %ld: %s\n", channel,
          status == kivara::recording::kRecording ? "recording" : "not recording");
    return 0;
  }
  long OnDeviceStatus(long channel, long status) override {
    Print("camera channel %ld: status %ld\n", channel, status);
    return 0;
  }
  long OnError(long code, const char* text) override {
    Print("error: %s (code %ld)\n", text, code);
    return 0;
  }

 private:
  template <typename... Args>
  void Print(const char* format, Args... args) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::printf(format, args...);
    std::fflush(stdout);
  }

  std::mutex mutex_;
};

}  // namespace

int main(int argc, char** argv) {
  const char* password = std::getenv("KIVARA_PASSWORD");
  if (argc < 5 || argc > 6 || password == nullptr) {
    std::fprintf(stderr, "usage: KIVARA_PASSWORD=... %s HOST PORT TYPE SECONDS [USER]\n", argv[0]);
    return 2;
  }
  KivaraNetworkParam param{};
  param.DeviceType = std::atol(argv[3]);
  param.AccessType = kivara::access_type::kDirect;
  param.HttpURL = argv[1];
  param.HttpPort = std::atol(argv[2]);
  param.HttpTimeOut = 10;
  param.ProxyName = "";
  param.UserName = argc == 6 ? argv[5] : "admin";
  param.Password = password;
  param.lHealthCheck = kivara::health_check::kOn;  // also tell when the session ends

  // The printer outlives the device: the error listener may still be called
  // until the CKivara is destroyed.
  EventPrinter printer;
  CKivara device;
  device.SetOnErrorListener(&printer);
  if (device.SetParameter(param) != 0 || device.Login() != 0) return 1;
  device.SetOnAlarmStatusListener(&printer);
  device.SetOnRecCtrlStatusListener(&printer);
  device.SetOnDeviceStatusListener(&printer);

  std::this_thread::sleep_for(std::chrono::seconds(std::atol(argv[4])));

  // Logout waits for the listener thread, so no notification follows it.
  return device.Logout() == 0 ? 0 : 1;
}
