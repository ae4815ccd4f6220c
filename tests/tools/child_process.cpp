/*
 * Spawns a program with its standard output and error on two pipes and collects both in memory
 * until they close or a deadline passes. The constructor starts the child, and Pump moves waiting
 * bytes from the pipes into result_. WaitForOutput and Finish both loop over Pump, so text read
 * while waiting is still in the final result. Finish reaps the child and clears pid_; the
 * destructor does the killing and reaping when Finish was not called.
 */
#include "tools/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace tarn::testing {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& extra_env) {
  int out_pipe[2];
  int err_pipe[2];
  // O_CLOEXEC keeps the original pipe ends out of the child. The copies made by dup2 on 1 and 2 do
  // not carry the flag, so they stay open there.
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return;
  }
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  for (const std::string& extra : extra_env) env_strings.push_back(extra);
  std::vector<char*> argv;
  std::vector<std::string> arg_strings = args;
  // argv and envp hold pointers into arg_strings and env_strings, so neither vector may change
  // from here until posix_spawn returns.
  for (std::string& a : arg_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or the read ends would never report end of file and
  // Finish would run to its deadline. After a failed spawn this gives an immediate end of file,
  // and exit_status stays -1.
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

bool ChildProcess::Pump(int timeout_ms) {
  pollfd fds[2];
  int count = 0;
  for (int fd : {out_fd_, err_fd_}) {
    if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
  }
  if (count == 0) return false;
  // A time-out or an interrupted poll also gives true, since the pipes are still open; the callers
  // check their own deadline.
  if (poll(fds, count, timeout_ms) <= 0) return true;
  for (int i = 0; i < count; ++i) {
    // POLLHUP counts as readable because only a read that returns 0 shows that the pipe is drained
    // and can be closed.
    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[4096];
    const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
    const bool is_out = fds[i].fd == out_fd_;
    if (n > 0) {
      (is_out ? result_.out : result_.err).append(buffer, static_cast<std::size_t>(n));
    } else {
      close(fds[i].fd);
      (is_out ? out_fd_ : err_fd_) = -1;
    }
  }
  return true;
}

bool ChildProcess::WaitForOutput(const std::string& text, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (result_.out.find(text) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Pump(static_cast<int>(left.count()))) return result_.out.find(text) != std::string::npos;
  }
  return true;
}

void ChildProcess::Signal(int signo) {
  if (pid_ > 0) kill(pid_, signo);
}

ChildResult ChildProcess::Finish(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result_.timed_out = true;
      break;
    }
    if (!Pump(static_cast<int>(left.count()))) break;
  }
  if (pid_ > 0) {
    // On a time-out the child must be killed first, or waitpid would block until it ended by
    // itself.
    if (result_.timed_out) kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the process ID may be reused, so Signal and the destructor must no longer act
    // on it.
    pid_ = -1;
    result_.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result_;
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args, int timeout_ms,
                     const std::vector<std::string>& extra_env) {
  ChildProcess child(program, args, extra_env);
  return child.Finish(timeout_ms);
}

}  // namespace tarn::testing
