// Plain clients that make the sessions' requests at the sessions' rate, for
// the cost per request of the library beside what raw libcurl and a trivial
// client pay for the same exchanges in the same process and run.
#ifndef TARN_BENCH_PACED_CLIENTS_H_
#define TARN_BENCH_PACED_CLIENTS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::bench {

struct PacedTarget {
  int port = 0;
  std::string target;  // path and query
};

enum class PacedKind { kRawCurl, kTrivial };

struct PacedResult {
  double seconds = 0;
  uint64_t requests = 0;  // answered with 200
  uint64_t failures = 0;
  double cpu_s = 0;  // the process's CPU time over the run
};

// threads clients send the targets in turn, request k at k / rate seconds
// after the start, for the given time (a client that falls behind sends at
// once). Credentials "admin"/"admin" as Basic.
PacedResult RunPaced(PacedKind kind, const std::vector<PacedTarget>& targets, double rate, int seconds, int threads);

const char* PacedName(PacedKind kind);

}  // namespace tarn::bench

#endif  // TARN_BENCH_PACED_CLIENTS_H_
