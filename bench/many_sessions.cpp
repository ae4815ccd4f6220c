// The many-sessions harness: N Cobalt sessions in this process, each logged
// in with the alarm, recording and device-status listeners set, against
// simulated recorders that run in a child process. It measures the steady
// polling load (CPU per session and per request), resident memory and
// threads, and how long an alarm change takes to reach every session.
//
//   tarnlib-many-sessions [--sessions N] [--recorders R] [--warmup S]
//                         [--measure S] [--alarms K] [--sim-cpus LIST] [--json]
//
// Pin the process itself with taskset; --sim-cpus keeps the simulated
// recorders off those CPUs. Exit status 1 when a session failed to log in
// or an alarm change did not reach every session.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_params.h"
#include "kivara/kivara.h"
#include "process_stats.h"
#include "recorder_fleet.h"

namespace tarn::bench {
namespace {

struct Options {
  int sessions = 100;
  int recorders = 4;
  int warmup_s = 3;
  int measure_s = 10;
  int alarms = 5;
  int login_threads = 16;
  std::vector<int> sim_cpus;
  std::string model = "CBT-6407";
  bool json = false;
};

// The alarm change the sessions are waiting for: the expected triple is
// written before the round number is raised.
std::atomic<long> g_source{-1}, g_message{-1}, g_indication{-1};
std::atomic<int> g_round{0};

class SessionListener : public IKivaraListener {
 public:
  long OnAlarmStatus(long source, long message, const char*, long indication) override {
    const int round = g_round.load(std::memory_order_acquire);
    if (round > delivered_round.load(std::memory_order_relaxed) && source == g_source.load() &&
        message == g_message.load() && indication == g_indication.load()) {
      delivered_ns.store(MonotonicNs(), std::memory_order_relaxed);
      delivered_round.store(round, std::memory_order_release);
    }
    return 0;
  }
  long OnError(long, const char*) override {
    errors.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  std::atomic<int> delivered_round{0};
  std::atomic<int64_t> delivered_ns{0};
  std::atomic<int> errors{0};
};

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto number = [&](int* out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || v < 0 || v > 1000000) return false;
      *out = static_cast<int>(v);
      return true;
    };
    bool ok = true;
    if (arg == "--sessions") {
      ok = number(&o->sessions) && o->sessions > 0;
    } else if (arg == "--recorders") {
      ok = number(&o->recorders) && o->recorders > 0;
    } else if (arg == "--warmup") {
      ok = number(&o->warmup_s);
    } else if (arg == "--measure") {
      ok = number(&o->measure_s) && o->measure_s > 0;
    } else if (arg == "--alarms") {
      ok = number(&o->alarms);
    } else if (arg == "--sim-cpus") {
      ok = i + 1 < argc && ParseCpuList(argv[++i], &o->sim_cpus);
    } else if (arg == "--json") {
      o->json = true;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "bad argument: %s\n", arg.c_str());
      return false;
    }
  }
  return true;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

