/*
 * Sends a list of HTTP targets at a fixed overall rate and reports the time, outcomes and CPU use.
 * The threads agree on one start time, and each works out its own request numbers and due times
 * from its index, so no queue or lock is needed. They share only two atomic counters, read once
 * all have been joined.
 */
#include "paced_clients.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "process_stats.h"
#include "raw_client.h"
#include "recorder_fleet.h"
#include "trivial_client.h"

namespace tarn::bench {

const char* PacedName(PacedKind kind) { return kind == PacedKind::kRawCurl ? "raw libcurl" : "trivial client"; }

PacedResult RunPaced(PacedKind kind, const std::vector<PacedTarget>& targets, double rate, int seconds, int threads) {
  PacedResult result;
  if (targets.empty() || rate <= 0 || threads < 1) return result;
  std::atomic<uint64_t> done{0}, failed{0};
  const int64_t start = MonotonicNs() + 20'000'000;  // every client set up by then
  const int64_t end = start + static_cast<int64_t>(seconds) * 1'000'000'000;
  const double ns_per_request = 1e9 / rate;
  const int64_t cpu0 = ProcessCpuUs();
  std::vector<std::thread> clients;
  for (int t = 0; t < threads; ++t) {
    clients.emplace_back([&, t] {
      std::map<int, std::unique_ptr<RawClient>> raw;
      TrivialClient trivial("admin", "admin");
      std::string body;
      for (uint64_t k = static_cast<uint64_t>(t);; k += static_cast<uint64_t>(threads)) {
        // Due times come from the request number, not from the previous send, so delays do not add
        // up. With rate 100 and 4 threads, thread 1 sends requests 1, 5 and 9, due 10, 50 and 90
        // ms after the start.
        const int64_t due = start + static_cast<int64_t>(static_cast<double>(k) * ns_per_request);
        if (due >= end) break;
        const int64_t now = MonotonicNs();
        if (due > now) std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
        const PacedTarget& target = targets[k % targets.size()];
        bool ok = false;
        if (kind == PacedKind::kRawCurl) {
          // One client per port in each thread, since a libcurl handle must not be used by two
          // threads at once.
          auto& client = raw[target.port];
          if (!client) client = std::make_unique<RawClient>("127.0.0.1", target.port, "admin", "admin");
          ok = client->Get(target.target, &body);
        } else {
          ok = trivial.Get(target.port, target.target, &body);
        }
        (ok ? done : failed).fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  for (auto& c : clients) c.join();
  const int64_t cpu1 = ProcessCpuUs();
  // The last request is due before the end, so the threads may finish early; the full time still
  // counts then.
  result.seconds = static_cast<double>(std::max<int64_t>(MonotonicNs(), end) - start) / 1e9;
  result.requests = done.load();
  result.failures = failed.load();
  result.cpu_s = static_cast<double>(cpu1 - cpu0) / 1e6;
  return result;
}

}  // namespace tarn::bench
