// What the process under measurement uses: CPU time, resident memory and
// threads, read from the kernel.
#ifndef TARN_BENCH_PROCESS_STATS_H_
#define TARN_BENCH_PROCESS_STATS_H_

#include <cstdint>

namespace tarn::bench {

// User and system CPU time of every thread of this process, in microseconds.
int64_t ProcessCpuUs();

struct MemoryAndThreads {
  int64_t rss_kib = 0;       // VmRSS
  int64_t peak_rss_kib = 0;  // VmHWM
  int64_t threads = 0;
};
MemoryAndThreads ReadMemoryAndThreads();

}  // namespace tarn::bench

#endif  // TARN_BENCH_PROCESS_STATS_H_
