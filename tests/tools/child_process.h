// Running the kivara program from a test: its exit status and what it wrote.
#ifndef TARN_TESTS_TOOLS_CHILD_PROCESS_H_
#define TARN_TESTS_TOOLS_CHILD_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarn::testing {

struct ChildResult {
  int exit_status = -1;  // -1 when it did not exit normally
  bool timed_out = false;
  std::string out;
  std::string err;
};

// A child process with its standard output and error read into memory.
class ChildProcess {
 public:
  // Starts program with args (argv[0] is the program) and extra environment
  // entries ("NAME=value") on top of this process's environment.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& extra_env = {});
  ~ChildProcess();  // kills the child if it still runs, and reaps it
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Reads output until the standard output holds text, for at most
  // timeout_ms. True when it does.
  bool WaitForOutput(const std::string& text, int timeout_ms);
  void Signal(int signo);
  // Reads everything until the child ends (at most timeout_ms; then it is
  // killed and timed_out is set) and gives the result.
  ChildResult Finish(int timeout_ms);
  const std::string& out() const { return result_.out; }

 private:
  // Reads what is available within timeout_ms; false when both pipes closed.
  bool Pump(int timeout_ms);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  ChildResult result_;
};

// Runs to the end: ChildProcess(...).Finish(timeout_ms).
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args, int timeout_ms,
                     const std::vector<std::string>& extra_env = {});

}  // namespace tarn::testing

#endif  // TARN_TESTS_TOOLS_CHILD_PROCESS_H_
