// kivara-sim: runs simulated devices on local ports until end of input,
// "quit", SIGINT or SIGTERM, and changes their state by commands read from
// standard input, by the timed steps of a scenario file and from its web
// view. The exit status (kivara-sim.1, EXIT STATUS) tells whether the
// scenario's expectations held.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kivara/version.h"
#include "sim/scenario.h"
#include "sim/scenario_check.h"
#include "sim/scenario_runner.h"
#include "sim/sim_console.h"
#include "sim/sim_device.h"
#include "sim/web_view.h"

namespace {

using tarn::sim::DeviceConfig;
using tarn::sim::Family;

enum ExitCode {
  kExitOk = 0,                 // stopped as asked; every expectation held
  kExitExpectationFailed = 1,  // an expectation of the scenario did not hold
  kExitUsage = 2,              // a wrong command line or a faulty scenario
  kExitCannotListen = 3,       // a port in use, or an address not of this machine
  kExitFailure = 4,            // anything else that stopped the program
};

std::mutex g_output_mu;

// Standard output is written by the loop and by the web view's threads.
void Print(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_output_mu);
  std::cout << text << std::flush;
}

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

struct Options {
  std::vector<std::string> device_texts;
  std::string address = "127.0.0.1";
  int port = 0;
  std::string user = "admin";
  std::string password = "admin";
  std::string login = "key";
  bool wide = false;
  bool no_input = false;
  std::string scenario_path;
  std::optional<int> web_port;
  std::string web_address = "127.0.0.1";
  std::size_t threads = 0;
};

// The devices' configurations, those of the scenario first. Throws
// std::invalid_argument, with the file position for a scenario's device.
std::vector<DeviceConfig> DeviceConfigs(const Options& o, const tarn::sim::Scenario& scenario) {
  std::vector<std::string> device_texts = scenario.devices;
  device_texts.insert(device_texts.end(), o.device_texts.begin(), o.device_texts.end());
  if (device_texts.empty()) device_texts = {"brisk", "cobalt", "camera", "encoder", "flint"};
  std::vector<DeviceConfig> configs;
  for (std::size_t i = 0; i < device_texts.size(); ++i) {
    try {
      DeviceConfig config = ParseDeviceOption(device_texts[i]);
      config.user = o.user;
      config.password = o.password;
      config.wide_aspect = o.wide;
      config.login_mode = o.login == "uid" ? tarn::sim::LoginMode::kDirectUid : tarn::sim::LoginMode::kLoginKey;
      // Devices of one family get MAC addresses of their own.
      if (i > 0) {
        char mac[20];
        std::snprintf(mac, sizeof mac, "02:00:5E:20:%02X:%02X", static_cast<int>(config.family),
                      static_cast<int>(i & 0xff));
        config.mac = mac;
      }
      (void)tarn::sim::ResolveIdentity(config);  // a model of another family, or unsafe texts
      configs.push_back(config);
    } catch (const std::invalid_argument& e) {
      if (i >= scenario.devices.size()) throw;
      throw tarn::sim::ScenarioError(scenario.device_positions[i], e.what());
    }
  }
  return configs;
}

using Clock = std::chrono::steady_clock;

