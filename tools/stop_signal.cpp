#include "tools/stop_signal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>

namespace tarn::tool {
namespace {

int g_pipe[2] = {-1, -1};
// The byte Wake writes; the handler writes the signal's number.
constexpr unsigned char kWakeByte = 0;

extern "C" void OnStopSignal(int signo) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  // Non-blocking: a full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

bool StopSignal::Install() {
  if (installed_ || g_pipe[0] >= 0) return false;
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return false;
  fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the read in Wait must return to run the handler.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, &old_int_);
  sigaction(SIGTERM, &action, &old_term_);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, &old_mask_);
  installed_ = true;
  return true;
}

void StopSignal::Wake() {
  const unsigned char byte = kWakeByte;
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
}

int StopSignal::Wait(int timeout_ms) {
  // Only this thread takes the signals; one that came while they were
  // blocked is delivered now.
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  unsigned char byte = 0;
  for (;;) {
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait_ms = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd fd{g_pipe[0], POLLIN, 0};
    const int ready = poll(&fd, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    const ssize_t n = ready > 0 ? read(g_pipe[0], &byte, 1) : 0;
    if (ready == 0 || (n == 1 && byte == kWakeByte)) {
      // Blocked again for the threads this one starts next.
      sigset_t stop;
      sigemptyset(&stop);
      sigaddset(&stop, SIGINT);
      sigaddset(&stop, SIGTERM);
      pthread_sigmask(SIG_BLOCK, &stop, nullptr);
      return 0;
    }
    if (n == 1) {
      // A second signal ends the program the usual way, even while the
      // logout that follows the first one hangs.
      sigaction(SIGINT, &old_int_, nullptr);
      sigaction(SIGTERM, &old_term_, nullptr);
      return byte;
    }
    if (n < 0 && errno == EINTR) continue;
    return 0;  // the pipe broke; nothing more to wait for
  }
}

StopSignal::~StopSignal() {
  if (!installed_) return;
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
  close(g_pipe[0]);
  close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

}  // namespace tarn::tool
