/*
 * Performs one HTTP GET per call over a fresh loopback socket, with the Authorization value
 * encoded once, at construction. Each call rebuilds the request string, sends it in one piece and
 * reads until the peer closes, because the length of the answer is not parsed. Both strings are
 * members that the next call overwrites, so an object can serve only one call at a time.
 */
#include "trivial_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarn::bench {
namespace {

// Three input bytes give four characters. The text admin:admin has 11 bytes: three full groups,
// then two left over that give three characters and one '=', 16 in all.
std::string Base64(const std::string& in) {
  static const char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // Without the casts a byte above 0x7F could be negative and spread its sign over the other
    // bits.
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
    out += kTable[(v >> 18) & 63];
    out += kTable[(v >> 12) & 63];
    out += kTable[(v >> 6) & 63];
    out += kTable[v & 63];
  }
  if (i + 1 == in.size()) {
    const unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += kTable[(v >> 18) & 63];
    out += kTable[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += kTable[(v >> 18) & 63];
    out += kTable[(v >> 12) & 63];
    out += kTable[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

}  // namespace

TrivialClient::TrivialClient(const std::string& user, const std::string& password)
    : authorization_("Basic " + Base64(user + ":" + password)) {}

bool TrivialClient::Get(int port, const std::string& target, std::string* body) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  if (ok) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    request_.assign("GET ");
    request_ += target;
    request_ += " HTTP/1.1\r\nHost: 127.0.0.1:";
    request_ += std::to_string(port);
    request_ += "\r\nUser-Agent: Vudovazur-Avu\r\nAccept: */*\r\nConnection: Close\r\nAuthorization: ";
    request_ += authorization_;
    request_ += "\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of SIGPIPE;
    // a short send counts as failure.
    ok = send(fd, request_.data(), request_.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request_.size());
  }
  answer_.clear();
  char buffer[16384];
  while (ok) {
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    answer_.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  // An answer shorter than 12 characters compares unequal, so an empty one fails here too.
  if (!ok || answer_.compare(0, 12, "HTTP/1.1 200") != 0) return false;
  const std::size_t head_end = answer_.find("\r\n\r\n");
  if (head_end == std::string::npos) return false;
  body->assign(answer_, head_end + 4, std::string::npos);
  return true;
}

}  // namespace tarn::bench
