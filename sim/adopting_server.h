// The packaged HTTP server, serving on a listening socket handed to it. It
// would otherwise only make the socket itself, with SO_REUSEPORT, which
// lets a second server share the port.
#ifndef TARN_SIM_ADOPTING_SERVER_H_
#define TARN_SIM_ADOPTING_SERVER_H_

#include <httplib.h>

#include <chrono>
#include <thread>

namespace tarn::sim {

class AdoptingServer : public httplib::Server {
 public:
  // Serves on fd (listening already) until stop(); closes it then.
  bool ServeOn(int fd) {
    svr_sock_ = fd;
    return listen_after_bind();
  }

  // Serves fd on a new thread, returned once the serving loop runs: a stop
  // before it has begun would be lost, since the server only acts on stop
  // while running. It begins at once.
  std::thread ServeInBackground(int fd) {
    std::thread thread([this, fd] { ServeOn(fd); });
    for (int i = 0; i < 2000 && !is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return thread;
  }
};

}  // namespace tarn::sim

#endif  // TARN_SIM_ADOPTING_SERVER_H_
