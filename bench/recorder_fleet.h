// Simulated recorders in a child process of their own, so that the CPU time,
// memory and thread figures of the process under measurement are the
// library's alone. The child is forked before the caller starts any thread
// and is driven through two pipes.
#ifndef TARN_BENCH_RECORDER_FLEET_H_
#define TARN_BENCH_RECORDER_FLEET_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::bench {

// An alarm state of the recorders as the library reports it after
// normalisation.
struct AlarmTriple {
  long source = 0;
  long message = 0;
  long indication = 0;
  bool operator==(const AlarmTriple&) const = default;
};

struct AlarmChange {
  AlarmTriple triple;
  int64_t changed_ns = 0;  // CLOCK_MONOTONIC just before the first recorder changed
};

class RecorderFleet {
 public:
  RecorderFleet() = default;
  ~RecorderFleet();
  RecorderFleet(const RecorderFleet&) = delete;
  RecorderFleet& operator=(const RecorderFleet&) = delete;

  // Forks the child, which serves `recorders` Cobalt recorders of the given
  // model on 127.0.0.1 with user and password "admin", running on the given
  // CPUs (empty: wherever the parent may run). Call before any thread exists.
  bool Start(int recorders, const std::string& model, const std::vector<int>& cpus, std::string* error);
  const std::vector<int>& ports() const { return ports_; }

  // The state that the next NextAlarm sets.
  AlarmTriple UpcomingAlarm() const;
  // Moves every recorder to the next alarm state of a fixed cycle (raised
  // with a changing source, then cleared).
  AlarmChange NextAlarm();
  // Requests the recorders have received so far, all together.
  uint64_t RequestCount();

 private:
  bool Ask(char command, int64_t* answer);

  pid_t child_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::vector<int> ports_;
  int64_t alarm_step_ = 0;
};

// CLOCK_MONOTONIC in nanoseconds; the same clock in every process.
int64_t MonotonicNs();

// Parses a CPU list such as "0,1" or "2-7"; false for anything else.
bool ParseCpuList(const std::string& text, std::vector<int>* cpus);

}  // namespace tarn::bench

#endif  // TARN_BENCH_RECORDER_FLEET_H_
