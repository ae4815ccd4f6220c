#include "sim/listen_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarn::sim {
namespace {

// Many clients that connect at once (a device polled by hundreds of
// sessions) would overflow a short queue, and the kernel would drop their
// connection requests, which they send again only a second later.
constexpr int kListenBacklog = 1024;

std::string Where(const std::string& address, int port) {
  const bool v6 = address.find(':') != std::string::npos;
  return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

std::string BindError(int error, const std::string& address, int port) {
  switch (error) {
    case EADDRINUSE:
      return Where(address, port) + " is already in use";
    case EADDRNOTAVAIL:
      return address + " is not an address of this machine";
    case EACCES:
      return "no permission to listen on " + Where(address, port);
    default:
      return "cannot listen on " + Where(address, port) + ": " + std::strerror(error);
  }
}

void SetReuseAddress(int fd, int on) { setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on); }

// A socket of the address's family bound to port, not yet listening; -1 with
// errno set on failure. SO_REUSEADDR only lets it bind beside connections of
// an earlier server that are still closing; it shares no listening port.
int BoundSocket(const addrinfo& where, int port) {
  sockaddr_storage addr{};
  std::memcpy(&addr, where.ai_addr, where.ai_addrlen);
  if (addr.ss_family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(&addr)->sin_port = htons(static_cast<uint16_t>(port));
  } else {
    reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port = htons(static_cast<uint16_t>(port));
  }
  const int fd = socket(where.ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  SetReuseAddress(fd, 1);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), where.ai_addrlen) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int BoundPort(int fd) {
  sockaddr_storage addr{};
  socklen_t length = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) return 0;
  return addr.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port)
                                   : ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
}

}  // namespace

ListenSocket::~ListenSocket() { Close(); }

bool ListenSocket::Open(const std::string& address, int port, std::string* error) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), "0", &hints, &found) != 0 || found == nullptr) {
    *error = "cannot resolve " + address;
    return false;
  }
  int last_error = EADDRNOTAVAIL;
  for (const addrinfo* where = found; where != nullptr && fd_ < 0; where = where->ai_next) {
    if (port != 0) {
      fd_ = BoundSocket(*where, port);
    } else {
      // A port the kernel picks is given back when the socket stops
      // listening; one bound by number stays bound. So the free port is
      // found with a probe and bound by number while the probe still holds
      // it.
      const int probe = BoundSocket(*where, 0);
      if (probe >= 0) {
        fd_ = BoundSocket(*where, BoundPort(probe));
        close(probe);
      }
    }
    if (fd_ < 0) last_error = errno;
  }
  freeaddrinfo(found);
  if (fd_ < 0) {
    *error = BindError(last_error, address, port);
    return false;
  }
  port_ = BoundPort(fd_);
  if (!Listen()) {
    *error = BindError(errno, address, port_);
    Close();
    return false;
  }
  return true;
}

void ListenSocket::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  port_ = 0;
  listening_ = false;
}

int ListenSocket::Share() const { return fd_ >= 0 ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1; }

void ListenSocket::StopListening() {
  if (fd_ < 0 || !listening_) return;
  // On Linux a shut-down listening socket leaves the listening state but
  // keeps a port that was bound by number. Without SO_REUSEADDR meanwhile,
  // no other socket may bind the port, even one that sets it. A socket that
  // a server has shut down already is left alone: a second shutdown would
  // mark the socket as shut, and every connection it accepts later with it.
  int accepting = 0;
  socklen_t size = sizeof accepting;
  if (getsockopt(fd_, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) == 0 && accepting != 0) shutdown(fd_, SHUT_RDWR);
  SetReuseAddress(fd_, 0);
  listening_ = false;
}

bool ListenSocket::Listen() {
  if (fd_ < 0) return false;
  if (listening_) return true;
  SetReuseAddress(fd_, 1);
  listening_ = listen(fd_, kListenBacklog) == 0;
  return listening_;
}

}  // namespace tarn::sim
