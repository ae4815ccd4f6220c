// A server for tests that answers every request with bytes given verbatim,
// for answers an HTTP server library will not produce (trailers, broken
// framing). It accepts on 127.0.0.1 (an ephemeral port), reads each request
// up to its blank line, logs its target, writes the answer and closes.
#ifndef TARN_TESTS_SUPPORT_RAW_HTTP_SERVER_H_
#define TARN_TESTS_SUPPORT_RAW_HTTP_SERVER_H_

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarn::testing {

class RawHttpServer {
 public:
  // answer: the bytes to send for a request target ("path?query").
  using Answer = std::function<std::string(const std::string& target)>;

  explicit RawHttpServer(Answer answer);
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  bool ok() const { return listen_fd_ >= 0; }
  int port() const { return port_; }
  std::vector<std::string> Targets() const;

  // A chunked answer with status 200: body in one chunk, then the trailer
  // lines given (each without its CR LF).
  static std::string Chunked(const std::string& body, const std::vector<std::string>& trailer);

 private:
  void Serve();
  void Handle(int fd);

  Answer answer_;
  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};  // written to end Serve
  int port_ = 0;
  mutable std::mutex mu_;
  std::vector<std::string> targets_;
  std::thread thread_;
};

}  // namespace tarn::testing

#endif  // TARN_TESTS_SUPPORT_RAW_HTTP_SERVER_H_
