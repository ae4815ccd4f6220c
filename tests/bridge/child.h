// A program the broker tests run beside themselves (mosquitto, kivara-bridge),
// with its standard output and error in a file. It is killed when the
// object goes away, and also when the test process dies before that: the
// kernel sends it SIGKILL when its parent thread ends, so that a crashed or
// timed-out test leaves no broker or bridge running.
#ifndef TARN_TESTS_BRIDGE_CHILD_H_
#define TARN_TESTS_BRIDGE_CHILD_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarn::bridge_test {

class Child {
 public:
  Child() = default;
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts argv[0] (a path) with argv and the extra environment entries
  // ("NAME=value"), output appended to log_path.
  bool Start(const std::vector<std::string>& argv, const std::string& log_path,
             const std::vector<std::string>& extra_env = {});
  bool running();
  void Signal(int signo);
  // Waits up to timeout_ms for the end; the exit status, or -1 when it was
  // killed by a signal, or -2 when it did not end in time.
  int Wait(int timeout_ms);
  // SIGKILL and reap.
  void Kill();
  pid_t pid() const { return pid_; }
  // What it has written so far.
  std::string Log() const;

 private:
  pid_t pid_ = -1;
  std::string log_path_;
  int exit_status_ = -2;
};

// A TCP port on 127.0.0.1 that was free a moment ago, outside the range
// the kernel hands out for port 0.
int FreePort();

}  // namespace tarn::bridge_test

#endif  // TARN_TESTS_BRIDGE_CHILD_H_
