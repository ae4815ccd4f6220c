// kivara-bridge: the devices of the configuration on an MQTT broker.
//
//   kivara-bridge [--config FILE] [--check]
//
// Passwords come from environment variables or files that the
// configuration names, never from the command line.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bridge/bridge.h"
#include "bridge/log.h"
#include "kivara/kivara.h"

namespace {

constexpr const char kDefaultConfig[] = "/etc/kivara-bridge/kivara-bridge.toml";

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: kivara-bridge [--config FILE] [--check]\n"
               "Puts the devices of the configuration on an MQTT broker: their state as retained\n"
               "JSON topics and Home Assistant discovery messages, and commands from command topics.\n"
               "\n"
               "  --config FILE  the configuration (default %s)\n"
               "  --check        read the configuration and the passwords it names, then exit\n"
               "  --version      print the version and exit\n"
               "  --help         this text\n"
               "\n"
               "SIGHUP reloads the device list; SIGTERM or SIGINT logs out of every device and stops.\n"
               "See kivara-bridge(1).\n",
               kDefaultConfig);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarn::bridge;
  std::string config_path = kDefaultConfig;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // As the last argument, --config has no value to take and falls through to the
    // unknown-argument branch, which exits with kExitConfig.
    if (arg == "--config" && i + 1 < argc) {
      config_path = argv[++i];
    } else if (arg.rfind("--config=", 0) == 0) {
      // "--config=" is nine characters long, so the path starts at index 9.
      config_path = arg.substr(9);
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--version") {
      // Exits at once: arguments after this one are not looked at, while a bad one before it has
      // already ended the run.
      std::printf("kivara-bridge %s\n", CKivara::LibraryVersion());
      return kExitOk;
    } else if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return kExitOk;
    } else {
      std::fprintf(stderr, "kivara-bridge: unknown argument \"%s\"\n", Printable(arg).c_str());
      Usage(stderr);
      return kExitConfig;
    }
  }

  // Blocked before any thread starts, so that every thread inherits the
  // block and the signals are taken only here, through the descriptor.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return kExitFailure;
  // A write to a connection that the other end has closed then fails with EPIPE instead of ending
  // the process.
  signal(SIGPIPE, SIG_IGN);
  // Depends on the mask above: were SIGTERM not blocked, its default action would end the process
  // instead of leaving the signal to be read here.
  const int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signal_fd < 0) {
    std::fprintf(stderr, "kivara-bridge: signalfd: %s\n", std::strerror(errno));
    return kExitFailure;
  }

  BridgeConfig config;
  try {
    config = LoadConfig(config_path);
  } catch (const ConfigError& e) {
    LogError(e.what());
    return kExitConfig;
  }
  // Messages logged up to here go by the default level, info, since the wanted one is known only
  // after loading.
  SetLogLevel(config.bridge.log_level);
  if (check) {
    // A failed password does not end the check: the others are still tried and reported, and one
    // failure is enough for kExitConfig. No Bridge is built on this path.
    int status = kExitOk;
    std::string error;
    std::string warning;
    Secret secret;
    if (!ReadSecret(config.broker.password, &secret, &error, &warning)) {
      LogError("broker password: " + error);
      status = kExitConfig;
    }
    for (const DeviceConfig& d : config.devices) {
      if (!ReadSecret(d.password, &secret, &error, &warning)) {
        LogError(d.name + ": password: " + error);
        status = kExitConfig;
      }
    }
    // Printed even when a password failed, so the exit status tells the result, not this line.
    std::printf("%s: %zu devices, %zu in this bridge's share\n", config_path.c_str(), config.devices_listed,
                config.devices.size());
    return status;
  }
  int status = kExitOk;
  {
    // The inner block ends the Bridge's life before signal_fd is closed, so its destructor cannot
    // meet a closed descriptor. config is moved from here and not read again.
    Bridge bridge(config_path, std::move(config));
    status = bridge.Run(signal_fd);
  }
  close(signal_fd);
  return status;
}
