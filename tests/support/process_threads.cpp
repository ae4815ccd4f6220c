/*
 * Reads /proc/self/status line by line up to the "Threads:" entry; without such a line the result
 * stays -1.
 */
#include "support/process_threads.h"

#include <cstdio>

namespace tarn::testing {

long ThreadsOfThisProcess() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long threads = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "Threads: %ld", &threads) == 1) break;
  }
  std::fclose(f);
  return threads;
}

}  // namespace tarn::testing
