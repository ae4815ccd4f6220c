// How closely continuous camera control keeps its 500 ms cycle: S sessions,
// each on a simulated camera of its own in this process, each with one
// moving pan job for T seconds. The period is read from the arrival times
// of the job's requests at the camera.
//
//   tarnlib-control-cycle [--sessions S] [--seconds T]
//
// Exit status 1 when a session failed or a job sent fewer than half the
// requests it should have.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_params.h"
#include "kivara/kivara.h"
#include "sim/sim_device.h"

namespace {

constexpr int kCycleMs = 500;

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

int Run(int sessions, int seconds) {
  std::vector<std::unique_ptr<tarn::sim::SimDevice>> cameras;
  std::vector<std::unique_ptr<CKivara>> kivaras;
  tarn::sim::DeviceConfig config;
  config.family = tarn::sim::Family::kCamera;
  config.model_text = "CM-110";
  for (int i = 0; i < sessions; ++i) {
    cameras.push_back(std::make_unique<tarn::sim::SimDevice>(config));
    kivaras.push_back(std::make_unique<CKivara>());
    const KivaraNetworkParam p = BenchParams(2, cameras.back()->port());
    if (kivaras.back()->SetParameter(p) != 0 || kivaras.back()->Login() != 0) {
      std::fprintf(stderr, "login %d failed\n", i);
      return 1;
    }
    cameras.back()->ClearRequestLog();
  }
  for (auto& k : kivaras) {
    if (k->CamControl({1, 9, 0, 0, 0, 0}) != 0) {
      std::fprintf(stderr, "CamControl failed\n");
      return 1;
    }
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  for (auto& k : kivaras) k->CamControl({1, 0, 0, 0, 0, 0});

  std::vector<double> errors;
  int short_jobs = 0;
  for (auto& camera : cameras) {
    std::vector<int64_t> times;
    for (const auto& r : camera->RequestLog()) {
      if (r.path.rfind("/cgi-bin/directctrl", 0) == 0 && r.QueryValue("dpan") == "9") times.push_back(r.received_ms);
    }
    if (static_cast<int>(times.size()) < seconds * 1000 / kCycleMs / 2) ++short_jobs;
    for (std::size_t i = 1; i < times.size(); ++i)
      errors.push_back(static_cast<double>(times[i] - times[i - 1] - kCycleMs));
  }
  std::vector<double> magnitude;
  double sum = 0;
  for (double e : errors) {
    magnitude.push_back(std::fabs(e));
    sum += e;
  }
  const double mean = errors.empty() ? 0 : sum / static_cast<double>(errors.size());
  std::printf(
      "control cycle: %d jobs for %d s, %zu periods; error mean %+.1f ms, |error| median %.0f ms, p99 %.0f ms, max "
      "%.0f ms\n",
      sessions, seconds, errors.size(), mean, Percentile(magnitude, 0.5), Percentile(magnitude, 0.99),
      magnitude.empty() ? 0.0 : *std::max_element(magnitude.begin(), magnitude.end()));
  for (auto& k : kivaras) k->Logout();
  kivaras.clear();
  return short_jobs == 0 && !errors.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int sessions = 1;
  int seconds = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (arg == "--sessions" && value > 0 && value <= 256) {
      sessions = value;
    } else if (arg == "--seconds" && value > 0) {
      seconds = value;
    } else {
      std::fprintf(stderr, "bad argument: %s\n", arg.c_str());
      return 2;
    }
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr, "usage: tarnlib-control-cycle [--sessions S] [--seconds T]\n");
    return 2;
  }
  return Run(sessions, seconds);
}
