// Which servers have asked for Basic authentication: a server (host and port,
// its protection space) that answered a request with a Basic challenge gets
// the credentials with every later request at once, so that each exchange is
// one request. A server that never asked is never named here.
//
// Thread-safety: every member may be called from any thread.
#ifndef TARN_PLATFORM_HTTP_AUTH_MEMORY_H_
#define TARN_PLATFORM_HTTP_AUTH_MEMORY_H_

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

class HttpAuthMemory {
 public:
  bool BasicAsked(std::string_view host, int port) const;
  void NoteBasic(std::string_view host, int port);
  // The server asked for another scheme (or stopped asking for Basic).
  void Forget(std::string_view host, int port);

 private:
  struct Space {
    std::string host;
    int port;
  };
  // The index of host:port in spaces_, or -1; under mu_.
  int Find(std::string_view host, int port) const;

  mutable std::mutex mu_;
  std::vector<Space> spaces_;  // a session speaks to one server, rarely more
};

}  // namespace tarn

#endif  // TARN_PLATFORM_HTTP_AUTH_MEMORY_H_