// Serves until a signal, or with `read_input` until end of input or "quit",
// running the scenario's steps at their times. The signals are blocked in
// every thread and taken here through a signal descriptor, so no handler
// runs inside the server threads; wake_fd is written when an expectation
// held.
int Serve(int signal_fd, int wake_fd, bool read_input, tarn::sim::SimConsole& console,
          tarn::sim::ScenarioRunner& runner) {
  bool input_ended = false;
  std::string pending;
  for (;;) {
    if (runner.RunDue(Clock::now())) return kExitOk;
    if (input_ended && !runner.Busy()) return kExitOk;
    pollfd fds[3] = {{signal_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const int n = poll(fds, read_input ? 3 : 2, runner.TimeoutMs(Clock::now()));
    if (n < 0) {
      if (errno == EINTR) continue;
      std::perror("kivara-sim: poll");
      return kExitFailure;
    }
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info;
      if (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        Print("signal " + std::to_string(info.ssi_signo) + ": stopping\n");
      }
      return kExitOk;
    }
    if (fds[1].revents & POLLIN) {
      uint64_t count;
      (void)!read(wake_fd, &count, sizeof count);
    }
    if (!read_input || (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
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
      Print("refused: line too long\n");
      pending.clear();
    }
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      const tarn::sim::SimConsole::Reply reply = console.Execute(line);
      Print(reply.text);
      if (reply.quit) return kExitOk;
    }
    if (got <= 0) {
      // End of input ends the program once the scenario's last step ran
      // and its expectations' windows have closed.
      input_ended = true;
      read_input = false;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Runs simulated devices (Brisk, Cobalt and Flint recorders, cameras, encoders)\n"
      "on local ports and changes their state by commands read from standard input,\n"
      "by the steps of a scenario file and from a web view. See kivara-sim(1)."};
  Options o;
  app.set_version_flag("--version", std::string("kivara-sim ") + TARNLIB_VERSION);
  app.add_option("--device", o.device_texts,
                 "family[:MODEL], repeatable: brisk, cobalt, camera, encoder, flint, e.g.\n"
                 "cobalt:CBT-6407 or camera:CM-104 (default: one device of each family)");
  app.add_option("--address", o.address, "address to listen on")->capture_default_str();
  app.add_option("--port", o.port, "port of the first device, the others follow (0: free ports)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--user", o.user, "user name the devices accept")->capture_default_str();
  app.add_option("--password", o.password, "password the devices accept")->capture_default_str();
  app.add_option("--login", o.login, "recorders' first login answer: key (login key) or uid")
      ->check(CLI::IsMember({"key", "uid"}))
      ->capture_default_str();
  app.add_flag("--wide", o.wide, "cameras and encoders report a 16:9 aspect ratio");
  app.add_flag("--no-input", o.no_input, "ignore standard input; run until SIGINT or SIGTERM");
  app.add_option("--scenario", o.scenario_path,
                 "JSON file of devices, timed console commands and expected requests:\n"
                 "{\"devices\": [\"cobalt:CBT-6407\"], \"steps\": [{\"at\": 1.5, \"do\": \"alarm 1 raise 3 1\"}]}\n"
                 "(its devices come before those of --device; checked before any device starts)");
  app.add_option("--threads", o.threads,
                 "threads that answer each device's requests (0: one less than the processors,\n"
                 "at least 8); fewer let one process simulate more devices")
      ->check(CLI::Range(0, 256))
      ->capture_default_str();
  app.add_option("--web", o.web_port, "serve a live web view of the devices on this port (0: a free port)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--web-address", o.web_address,
                 "address of the web view; anything but a loopback address lets other machines\n"
                 "see the devices and change them")
      ->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version end with 0; every wrong command line with one code.
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  }

  tarn::sim::Scenario scenario;
  std::vector<DeviceConfig> configs;
  try {
    if (!o.scenario_path.empty()) scenario = tarn::sim::LoadScenario(o.scenario_path);
    configs = DeviceConfigs(o, scenario);
    tarn::sim::CheckScenario(scenario, configs);
  } catch (const tarn::sim::ScenarioError& e) {
    // file:line:column: message, as compilers write it.
    if (e.where().line > 0)
      std::cerr << "kivara-sim: " << o.scenario_path << ":" << e.what() << "\n";
    else
      std::cerr << "kivara-sim: " << e.what() << "\n";
    return kExitUsage;
  } catch (const std::invalid_argument& e) {
    std::cerr << "kivara-sim: " << e.what() << "\n";
    return kExitUsage;
  }

  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Blocked before any server thread starts, so that every thread inherits it.
  if (pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr) != 0) return kExitFailure;
  const int signal_fd = signalfd(-1, &stop_signals, SFD_CLOEXEC);
  const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (signal_fd < 0 || wake_fd < 0) {
    std::perror("kivara-sim: signalfd");
    return kExitFailure;
  }

  int result = kExitOk;
  {
    std::vector<std::unique_ptr<tarn::sim::SimDevice>> devices;
    std::vector<tarn::sim::SimDevice*> handles;
    try {
      for (std::size_t i = 0; i < configs.size(); ++i) {
        const int device_port = o.port == 0 ? 0 : o.port + static_cast<int>(i);
        if (device_port > 65535) throw std::runtime_error("port " + std::to_string(device_port) + " is beyond 65535");
        devices.push_back(std::make_unique<tarn::sim::SimDevice>(configs[i], o.address, device_port, o.threads));
        // Nobody reads the request log here; a client polling for days must
        // not make it grow without end.
        devices.back()->SetRequestLogLimit(100);
        handles.push_back(devices.back().get());
      }
    } catch (const std::exception& e) {
      std::cerr << "kivara-sim: " << e.what() << "\n";
      close(wake_fd);
      close(signal_fd);
      return kExitCannotListen;
    }

    tarn::sim::SimConsole console(handles);
    tarn::sim::ScenarioRunner runner(scenario.steps, console, Print);
    std::unique_ptr<tarn::sim::WebView> web;
    if (o.web_port) {
      web = std::make_unique<tarn::sim::WebView>(console, &runner);
      std::string error;
      if (!web->Start(o.web_address, *o.web_port, &error)) {
        std::cerr << "kivara-sim: web view: " << error << "\n";
        close(wake_fd);
        close(signal_fd);
        return kExitCannotListen;
      }
    }
    std::string listing;
    for (std::size_t i = 0; i < handles.size(); ++i) {
      listing += tarn::sim::SimConsole::Listing(static_cast<int>(i) + 1, *handles[i]);
    }
    if (web) listing += "web view: " + web->Url() + "\n";
    Print(listing +
          (o.no_input ? "Running until SIGINT or SIGTERM.\n" : "Type \"help\" for the commands, \"quit\" to stop.\n"));
    runner.Start(Clock::now(), [wake_fd] {
      const uint64_t one = 1;
      (void)!write(wake_fd, &one, sizeof one);
    });
    result = Serve(signal_fd, wake_fd, !o.no_input, console, runner);
    if (!runner.Finish() && result == kExitOk) result = kExitExpectationFailed;
    web.reset();      // its streams end before the devices go
    devices.clear();  // stops and joins every server
  }
  close(wake_fd);
  close(signal_fd);
  return result;
}
