// A plain libcurl client set up as the library sets up its requests (GET,
// HTTP/1.1, Basic credentials at once, "Connection: Close", no connection
// reuse, the same agent name), for measuring the library against the bare
// HTTP library on the same requests.
#ifndef TARN_BENCH_RAW_CLIENT_H_
#define TARN_BENCH_RAW_CLIENT_H_

#include <string>

namespace tarn::bench {

class RawClient {
 public:
  RawClient(const std::string& host, int port, const std::string& user, const std::string& password);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // GET of target; true and the body when the server answered 200.
  bool Get(const std::string& target, std::string* body);

 private:
  void* easy_ = nullptr;
  void* headers_ = nullptr;
  std::string base_;
  std::string url_;
};

}  // namespace tarn::bench

#endif  // TARN_BENCH_RAW_CLIENT_H_
