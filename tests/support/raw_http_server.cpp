/*
 * One thread accepts and answers connections, one at a time. The constructor binds and listens
 * before starting it, so port() is final once construction ends; the destructor wakes the thread
 * through a pipe and joins it before closing the descriptors it polls. A target is logged under
 * mu_ before its answer is sent, so a client that has its answer finds the target in Targets().
 */
#include "support/raw_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace tarn::testing {

RawHttpServer::RawHttpServer(Answer answer) : answer_(std::move(answer)) {
  if (pipe(wake_fds_) != 0) return;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    return;
  }
  port_ = ntohs(addr.sin_port);
  // Set only after every step has succeeded, so ok() stays false after an early return.
  listen_fd_ = fd;
  thread_ = std::thread([this] { Serve(); });
}

RawHttpServer::~RawHttpServer() {
  if (thread_.joinable()) {
    const char byte = 0;
    (void)!write(wake_fds_[1], &byte, 1);
    thread_.join();
  }
  if (listen_fd_ >= 0) close(listen_fd_);
  for (int fd : wake_fds_) {
    if (fd >= 0) close(fd);
  }
}

std::vector<std::string> RawHttpServer::Targets() const {
  std::lock_guard<std::mutex> lock(mu_);
  return targets_;
}

std::string RawHttpServer::Chunked(const std::string& body, const std::vector<std::string>& trailer) {
  char size[32];
  // Chunk sizes are hexadecimal: a body of 26 bytes gives "1a".
  std::snprintf(size, sizeof size, "%zx", body.size());
  std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n";
  out += "Connection: close\r\n\r\n";
  out += std::string(size) + "\r\n" + body + "\r\n0\r\n";
  for (const std::string& line : trailer) out += line + "\r\n";
  out += "\r\n";
  return out;
}

void RawHttpServer::Serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fds_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // Looked at before the listening socket, so a stop request wins over a waiting connection.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd >= 0) Handle(fd);
  }
}

void RawHttpServer::Handle(int fd) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // After 5 s without data the reading ends, and whatever has arrived is still parsed, logged
    // and answered.
    if (poll(&p, 1, 5000) <= 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  // "GET <target> HTTP/1.1"
  std::string target;
  const std::size_t first = request.find(' ');
  const std::size_t second = first == std::string::npos ? first : request.find(' ', first + 1);
  if (second != std::string::npos) target = request.substr(first + 1, second - first - 1);
  {
    // The lock ends with this block, so answer_ runs without it and may take its time.
    std::lock_guard<std::mutex> lock(mu_);
    targets_.push_back(target);
  }
  const std::string answer = answer_(target);
  std::size_t sent = 0;
  while (sent < answer.size()) {
    // MSG_NOSIGNAL turns a connection closed by the client into an error here; SIGPIPE would by
    // default end the whole test process.
    const ssize_t n = send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  shutdown(fd, SHUT_WR);
  // Drain what the client still sends until it closes, so the close is clean.
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 200) > 0 && read(fd, buffer, sizeof buffer) > 0) {
  }
  close(fd);
}

}  // namespace tarn::testing
