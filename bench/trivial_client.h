// The least a client can do for one exchange on the loopback: connect, send a
// fixed request with "Connection: close" and Basic credentials, read to the
// end of the connection, check the status line. The floor that the library's
// cost per request is compared with.
#ifndef TARN_BENCH_TRIVIAL_CLIENT_H_
#define TARN_BENCH_TRIVIAL_CLIENT_H_

#include <string>

namespace tarn::bench {

class TrivialClient {
 public:
  // user and password go as Basic credentials with every request.
  TrivialClient(const std::string& user, const std::string& password);

  // GET of target at 127.0.0.1:port; true and the body when the answer is
  // a 200.
  bool Get(int port, const std::string& target, std::string* body);

 private:
  std::string authorization_;  // "Basic ..."
  std::string request_;        // reused from request to request
  std::string answer_;
};

}  // namespace tarn::bench

#endif  // TARN_BENCH_TRIVIAL_CLIENT_H_
