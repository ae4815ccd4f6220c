// kivara-sim: runs simulated devices on local ports until end of input,
// "quit", SIGINT or SIGTERM, and changes their state by commands read from
// standard input and by the timed steps of a scenario file.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/scenario.h"
#include "sim/sim_console.h"
#include "sim/sim_device.h"

namespace {

using tarn::sim::DeviceConfig;
using tarn::sim::Family;

// "family" or "family:MODEL".
DeviceConfig ParseDeviceOption(const std::string& option) {
  const std::size_t colon = option.find(':');
  const std::string name = option.substr(0, colon);
  const std::optional<Family> family = tarn::sim::ParseFamily(name);
  if (!family) {
    throw std::invalid_argument("unknown family \"" + name + "\" (brisk, cobalt, camera, encoder, flint)");
  }
  DeviceConfig config;
  config.family = *family;
  if (colon != std::string::npos) config.model_text = option.substr(colon + 1);
  return config;
}

using Clock = std::chrono::steady_clock;

// Runs the scenario's steps that are due; true when one of them was "quit".
bool RunDueSteps(const std::vector<tarn::sim::ScenarioStep>& steps, std::size_t& next, Clock::time_point start,
                 tarn::sim::SimConsole& console) {
  for (; next < steps.size() && Clock::now() >= start + steps[next].at; ++next) {
    const tarn::sim::SimConsole::Reply reply = console.Execute(steps[next].command);
    std::cout << "scenario " << steps[next].at.count() / 1000.0 << " s: " << steps[next].command
              << (reply.ok ? "\n" : "  (refused)\n") << reply.text << std::flush;
    if (reply.quit) return true;
  }
  return false;
}

// Milliseconds until the next step is due (-1: none left).
int PollTimeout(const std::vector<tarn::sim::ScenarioStep>& steps, std::size_t next, Clock::time_point start) {
  if (next >= steps.size()) return -1;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(start + steps[next].at - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
}

// Serves until a signal, or with `read_input` until end of input or "quit",
// running the scenario's steps at their times. The signals are blocked in
// every thread and taken here through a signal descriptor, so no handler
// runs inside the server threads.
int Serve(int signal_fd, bool read_input, tarn::sim::SimConsole& console,
          const std::vector<tarn::sim::ScenarioStep>& steps) {
  const Clock::time_point start = Clock::now();
  std::size_t next_step = 0;
  bool input_ended = false;
  std::string pending;
  for (;;) {
    if (RunDueSteps(steps, next_step, start, console)) return 0;
    if (input_ended && next_step >= steps.size()) return 0;
    pollfd fds[2] = {{signal_fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const int n = poll(fds, read_input ? 2 : 1, PollTimeout(steps, next_step, start));
    if (n < 0) {
      if (errno == EINTR) continue;
      std::perror("poll");
      return 1;
    }
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info;
      if (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        std::cout << "signal " << info.ssi_signo << ": stopping\n" << std::flush;
      }
      return 0;
    }
    if (!read_input || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[4096];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      pending += '\n';  // end of input: run what is left, then stop
    else
      pending.append(buffer, static_cast<std::size_t>(got));
    // A line longer than any command is dropped instead of held without end.
    constexpr std::size_t kLongestLine = 4096;
    if (pending.size() > kLongestLine && pending.find('\n') == std::string::npos) {
      std::cout << "refused: line too long\n" << std::flush;
      pending.clear();
    }
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      const tarn::sim::SimConsole::Reply reply = console.Execute(line);
      std::cout << reply.text << std::flush;
      if (reply.quit) return 0;
    }
    if (got <= 0) {
      // End of input ends the program once the scenario's last step ran.
      input_ended = true;
      read_input = false;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Runs simulated devices (Brisk, Cobalt and Flint recorders, cameras, encoders)\n"
      "on local ports and changes their state by commands read from standard input."};
  std::vector<std::string> specs;
  std::string address = "127.0.0.1";
  int port = 0;
  std::string user = "admin";
  std::string password = "admin";
  std::string login = "key";
  bool wide = false;
  bool no_input = false;
  std::string scenario_path;
  app.add_option("--device", specs,
                 "family[:MODEL], repeatable: brisk, cobalt, camera, encoder, flint, e.g.\n"
                 "cobalt:CBT-6407 or camera:CM-104 (default: one device of each family)");
  app.add_option("--address", address, "address to listen on")->capture_default_str();
  app.add_option("--port", port, "port of the first device, the others follow (0: free ports)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--user", user, "user name the devices accept")->capture_default_str();
  app.add_option("--password", password, "password the devices accept")->capture_default_str();
  app.add_option("--login", login, "recorders' first login answer: key (login key) or uid")
      ->check(CLI::IsMember({"key", "uid"}))
      ->capture_default_str();
  app.add_flag("--wide", wide, "cameras and encoders report a 16:9 aspect ratio");
  app.add_flag("--no-input", no_input, "ignore standard input; run until SIGINT or SIGTERM");
  app.add_option("--scenario", scenario_path,
                 "JSON file of devices and timed console commands:\n"
                 "{\"devices\": [\"cobalt:CBT-6407\"], \"steps\": [{\"at\": 1.5, \"do\": \"alarm 1 raise 3 1\"}]}\n"
                 "(its devices come before those of --device)");
  CLI11_PARSE(app, argc, argv);

  tarn::sim::Scenario scenario;
  if (!scenario_path.empty()) {
    try {
      scenario = tarn::sim::LoadScenario(scenario_path);
    } catch (const std::exception& e) {
      std::cerr << "kivara-sim: " << e.what() << "\n";
      return 2;
    }
    specs.insert(specs.begin(), scenario.devices.begin(), scenario.devices.end());
  }
  if (specs.empty()) specs = {"brisk", "cobalt", "camera", "encoder", "flint"};

  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Blocked before any server thread starts, so that every thread inherits it.
  if (pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr) != 0) return 1;
  const int signal_fd = signalfd(-1, &stop_signals, SFD_CLOEXEC);
  if (signal_fd < 0) {
    std::perror("signalfd");
    return 1;
  }

  std::vector<std::unique_ptr<tarn::sim::SimDevice>> devices;
  std::vector<tarn::sim::SimDevice*> handles;
  try {
    for (std::size_t i = 0; i < specs.size(); ++i) {
      DeviceConfig config = ParseDeviceOption(specs[i]);
      config.user = user;
      config.password = password;
      config.wide_aspect = wide;
      config.login_mode = login == "uid" ? tarn::sim::LoginMode::kDirectUid : tarn::sim::LoginMode::kLoginKey;
      // Devices of one family get MAC addresses of their own.
      if (i > 0) {
        char mac[20];
        std::snprintf(mac, sizeof mac, "02:00:5E:20:%02X:%02X", static_cast<int>(config.family),
                      static_cast<int>(i & 0xff));
        config.mac = mac;
      }
      const int device_port = port == 0 ? 0 : port + static_cast<int>(i);
      if (device_port > 65535) throw std::runtime_error("port beyond 65535");
      devices.push_back(std::make_unique<tarn::sim::SimDevice>(config, address, device_port));
      // Nobody reads the request log here; a client polling for days must
      // not make it grow without end.
      devices.back()->SetRequestLogLimit(100);
      handles.push_back(devices.back().get());
    }
  } catch (const std::exception& e) {
    std::cerr << "kivara-sim: " << e.what() << "\n";
    close(signal_fd);
    return 2;
  }

  tarn::sim::SimConsole console(handles);
  for (std::size_t i = 0; i < handles.size(); ++i) {
    std::cout << tarn::sim::SimConsole::Listing(static_cast<int>(i) + 1, *handles[i]);
  }
  std::cout << (no_input ? "Running until SIGINT or SIGTERM.\n" : "Type \"help\" for the commands, \"quit\" to stop.\n")
            << std::flush;
  const int result = Serve(signal_fd, !no_input, console, scenario.steps);
  devices.clear();  // stops and joins every server
  close(signal_fd);
  return result;
}
