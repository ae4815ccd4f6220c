/*
 * Relays TCP connections between clients and a target port on the same address, and can be
 * switched at run time to resetting or refusing them. One accept thread owns the listening socket
 * and starts a relay thread for each connection it passes on. Other threads never touch that
 * socket: they record the wanted mode, wake the accept thread through an eventfd and wait until it
 * reports the mode applied. A second eventfd, written once and never read, stays readable and so
 * ends the accept loop and every relay.
 */
#include "sim/tcp_gate.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tarn::sim {
namespace {

bool FillAddress(const std::string& address, int port, sockaddr_in* out) {
  *out = {};
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(port));
  // Only a numeric IPv4 address converts; a host name such as "localhost" gives false.
  return inet_pton(AF_INET, address.c_str(), &out->sin_addr) == 1;
}

// A socket bound to address:port (port 0: any free one), not yet listening.
int BoundSocket(const std::string& address, int port) {
  sockaddr_in addr;
  if (!FillAddress(address, port, &addr)) return -1;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  // Lets a later socket bind the same port while connections accepted through the earlier one are
  // still open.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // One send may take only part of the data: if 10000 of 16384 bytes go, the loop goes on with
    // the other 6384. MSG_NOSIGNAL turns a peer that has gone into an error return instead of a
    // SIGPIPE that would end the process.
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TcpGate::TcpGate(int target_port, const std::string& address) : address_(address), target_port_(target_port) {
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  stop_fd_ = eventfd(0, EFD_CLOEXEC);
  listen_fd_ = BoundSocket(address, 0);
  if (wake_fd_ < 0 || stop_fd_ < 0 || listen_fd_ < 0 || listen(listen_fd_, 64) != 0) return;
  listening_ = true;
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return;
  port_ = ntohs(bound.sin_port);
  // Started after port_ is set, because ApplyMode binds that port again on this thread.
  acceptor_ = std::thread([this] { AcceptLoop(); });
  ok_ = true;
}

TcpGate::~TcpGate() {
  if (stop_fd_ >= 0) {
    uint64_t one = 1;
    (void)!write(stop_fd_, &one, sizeof one);
  }
  if (acceptor_.joinable()) acceptor_.join();
  // Relays are started only by the accept thread, which has ended.
  for (std::thread& relay : relays_) relay.join();
  // The threads poll these descriptors, so they are closed only after the joins.
  for (int fd : {listen_fd_, wake_fd_, stop_fd_}) {
    if (fd >= 0) close(fd);
  }
}

void TcpGate::SetMode(Mode mode) {
  std::unique_lock<std::mutex> lock(mu_);
  wanted_ = mode;
  uint64_t one = 1;
  (void)!write(wake_fd_, &one, sizeof one);
  // Waiting releases mu_, which the accept thread needs to apply the mode. It must be running, or
  // nothing ends the wait.
  cv_.wait(lock, [&] { return applied_ == wanted_; });
}

std::size_t TcpGate::Accepted() const {
  std::lock_guard<std::mutex> lock(mu_);
  return accepted_;
}

bool TcpGate::ApplyMode(Mode mode) {
  if (mode == Mode::kRefuse && listening_) {
    // A socket cannot stop listening: a fresh one holds the port instead.
    close(listen_fd_);
    listen_fd_ = BoundSocket(address_, port_);
    listening_ = false;
    return listen_fd_ >= 0;
  }
  if (mode != Mode::kRefuse && !listening_) {
    listening_ = listen(listen_fd_, 64) == 0;
    return listening_;
  }
  return true;
}

void TcpGate::AcceptLoop() {
  for (;;) {
    pollfd fds[3] = {{stop_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    // While refusing, the bound but idle socket is left out: poll would report a hang-up on it at
    // once, and the loop would spin.
    const nfds_t count = listening_ ? 3 : 2;
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if (fds[1].revents != 0) {
      uint64_t value;
      (void)!read(wake_fd_, &value, sizeof value);
      std::lock_guard<std::mutex> lock(mu_);
      ApplyMode(wanted_);
      applied_ = wanted_;
      cv_.notify_all();
      // ApplyMode may have replaced listen_fd_, so the poll result for it is stale; poll again.
      continue;
    }
    if (count < 3 || fds[2].revents == 0) continue;
    int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Mode mode;
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++accepted_;
      mode = applied_;
    }
    if (mode == Mode::kReset) {
      // Closing with a zero linger time sends a reset instead of a close.
      linger reset{1, 0};
      setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      close(client);
      continue;
    }
    relays_.emplace_back([this, client] { Relay(client); });
  }
}

void TcpGate::Relay(int client) {
  sockaddr_in target;
  int server = -1;
  if (FillAddress(address_, target_port_, &target)) {
    server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server >= 0 && connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
      close(server);
      server = -1;
    }
  }
  char buffer[16384];
  while (server >= 0) {
    pollfd fds[3] = {{stop_fd_, POLLIN, 0}, {client, POLLIN, 0}, {server, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) break;
    bool open = true;
    for (int i = 1; i <= 2 && open; ++i) {
      if (fds[i].revents == 0) continue;
      const int from = fds[i].fd;
      const int to = from == client ? server : client;
      ssize_t n = recv(from, buffer, sizeof buffer, 0);
      // End of stream or an error on either side ends the relay in both directions.
      open = n > 0 && WriteAll(to, buffer, static_cast<std::size_t>(n));
    }
    if (!open) break;
  }
  if (server >= 0) close(server);
  // Also reached when the target could not be connected: the client was accepted, then sees its
  // connection close.
  close(client);
}

}  // namespace tarn::sim
