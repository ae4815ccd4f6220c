// The expectations of a scenario while it runs: each watches one device for
// a request that matches it within its window, from the moment its step is
// due. Requests are observed as they arrive, so the device's request log
// and its limit do not matter.
//
// Thread-safety: every member may be called from any thread; Observe runs
// on the devices' server threads.
#ifndef TARN_SIM_EXPECTATION_WATCH_H_
#define TARN_SIM_EXPECTATION_WATCH_H_

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/http_server.h"
#include "sim/scenario.h"

namespace tarn::sim {

// Whether the request has the expectation's path and query values.
bool MatchesExpectation(const RequestExpectation& expect, const ReceivedRequest& request);

class ExpectationWatch {
 public:
  enum class State { kWatching, kHeld, kFailed };

  struct Entry {
    RequestExpectation expect;
    const void* device = nullptr;  // the device it watches, as Observe names it
    int64_t from_ms = 0;           // window, in the milliseconds of ReceivedRequest::received_ms
    int64_t until_ms = INT64_MAX;
    State state = State::kWatching;
    std::string matched;  // the held request's method and target, secrets hidden
    int64_t matched_ms = 0;
  };

  // Adds an expectation whose window is [from_ms, from_ms + within]; gives
  // its number (from 0).
  int Add(const RequestExpectation& expect, const void* device, int64_t from_ms);
  // A request that arrived at the device.
  void Observe(const void* device, const ReceivedRequest& request);
  // Called (on the observing thread, without the watch's lock) whenever an
  // expectation has held; set before requests are observed.
  void SetOnHeld(std::function<void()> on_held);

  // Fails the expectations still watching whose window closed before
  // now_ms, or every one still watching when the run ends; gives the
  // numbers of those that held or failed since the last call, in order.
  std::vector<int> Settle(int64_t now_ms, bool run_ended);
  // The earliest end of a window still watched, or -1.
  int64_t NextDeadline() const;
  Entry Get(int number) const;
  std::size_t size() const;

 private:
  mutable std::mutex mu_;
  std::vector<Entry> entries_;
  std::vector<bool> reported_;
  std::function<void()> on_held_;
};

}  // namespace tarn::sim

#endif  // TARN_SIM_EXPECTATION_WATCH_H_
