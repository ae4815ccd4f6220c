// The period of the continuous-control cycle under load, read from the
// simulator's request log, and how quickly StopConnection ends the jobs.
//
//   tarnlib-control-load [--seconds S] [--max-p99 MS] [--together]
//
// Two loads on a simulated 64-channel Cobalt recorder in this process, a
// camera on every channel: one session with a moving job on each of the 64
// channels, then 16 sessions with 16 jobs each. Every job repeats its
// request every 500 ms; the time between the arrivals of one job's requests
// is compared with 500 ms (median, 99th percentile and largest deviation).
// Then StopConnection is timed with all jobs alive. With --max-p99 the run
// fails (exit 1) when a 99th percentile exceeds it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kivara/kivara.h"
#include "sim/sim_device.h"

namespace tarn::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Stats {
  std::size_t gaps = 0;
  double median = 0;
  double p99 = 0;
  double worst = 0;
};

// Deviations |gap - 500| of consecutive requests of each job (UID, channel).
Stats CycleStats(const std::vector<sim::ReceivedRequest>& log) {
  std::map<std::pair<std::string, std::string>, std::vector<int64_t>> arrivals;
  for (const auto& r : log) {
    if (r.path != "/cgi-bin/directctrl.cgi" || r.Header("Authorization").empty()) continue;
    arrivals[{r.QueryValue("UID"), r.QueryValue("CH")}].push_back(r.received_ms);
  }
  std::vector<double> deviations;
  for (auto& [job, times] : arrivals) {
    // The first gap may include the job's start; the rest are steady cycles.
    for (std::size_t i = 2; i < times.size(); ++i)
      deviations.push_back(std::fabs(double(times[i] - times[i - 1]) - 500));
  }
  Stats s;
  if (deviations.empty()) return s;
  std::sort(deviations.begin(), deviations.end());
  s.gaps = deviations.size();
  s.median = deviations[deviations.size() / 2];
  s.p99 = deviations[std::min(deviations.size() - 1, deviations.size() * 99 / 100)];
  s.worst = deviations.back();
  return s;
}

KivaraNetworkParam ParamsFor(const sim::ConnectionParams& c) {
  KivaraNetworkParam p{};
  p.DeviceType = c.device_type;
  p.AccessType = 1;
  p.HttpURL = c.http_url.c_str();
  p.HttpPort = c.http_port;
  p.HttpTimeOut = 5;
  p.ProxyName = "";
  p.UserName = c.user_name.c_str();
  p.Password = c.password.c_str();
  return p;
}

// Runs sessions x jobs moving jobs for seconds; prints and returns the stats.
bool Run(sim::SimDevice& device, int sessions, int jobs, int seconds, double max_p99, bool together) {
  const sim::ConnectionParams conn = device.connection();
  std::vector<std::unique_ptr<CKivara>> clients;
  for (int i = 0; i < sessions; ++i) {
    auto k = std::make_unique<CKivara>();
    k->SetParameter(ParamsFor(conn));
    if (k->Login() != 0) {
      std::fprintf(stderr, "login %d failed\n", i);
      return false;
    }
    clients.push_back(std::move(k));
  }
  device.ClearRequestLog();
  // By default the jobs start spread over one cycle, as operators' calls
  // come; with --together all at once, so that every job's cycle falls into
  // the same few milliseconds (the hardest load for one simulated device).
  const auto spacing = std::chrono::microseconds(together ? 0 : 500000 / (sessions * jobs));
  for (long ch = 1; ch <= jobs; ++ch) {
    for (auto& k : clients) {
      if (k->CamControl(KivaraCamCtlInfo{ch, 20, 0, 1, 0, 0}) != 0) {
        std::fprintf(stderr, "CamControl on channel %ld failed\n", ch);
        return false;
      }
      std::this_thread::sleep_for(spacing);
    }
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const Stats s = CycleStats(device.RequestLog());
  // The stop routine with every job alive, each session in turn.
  double stop_worst = 0;
  for (auto& k : clients) {
    const auto start = Clock::now();
    k->StopConnection();
    stop_worst = std::max(stop_worst, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf(
      "%2d session(s) x %2d jobs: %zu cycles, deviation from 500 ms: median %.1f ms, p99 %.1f ms, "
      "worst %.1f ms; StopConnection %.1f ms (slowest session)\n",
      sessions, jobs, s.gaps, s.median, s.p99, s.worst, stop_worst);
  const std::size_t expected = static_cast<std::size_t>(sessions) * jobs * std::max(seconds * 2 - 3, 1);
  if (s.gaps < expected) {
    std::fprintf(stderr, "too few cycles: %zu, expected at least %zu\n", s.gaps, expected);
    return false;
  }
  return max_p99 <= 0 || s.p99 <= max_p99;
}

}  // namespace
}  // namespace tarn::bench

int main(int argc, char** argv) {
  int seconds = 10;
  double max_p99 = 0;
  bool together = false;
  for (int i = 1; i < argc; i += 2) {
    if (std::strcmp(argv[i], "--together") == 0) {
      together = true;
      --i;
    } else if (i + 1 >= argc) {
      std::fprintf(stderr, "usage: tarnlib-control-load [--seconds S] [--max-p99 MS] [--together]\n");
      return 2;
    } else if (std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::max(1, std::atoi(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--max-p99") == 0) {
      max_p99 = std::atof(argv[i + 1]);
    } else {
      std::fprintf(stderr, "usage: tarnlib-control-load [--seconds S] [--max-p99 MS] [--together]\n");
      return 2;
    }
  }
  tarn::sim::DeviceConfig config;
  config.family = tarn::sim::Family::kCobalt;
  config.model_text = "CBT-6407";
  tarn::sim::SimDevice device(config);
  // A camera whose rules leave pan and zoom as given on every channel.
  for (int ch = 1; ch <= 64; ++ch) device.model().ConnectCamera(ch, "CM-104");
  bool ok = tarn::bench::Run(device, 1, 64, seconds, max_p99, together);
  ok = tarn::bench::Run(device, 16, 16, seconds, max_p99, together) && ok;
  return ok ? 0 : 1;
}
