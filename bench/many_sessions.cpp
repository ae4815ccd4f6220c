// The many-sessions harness: N Cobalt sessions in this process, each logged
// in with the alarm, recording and device-status listeners set, against
// simulated recorders that run in a child process. It measures the steady
// polling load (CPU per session and per request, the share of the polls
// done), resident memory and threads, how long an alarm change takes to
// reach every session, and how long the login and the teardown of all
// sessions take. With --compare, raw libcurl and a trivial client then make
// the same requests at the same rate in this process, for their CPU per
// request beside the library's.
//
//   tarnlib-many-sessions [--sessions N] [--recorders R] [--warmup S]
//                         [--measure S] [--alarms K] [--sim-cpus LIST]
//                         [--login-threads T] [--loops L] [--compare]
//                         [--compare-threads T] [--check-threads] [--json]
//
// Pin the process itself with taskset; --sim-cpus keeps the simulated
// recorders off those CPUs. --check-threads logs a tenth of the sessions in
// first and fails when the threads grow by more than a few per processor
// once all are in. Exit status 1 when a session failed to log in, an alarm
// change did not reach every session or the thread check failed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "allocation_count.h"
#include "bench_params.h"
#include "kivara/kivara.h"
#include "paced_clients.h"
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
  int loops = 0;  // 0: the library's default
  std::vector<int> sim_cpus;
  std::string model = "CBT-6407";
  bool compare = false;
  int compare_threads = 32;
  bool check_threads = false;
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
    } else if (arg == "--login-threads") {
      ok = number(&o->login_threads) && o->login_threads > 0;
    } else if (arg == "--loops") {
      ok = number(&o->loops);
    } else if (arg == "--compare") {
      o->compare = true;
    } else if (arg == "--compare-threads") {
      ok = number(&o->compare_threads) && o->compare_threads > 0;
    } else if (arg == "--check-threads") {
      o->check_threads = true;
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

// The four pages a session's poll asks for, with the session's UID, as the
// library formats them.
void AddPollTargets(int port, const std::string& uid, long model_class, std::vector<PacedTarget>* out) {
  const long temp = static_cast<long>(std::time(nullptr));
  const bool detail = model_class == 2 || model_class == 5 || model_class == 6;
  char text[256];
  std::snprintf(text, sizeof text, "/cgi-bin/status.cgi?UID=%s&HTML=as_status.html&TEMP=%ld", uid.c_str(), temp);
  out->push_back({port, text});
  std::snprintf(text, sizeof text, "/cgi-bin/status.cgi?UID=%s&HTML=sdk_status.html&TEMP=%ld", uid.c_str(), temp);
  out->push_back({port, text});
  std::snprintf(text, sizeof text, "/cgi-bin/hdrinfo.cgi?TEMP=%ld", temp);
  out->push_back({port, text});
  std::snprintf(text, sizeof text, "/cgi-bin/netinfo.cgi?UID=%s&HTML=%s&TEMP=%ld", uid.c_str(),
                detail ? "nwinfodetail.html" : "netinfo.html", temp);
  out->push_back({port, text});
}

// Requests of one poll: the two status pages and the connected-camera query.
constexpr double kRequestsPerPoll = 4;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Run(const Options& o) {
  RecorderFleet fleet;
  std::string error;
  // Before any thread of this process exists.
  if (!fleet.Start(o.recorders, o.model, o.sim_cpus, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (o.loops > 0 && CKivara::SetEventLoopCount(o.loops) != 0) {
    std::fprintf(stderr, "bad loop count %d\n", o.loops);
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
  auto port_of = [&](int i) { return fleet.ports()[static_cast<std::size_t>(i) % fleet.ports().size()]; };
  // Logs sessions [from, to) in on the login threads.
  auto log_in = [&](int from, int to) {
    std::vector<std::thread> workers;
    for (int t = 0; t < o.login_threads; ++t) {
      workers.emplace_back([&, t] {
        for (int i = from + t; i < to; i += o.login_threads) {
          CKivara& k = *sessions[static_cast<std::size_t>(i)];
          SessionListener* l = listeners[static_cast<std::size_t>(i)].get();
          if (k.SetParameter(BenchParams(1, port_of(i))) != 0 || k.Login() != 0) {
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
  };
  // The thread check: a tenth of the sessions first, the threads counted
  // once they poll; then the others.
  int64_t threads_first = 0;
  const int first = o.check_threads ? std::max(1, o.sessions / 10) : 0;
  double login_s = 0;
  if (first > 0) {
    const auto t0 = std::chrono::steady_clock::now();
    log_in(0, first);
    login_s += Seconds(t0);
    std::this_thread::sleep_for(std::chrono::seconds(std::max(o.warmup_s, 1)));
    threads_first = ReadMemoryAndThreads().threads;
  }
  const auto t0 = std::chrono::steady_clock::now();
  log_in(first, o.sessions);
  login_s += Seconds(t0);
  const int logged_in = o.sessions - login_failures.load();

  std::this_thread::sleep_for(std::chrono::seconds(o.warmup_s));
  const uint64_t requests0 = fleet.RequestCount();
  const int64_t allocations0 = AllocationCount();
  const int64_t cpu0 = ProcessCpuUs();
  const auto wall0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(o.measure_s));
  const int64_t cpu1 = ProcessCpuUs();
  const int64_t allocations1 = AllocationCount();
  const uint64_t requests1 = fleet.RequestCount();
  const double wall_s = Seconds(wall0);
  const MemoryAndThreads steady = ReadMemoryAndThreads();

  std::vector<double> delays_ms;
  int missed = 0;
  int64_t threads_most = steady.threads;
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
      threads_most = std::max(threads_most, ReadMemoryAndThreads().threads);
      if (delivered == logged_in) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const auto& l : listeners) {
      if (l->delivered_round.load(std::memory_order_acquire) >= round) {
        delays_ms.push_back(static_cast<double>(l->delivered_ns.load() - change.changed_ns) / 1e6);
      }
    }
    missed += logged_in - delivered;
  }
  int errors = 0;
  for (const auto& l : listeners) errors += l->errors.load();

  // What the comparison sends: each session's poll, with its UID, which the
  // recorders keep valid while it is used (a destroyed session sends no
  // logout).
  std::vector<PacedTarget> targets;
  if (o.compare) {
    // Every recorder is of the same model.
    KivaraDeviceInfo info{};
    long model_class = 0;
    for (auto& k : sessions) {
      if (k->GetDeviceInfo(&info) == 0) {
        model_class = info.ModelClass;
        break;
      }
    }
    for (int i = 0; i < o.sessions; ++i) {
      char uid[32] = {};
      if (sessions[static_cast<std::size_t>(i)]->GetUID(uid, sizeof uid) != 0 || std::strcmp(uid, "-1") == 0) continue;
      AddPollTargets(port_of(i), uid, model_class, &targets);
    }
  }

  // Sessions end before their listeners, one after another as an
  // application would end them.
  const auto teardown0 = std::chrono::steady_clock::now();
  sessions.clear();
  const double teardown_s = Seconds(teardown0);
  const MemoryAndThreads after = ReadMemoryAndThreads();

  const double cpu_s = static_cast<double>(cpu1 - cpu0) / 1e6;
  const double cores = cpu_s / wall_s;
  const auto requests = static_cast<double>(requests1 - requests0);
  const double req_per_s = requests / wall_s;
  const double us_per_request = requests > 0 ? cpu_s * 1e6 / requests : 0;
  // Every allocation of the process in the window, the harness's own
  // included (it only sleeps then); -1 when not counted.
  const double allocations_per_request =
      allocations0 < 0 || requests <= 0 ? -1 : static_cast<double>(allocations1 - allocations0) / requests;
  const double ms_per_session_s = cpu_s * 1e3 / wall_s / o.sessions;
  const double polls_share = logged_in > 0 ? req_per_s / (kRequestsPerPoll * logged_in) : 0;
  const double median = Percentile(delays_ms, 0.5), p99 = Percentile(delays_ms, 0.99);
  const double worst = delays_ms.empty() ? 0 : *std::max_element(delays_ms.begin(), delays_ms.end());
  const double rss_mb = static_cast<double>(steady.rss_kib) / 1024.0;
  const double rss_sessions_mb = static_cast<double>(steady.rss_kib - before.rss_kib) / 1024.0;

  // The same requests at the same rate without the library.
  struct Compared {
    PacedKind kind;
    PacedResult result;
    double allocations_per_request;  // -1: not counted
  };
  std::vector<Compared> compared;
  if (o.compare && !targets.empty()) {
    for (PacedKind kind : {PacedKind::kRawCurl, PacedKind::kTrivial}) {
      const int64_t before_run = AllocationCount();
      const PacedResult r = RunPaced(kind, targets, req_per_s, o.measure_s, o.compare_threads);
      const double per_request = before_run < 0 || r.requests == 0
                                     ? -1
                                     : static_cast<double>(AllocationCount() - before_run) / static_cast<double>(r.requests);
      compared.push_back({kind, r, per_request});
    }
  }

  // Threads may grow with the processors (the pool lends a thread to work
  // held up on a loaded machine), never with the sessions.
  const int64_t thread_slack = 8 + 2 * static_cast<int64_t>(std::thread::hardware_concurrency());
  const bool threads_ok = !o.check_threads || threads_most <= threads_first + thread_slack;

  if (o.json) {
    std::printf(
        "{\"sessions\":%d,\"recorders\":%d,\"login_failures\":%d,\"login_s\":%.2f,\"teardown_s\":%.2f,"
        "\"threads\":%lld,\"threads_most\":%lld,\"threads_after\":%lld,"
        "\"rss_mb\":%.1f,\"rss_sessions_mb\":%.1f,\"cpu_cores\":%.3f,\"requests_per_s\":%.0f,"
        "\"polls_share\":%.3f,\"cpu_us_per_request\":%.1f,\"allocations_per_request\":%.1f,"
        "\"cpu_ms_per_session_per_s\":%.3f,"
        "\"alarm_delay_median_ms\":%.0f,\"alarm_delay_p99_ms\":%.0f,\"alarm_delay_max_ms\":%.0f,"
        "\"alarm_missed\":%d,\"errors\":%d",
        o.sessions, o.recorders, login_failures.load(), login_s, teardown_s, static_cast<long long>(steady.threads),
        static_cast<long long>(threads_most), static_cast<long long>(after.threads), rss_mb, rss_sessions_mb, cores,
        req_per_s, polls_share, us_per_request, allocations_per_request, ms_per_session_s, median, p99, worst, missed, errors);
    for (const Compared& c : compared) {
      const PacedResult& r = c.result;
      std::printf(
          ",\"%s\":{\"requests_per_s\":%.0f,\"failures\":%llu,\"cpu_cores\":%.3f,\"cpu_us_per_request\":%.1f,"
          "\"allocations_per_request\":%.1f}",
          c.kind == PacedKind::kRawCurl ? "raw_curl" : "trivial", static_cast<double>(r.requests) / r.seconds,
          static_cast<unsigned long long>(r.failures), r.cpu_s / r.seconds,
          r.requests > 0 ? r.cpu_s * 1e6 / static_cast<double>(r.requests) : 0.0, c.allocations_per_request);
    }
    std::printf("}\n");
  } else {
    std::printf("sessions %d on %d recorders (login of all %.1f s, %d failed; teardown %.2f s)\n", o.sessions,
                o.recorders, login_s, login_failures.load(), teardown_s);
    std::printf("  threads %lld (at most %lld; %lld after the teardown), RSS %.1f MB (%.1f MB for the sessions)\n",
                static_cast<long long>(steady.threads), static_cast<long long>(threads_most),
                static_cast<long long>(after.threads), rss_mb, rss_sessions_mb);
    std::printf(
        "  steady CPU %.3f cores over %.1f s, %.0f requests/s (%.1f %% of the polls), %.1f us CPU per request, "
        "%.3f ms/s per session\n",
        cores, wall_s, req_per_s, polls_share * 100, us_per_request, ms_per_session_s);
    std::printf("  alarm change to every session: median %.0f ms, p99 %.0f ms, max %.0f ms, %d missed; %d errors\n",
                median, p99, worst, missed, errors);
    if (allocations_per_request >= 0) {
      std::printf("  %.1f heap allocations per request (every library of the process)\n", allocations_per_request);
    }
    for (const Compared& c : compared) {
      const PacedResult& r = c.result;
      std::printf("  %s, same requests: %.0f requests/s (%llu failed), CPU %.3f cores, %.1f us per request",
                  PacedName(c.kind), static_cast<double>(r.requests) / r.seconds,
                  static_cast<unsigned long long>(r.failures), r.cpu_s / r.seconds,
                  r.requests > 0 ? r.cpu_s * 1e6 / static_cast<double>(r.requests) : 0.0);
      if (c.allocations_per_request >= 0) std::printf(", %.1f allocations per request", c.allocations_per_request);
      std::printf("\n");
    }
    if (o.check_threads) {
      std::printf("  thread check: %lld with a tenth of the sessions, at most %lld with all (allowed %lld): %s\n",
                  static_cast<long long>(threads_first), static_cast<long long>(threads_most),
                  static_cast<long long>(threads_first + thread_slack), threads_ok ? "ok" : "FAILED");
    }
  }
  std::fflush(stdout);
  return login_failures.load() == 0 && missed == 0 && threads_ok ? 0 : 1;
}

}  // namespace
}  // namespace tarn::bench

int main(int argc, char** argv) {
  tarn::bench::Options options;
  if (!tarn::bench::ParseOptions(argc, argv, &options)) return 2;
  return tarn::bench::Run(options);
}
