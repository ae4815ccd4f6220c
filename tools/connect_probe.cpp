/*
 * Resolves a host name and tries its addresses one after another with non-blocking connects,
 * turning the system error of an attempt into a ConnectOutcome. ProbeConnection sets one deadline
 * that its TryAddress calls share, so several slow addresses cannot add up to several timeouts.
 * The first address that connects ends the search, and its socket is closed before the outcome is
 * returned.
 */
#include "tools/connect_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tarn::tool {
namespace {

ConnectOutcome OutcomeOf(int error) {
  switch (error) {
    case 0:
      return ConnectOutcome::kConnected;
    case ECONNREFUSED:
      return ConnectOutcome::kRefused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
      return ConnectOutcome::kUnreachable;
    case ETIMEDOUT:
      return ConnectOutcome::kTimedOut;
    default:
      return ConnectOutcome::kOther;
  }
}

// One non-blocking connect, waited for until deadline.
ConnectOutcome TryAddress(const addrinfo& address, std::chrono::steady_clock::time_point deadline) {
  const int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
  if (fd < 0) return ConnectOutcome::kOther;
  int error = 0;
  if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      // Rounds up, so 0.4 ms left waits 1 ms instead of becoming a poll of 0 that gives up early.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd wait{fd, POLLOUT, 0};
      int ready;
      do {
        // A passed deadline becomes 0, because poll takes a negative timeout as waiting forever.
        ready = poll(&wait, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
      } while (ready < 0 && errno == EINTR);
      // Writable only means the attempt has ended. SO_ERROR says how, and replaces EINPROGRESS in
      // error with 0 on success.
      socklen_t size = sizeof error;
      if (ready <= 0) {
        error = ETIMEDOUT;
      } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
      }
    }
  }
  close(fd);
  return OutcomeOf(error);
}

}  // namespace

ConnectOutcome ProbeConnection(const std::string& host, long port, int timeout_ms) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int resolved = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (resolved != 0) {
    return resolved == EAI_NONAME || resolved == EAI_NODATA ? ConnectOutcome::kNotFound : ConnectOutcome::kOther;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The first address that answers decides; else the first address's outcome.
  ConnectOutcome first = ConnectOutcome::kOther;
  bool have_first = false;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const ConnectOutcome outcome = TryAddress(*a, deadline);
    if (outcome == ConnectOutcome::kConnected) {
      first = outcome;
      break;
    }
    // Keeps the first failure: refused, then unreachable, gives kRefused.
    if (!have_first) {
      first = outcome;
      have_first = true;
    }
  }
  freeaddrinfo(found);
  return first;
}

}  // namespace tarn::tool
