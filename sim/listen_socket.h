// A listening TCP socket that owns its port alone: no SO_REUSEPORT, so a
// second server on the same address and port fails to bind instead of
// sharing the connections. It can stop listening and start again without
// giving the port up, so a device that goes away refuses connections while
// nobody else can take its port.
//
// Thread-safety: none; its owner serialises the calls.
#ifndef TARN_SIM_LISTEN_SOCKET_H_
#define TARN_SIM_LISTEN_SOCKET_H_

#include <string>

namespace tarn::sim {

class ListenSocket {
 public:
  ListenSocket() = default;
  ~ListenSocket();
  ListenSocket(const ListenSocket&) = delete;
  ListenSocket& operator=(const ListenSocket&) = delete;

  // Binds address:port (port 0: a free port) and listens. On failure returns
  // false and sets *error to a readable reason ("127.0.0.1:8080 is already
  // in use").
  bool Open(const std::string& address, int port, std::string* error);
  void Close();

  bool is_open() const { return fd_ >= 0; }
  bool listening() const { return listening_; }
  int port() const { return port_; }

  // A second descriptor of the socket for a server that takes it over and
  // closes it when it stops; -1 when it cannot be made.
  int Share() const;
  // Stops listening (connects are refused; connections not yet accepted are
  // reset) while the port stays bound to this socket, and no other socket
  // can bind it meanwhile.
  void StopListening();
  // Listens again; false (errno set) when the kernel refuses.
  bool Listen();

 private:
  int fd_ = -1;
  int port_ = 0;
  bool listening_ = false;
};

}  // namespace tarn::sim

#endif  // TARN_SIM_LISTEN_SOCKET_H_
