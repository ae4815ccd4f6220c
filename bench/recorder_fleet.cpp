/*
 * Runs simulated recorders in a forked child and steers them over two pipes, one for each
 * direction. At startup the child sends the number of recorders and then their ports. After that
 * each one-byte command is answered with one 64-bit value, except the quit command, which ends the
 * child. Parent and child each keep an alarm step and compute the same state from it, so the state
 * itself is never sent.
 */
#include "recorder_fleet.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "sim/sim_device.h"

namespace tarn::bench {
namespace {

// A pipe may deliver fewer bytes than asked for, hence the loop. False means end of file or an
// error, and part of the data may have been stored by then.
bool ReadAll(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The alarm state number k of the cycle, as the recorders are told it and as
// the library reports it.
AlarmTriple CycleState(int64_t k) {
  // Odd steps clear the alarm and even ones raise it with source 1, 2 or 3. Steps 0 to 5 give
  // sources 1, 0, 2, 0, 3, 0, and step 6 starts again at 1.
  if (k % 2 == 1) return AlarmTriple{0, 0, 0};
  return AlarmTriple{1 + (k / 2) % 3, 2, 1};
}

// The child's life: serve, answer commands, end when the parent says so or
// goes away.
[[noreturn]] void ServeInChild(int recorders, const std::string& model, const std::vector<int>& cpus, int in, int out) {
  // Done before the devices exist, because new threads inherit the CPU mask of the thread that
  // creates them.
  if (!cpus.empty()) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof(set), &set);
  }
  std::vector<std::unique_ptr<sim::SimDevice>> devices;
  try {
    sim::DeviceConfig config;
    config.family = sim::Family::kCobalt;
    config.model_text = model;
    for (int i = 0; i < recorders; ++i) {
      devices.push_back(std::make_unique<sim::SimDevice>(config));
      devices.back()->SetRequestLogLimit(1);
    }
  } catch (const std::exception&) {
    // A count of 0 never equals the number asked for, so Start in the parent reports the failure.
    const int32_t none = 0;
    WriteAll(out, &none, sizeof(none));
    _exit(1);
  }
  const auto count = static_cast<int32_t>(devices.size());
  WriteAll(out, &count, sizeof(count));
  for (const auto& d : devices) {
    const int32_t port = d->port();
    WriteAll(out, &port, sizeof(port));
  }
  int64_t alarm_step = 0;
  char command = 0;
  // The read also fails once the parent's end of the pipe is closed, so the child does not outlive
  // a parent that died.
  while (ReadAll(in, &command, 1) && command != 'q') {
    int64_t answer = 0;
    if (command == 'a') {
      const AlarmTriple t = CycleState(alarm_step);
      answer = MonotonicNs();
      for (const auto& d : devices) {
        if (t.indication == 0) {
          d->model().ClearAlarm();
        } else {
          d->model().RaiseAlarm(static_cast<int>(t.source), static_cast<int>(t.message));
        }
      }
      ++alarm_step;
    } else if (command == 'c') {
      // The answer starts at 0 and gathers the sum over all devices.
      for (const auto& d : devices) answer += static_cast<int64_t>(d->RequestCount());
    }
    if (!WriteAll(out, &answer, sizeof(answer))) break;
  }
  devices.clear();
  // _exit skips the exit handlers and the stdio buffers copied from the parent at the fork, which
  // exit would run and flush a second time.
  _exit(0);
}

}  // namespace

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool ParseCpuList(const std::string& text, std::vector<int>* cpus) {
  cpus->clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(',', pos);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(pos, end - pos);
    char* rest = nullptr;
    const long first = std::strtol(item.c_str(), &rest, 10);
    long last = first;
    // strtol leaves rest at the start when it finds no digits, so an empty item is refused.
    if (rest == item.c_str()) return false;
    if (*rest == '-') {
      const char* from = rest + 1;
      last = std::strtol(from, &rest, 10);
      if (rest == from) return false;
    }
    // The upper bound keeps every CPU number inside the cpu_set_t that the child fills. "0,2-4"
    // yields 0, 2, 3 and 4.
    if (*rest != '\0' || first < 0 || last < first || last >= CPU_SETSIZE) return false;
    for (long c = first; c <= last; ++c) cpus->push_back(static_cast<int>(c));
    pos = end + 1;
  }
  return !cpus->empty();
}

bool RecorderFleet::Start(int recorders, const std::string& model, const std::vector<int>& cpus, std::string* error) {
  int down[2];
  int up[2];
  if (pipe(down) != 0 || pipe(up) != 0) {
    *error = "pipe failed";
    return false;
  }
  child_ = fork();
  if (child_ < 0) {
    *error = "fork failed";
    return false;
  }
  if (child_ == 0) {
    // Each side closes the ends it does not use. A write end left open here would keep the child
    // from ever seeing end of file on its own command pipe.
    close(down[1]);
    close(up[0]);
    ServeInChild(recorders, model, cpus, down[0], up[1]);
  }
  close(down[0]);
  close(up[1]);
  to_child_ = down[1];
  from_child_ = up[0];
  int32_t count = 0;
  if (!ReadAll(from_child_, &count, sizeof(count)) || count != recorders) {
    *error = "the simulated recorders did not start";
    return false;
  }
  for (int i = 0; i < count; ++i) {
    int32_t port = 0;
    if (!ReadAll(from_child_, &port, sizeof(port))) {
      *error = "no port from the simulated recorders";
      return false;
    }
    ports_.push_back(port);
  }
  return true;
}

RecorderFleet::~RecorderFleet() {
  if (child_ <= 0) return;
  const char quit = 'q';
  // The child must be told to quit before waitpid, which blocks until it has exited and then reaps
  // it.
  WriteAll(to_child_, &quit, 1);
  close(to_child_);
  close(from_child_);
  int status = 0;
  waitpid(child_, &status, 0);
}

// Strictly one answer per command: an answer left unread would be taken for that of the next
// command.
bool RecorderFleet::Ask(char command, int64_t* answer) {
  return WriteAll(to_child_, &command, 1) && ReadAll(from_child_, answer, sizeof(*answer));
}

AlarmTriple RecorderFleet::UpcomingAlarm() const { return CycleState(alarm_step_); }

AlarmChange RecorderFleet::NextAlarm() {
  AlarmChange change;
  // This step and the child's both start at 0 and advance once per 'a' command, so the triple
  // computed here is the one the child sets.
  change.triple = CycleState(alarm_step_++);
  Ask('a', &change.changed_ns);
  return change;
}

uint64_t RecorderFleet::RequestCount() {
  int64_t n = 0;
  Ask('c', &n);
  return static_cast<uint64_t>(n);
}

}  // namespace tarn::bench
