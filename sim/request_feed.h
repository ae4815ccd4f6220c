// The latest requests that the devices received, numbered in order of
// arrival, for the web view's live log: writers add as requests arrive,
// readers wait for entries beyond the last one they have. Targets are kept
// with their secrets hidden.
//
// Thread-safety: every member may be called from any thread.
#ifndef TARN_SIM_REQUEST_FEED_H_
#define TARN_SIM_REQUEST_FEED_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "sim/http_server.h"

namespace tarn::sim {

struct FeedEntry {
  uint64_t number = 0;  // from 1
  int device = 0;       // the console's device number
  std::string time;     // local time of arrival, "hh:mm:ss.mmm"
  std::string method;
  std::string target;  // passwords hidden
};

class RequestFeed {
 public:
  explicit RequestFeed(std::size_t keep = 500);

  void Add(int device, const ReceivedRequest& request);
  // The entries after `after` that are still kept, at most `most` of the
  // latest.
  std::vector<FeedEntry> Since(uint64_t after, std::size_t most) const;
  // Waits until there is an entry after `after`, the feed closes or timeout
  // passes; true when there is one.
  bool WaitBeyond(uint64_t after, std::chrono::milliseconds timeout) const;
  // Waits until the feed closes or timeout passes.
  void WaitClosed(std::chrono::milliseconds timeout) const;
  // Wakes and ends every wait, now and later.
  void Close();
  bool closed() const;

 private:
  const std::size_t keep_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::deque<FeedEntry> entries_;
  uint64_t last_ = 0;
  bool closed_ = false;
};

}  // namespace tarn::sim

#endif  // TARN_SIM_REQUEST_FEED_H_
