/*
 * Asks getrusage for the CPU time and scans the text of /proc/self/status for memory and threads.
 */
#include "process_stats.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace tarn::bench {

int64_t ProcessCpuUs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto us = [](const timeval& t) { return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_usec; };
  return us(usage.ru_utime) + us(usage.ru_stime);
}

MemoryAndThreads ReadMemoryAndThreads() {
  // The figures stay 0 when the file cannot be opened or a line is absent.
  MemoryAndThreads out;
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return out;
  char line[256];
  while (std::fgets(line, sizeof(line), f) != nullptr) {
    // sscanf returns 1 only when the label and a number both match, so other lines change nothing.
    long long value = 0;
    if (std::sscanf(line, "VmRSS: %lld", &value) == 1) out.rss_kib = value;
    if (std::sscanf(line, "VmHWM: %lld", &value) == 1) out.peak_rss_kib = value;
    if (std::sscanf(line, "Threads: %lld", &value) == 1) out.threads = value;
  }
  std::fclose(f);
  return out;
}

}  // namespace tarn::bench
