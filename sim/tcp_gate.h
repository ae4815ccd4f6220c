// A TCP relay in front of a device, for tests of a device that goes away
// while a session is open: it passes connections through to the device,
// resets them as soon as they are accepted, or refuses them (the port stays
// held, but nothing listens on it, so a connect fails at once).
//
// Thread-safety: every member may be called from any thread.
#ifndef TARN_SIM_TCP_GATE_H_
#define TARN_SIM_TCP_GATE_H_

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarn::sim {

class TcpGate {
 public:
  enum class Mode {
    kPass,    // relay every byte both ways to the target
    kReset,   // accept, then close with a reset before reading anything
    kRefuse,  // do not listen: connects are refused
  };

  // Listens on an ephemeral port of address and relays to target_port on the
  // same address. ok() tells whether it could be set up.
  explicit TcpGate(int target_port, const std::string& address = "127.0.0.1");
  // Ends every relayed connection and joins every thread.
  ~TcpGate();
  TcpGate(const TcpGate&) = delete;
  TcpGate& operator=(const TcpGate&) = delete;

  bool ok() const { return ok_; }
  int port() const { return port_; }

  // Takes effect for every connection accepted after it returns.
  void SetMode(Mode mode);
  // Connections that reached the gate (accepted, whatever the mode).
  std::size_t Accepted() const;

 private:
  void AcceptLoop();
  // Makes the listening socket match the mode; on the accept thread.
  bool ApplyMode(Mode mode);
  void Relay(int client);

  std::string address_;
  int target_port_;
  int port_ = 0;
  bool ok_ = false;
  int listen_fd_ = -1;  // owned by the accept thread once it runs
  bool listening_ = false;
  int wake_fd_ = -1;  // mode changes
  int stop_fd_ = -1;  // readable once the gate stops

  mutable std::mutex mu_;
  std::condition_variable cv_;
  Mode wanted_ = Mode::kPass;
  Mode applied_ = Mode::kPass;
  std::size_t accepted_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> relays_;
};

}  // namespace tarn::sim

#endif  // TARN_SIM_TCP_GATE_H_