int Run(const Options& o) {
  RecorderFleet fleet;
  std::string error;
  // Before any thread of this process exists.
  if (!fleet.Start(o.recorders, o.model, o.sim_cpus, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const MemoryAndThreads before = ReadMemoryAndThreads();

  std::vector<std::unique_ptr<SessionListener>> listeners;
  std::vector<std::unique_ptr<CKivara>> sessions;
  for (int i = 0; i < o.sessions; ++i) {
    listeners.push_back(std::make_unique<SessionListener>());
    sessions.push_back(std::make_unique<CKivara>());
  }
  std::atomic<int> login_failures{0};
  const auto login_start = std::chrono::steady_clock::now();
  {
    std::vector<std::thread> workers;
    for (int t = 0; t < o.login_threads; ++t) {
      workers.emplace_back([&, t] {
        for (int i = t; i < o.sessions; i += o.login_threads) {
          CKivara& k = *sessions[static_cast<std::size_t>(i)];
          SessionListener* l = listeners[static_cast<std::size_t>(i)].get();
          const KivaraNetworkParam p =
              BenchParams(1, fleet.ports()[static_cast<std::size_t>(i) % fleet.ports().size()]);
          if (k.SetParameter(p) != 0 || k.Login() != 0) {
            login_failures.fetch_add(1);
            continue;
          }
          k.SetOnErrorListener(l);
          k.SetOnAlarmStatusListener(l);
          k.SetOnRecCtrlStatusListener(l);
          k.SetOnDeviceStatusListener(l);
        }
      });
    }
    for (std::thread& w : workers) w.join();
  }
  const double login_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - login_start).count();

  std::this_thread::sleep_for(std::chrono::seconds(o.warmup_s));
  const uint64_t requests0 = fleet.RequestCount();
  const int64_t cpu0 = ProcessCpuUs();
  const auto wall0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(o.measure_s));
  const int64_t cpu1 = ProcessCpuUs();
  const uint64_t requests1 = fleet.RequestCount();
  const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  const MemoryAndThreads steady = ReadMemoryAndThreads();

  std::vector<double> delays_ms;
  int missed = 0;
  for (int round = 1; round <= o.alarms; ++round) {
    // Off the poll period, so that changes meet the polls at varying phases.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    // The sessions learn what to wait for before the recorders change, so
    // that no early poll goes unnoticed.
    const AlarmTriple next = fleet.UpcomingAlarm();
    g_source.store(next.source);
    g_message.store(next.message);
    g_indication.store(next.indication);
    g_round.store(round, std::memory_order_release);
    const AlarmChange change = fleet.NextAlarm();
    const int64_t give_up = change.changed_ns + 10'000'000'000;
    int delivered = 0;
    while (MonotonicNs() < give_up) {
      delivered = 0;
      for (const auto& l : listeners) delivered += l->delivered_round.load(std::memory_order_acquire) >= round;
      if (delivered == o.sessions - login_failures.load()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const auto& l : listeners) {
      if (l->delivered_round.load(std::memory_order_acquire) >= round) {
        delays_ms.push_back(static_cast<double>(l->delivered_ns.load() - change.changed_ns) / 1e6);
      }
    }
    missed += o.sessions - login_failures.load() - delivered;
  }
  int errors = 0;
  for (const auto& l : listeners) errors += l->errors.load();

  const double cpu_s = static_cast<double>(cpu1 - cpu0) / 1e6;
  const double cores = cpu_s / wall_s;
  const auto requests = static_cast<double>(requests1 - requests0);
  const double req_per_s = requests / wall_s;
  const double us_per_request = requests > 0 ? cpu_s * 1e6 / requests : 0;
  const double ms_per_session_s = cpu_s * 1e3 / wall_s / o.sessions;
  const double median = Percentile(delays_ms, 0.5), p99 = Percentile(delays_ms, 0.99);
  const double worst = delays_ms.empty() ? 0 : *std::max_element(delays_ms.begin(), delays_ms.end());
  const double rss_mb = static_cast<double>(steady.rss_kib) / 1024.0;
  const double rss_sessions_mb = static_cast<double>(steady.rss_kib - before.rss_kib) / 1024.0;
  if (o.json) {
    std::printf(
        "{\"sessions\":%d,\"recorders\":%d,\"login_failures\":%d,\"login_s\":%.2f,\"threads\":%lld,"
        "\"rss_mb\":%.1f,\"rss_sessions_mb\":%.1f,\"cpu_cores\":%.3f,\"requests_per_s\":%.0f,"
        "\"cpu_us_per_request\":%.1f,\"cpu_ms_per_session_per_s\":%.3f,\"alarm_delay_median_ms\":%.0f,"
        "\"alarm_delay_p99_ms\":%.0f,\"alarm_delay_max_ms\":%.0f,\"alarm_missed\":%d,\"errors\":%d}\n",
        o.sessions, o.recorders, login_failures.load(), login_s, static_cast<long long>(steady.threads), rss_mb,
        rss_sessions_mb, cores, req_per_s, us_per_request, ms_per_session_s, median, p99, worst, missed, errors);
  } else {
    std::printf("sessions %d on %d recorders (login %.1f s, %d failed)\n", o.sessions, o.recorders, login_s,
                login_failures.load());
    std::printf("  threads %lld, RSS %.1f MB (%.1f MB for the sessions)\n", static_cast<long long>(steady.threads),
                rss_mb, rss_sessions_mb);
    std::printf(
        "  steady CPU %.3f cores over %.1f s, %.0f requests/s, %.1f us CPU per request, %.3f ms/s per session\n", cores,
        wall_s, req_per_s, us_per_request, ms_per_session_s);
    std::printf("  alarm change to every session: median %.0f ms, p99 %.0f ms, max %.0f ms, %d missed; %d errors\n",
                median, p99, worst, missed, errors);
  }
  std::fflush(stdout);
  // Sessions end before their listeners.
  sessions.clear();
  return login_failures.load() == 0 && missed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace tarn::bench

int main(int argc, char** argv) {
  tarn::bench::Options options;
  if (!tarn::bench::ParseOptions(argc, argv, &options)) return 2;
  return tarn::bench::Run(options);
}
