// The application's side of the web view's browser test, on the library's
// public API only: a session with a recorder whose alarm listener prints
// every alarm it is told of, and a session with a camera that moves on
// command.
//
//   browser_peer RECORDER_TYPE RECORDER_PORT CAMERA_PORT
//
// Devices on 127.0.0.1 with user and password "admin". Prints "ready" once
// both sessions are logged in, then "alarm SOURCE MESSAGE INDICATION" for
// each alarm status; reads "pan SPEED" (CamControl with that pan speed),
// "stop" (CamControl with every value 0) and "quit" from standard input and
// answers each with "done" or "failed CODE".
#include <kivara/kivara.h>
#include <kivara/kivara_values.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

namespace {

std::mutex g_out;

void Say(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_out);
  std::cout << line << std::endl;
}

class AlarmPrinter : public IKivaraListener {
 public:
  long OnAlarmStatus(long source, long message, const char*, long indication) override {
    Say("alarm " + std::to_string(source) + " " + std::to_string(message) + " " + std::to_string(indication));
    return 0;
  }
};

KivaraNetworkParam Params(long type, long port) {
  KivaraNetworkParam p{};
  p.DeviceType = type;
  p.AccessType = kivara::access_type::kDirect;
  p.HttpURL = "127.0.0.1";
  p.HttpPort = port;
  p.HttpTimeOut = 5;
  p.ProxyName = "";
  p.UserName = "admin";
  p.Password = "admin";
  return p;
}

std::string Failure(CKivara& kivara) {
  long code = 0;
  char text[1000] = {};
  kivara.GetLastError(&code, text, sizeof text);
  return "failed " + std::to_string(code) + " " + text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: browser_peer RECORDER_TYPE RECORDER_PORT CAMERA_PORT\n";
    return 2;
  }
  AlarmPrinter printer;  // outlives the session that calls it
  CKivara recorder;
  CKivara camera;
  recorder.SetOnAlarmStatusListener(&printer);
  if (recorder.SetParameter(Params(std::atol(argv[1]), std::atol(argv[2]))) != 0 || recorder.Login() != 0) {
    Say("recorder " + Failure(recorder));
    return 1;
  }
  if (camera.SetParameter(Params(kivara::device_type::kCamera, std::atol(argv[3]))) != 0 || camera.Login() != 0) {
    Say("camera " + Failure(camera));
    return 1;
  }
  Say("ready");
  for (std::string line; std::getline(std::cin, line) && line != "quit";) {
    std::istringstream words(line);
    std::string command;
    long speed = 0;
    words >> command >> speed;
    KivaraCamCtlInfo info{1, command == "pan" ? speed : 0, 0, 0, 0, 0};
    if (command != "pan" && command != "stop") {
      Say("failed: unknown command " + command);
      continue;
    }
    Say(camera.CamControl(info) == 0 ? "done" : Failure(camera));
  }
  camera.Logout();
  recorder.Logout();
  return 0;
}
