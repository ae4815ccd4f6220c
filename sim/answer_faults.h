// How a simulated device misbehaves when it answers, as the console sets it:
// every answer late by a time (slow), requests held unanswered until a
// moment (stall), or every request (or every request to one path) answered
// with one HTTP status.
//
// Thread-safety: every member may be called from any thread.
#ifndef TARN_SIM_ANSWER_FAULTS_H_
#define TARN_SIM_ANSWER_FAULTS_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace tarn::sim {

class AnswerFaults {
 public:
  using Clock = std::chrono::steady_clock;

  struct Settings {
    int slow_ms = 0;            // every answer this much after its request arrived
    int64_t stall_left_ms = 0;  // requests get no answer for this much longer
    int status = 0;             // every request answered with it; 0: the device's own answers
    std::string status_path;    // only requests to this path get status; empty: every request
  };

  void SetSlow(int ms);
  // Requests that arrive within ms from now, and those waiting, get their
  // answer only once it has passed.
  void StallFor(int ms);
  // Answers with status (0: the device's own answers) the requests to path
  // (the target without its query), or every request when path is empty.
  void SetStatus(int status, std::string path = {});
  // Slow, stall and status off; waiting requests are answered at once.
  void Clear();
  Settings Current() const;

  // On the server's thread before the device answers a request that arrived
  // at `arrived` for path: waits out the stall and the slow delay as they
  // stand (a change applies to the requests already waiting), then gives the
  // status to answer with instead of the device's answer (0: none).
  int BeforeAnswer(Clock::time_point arrived, const std::string& path);
  // While bypassed nobody waits, and those waiting go on at once: for a
  // server that stops and waits for the requests it is answering.
  void SetBypass(bool on);

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  int slow_ms_ = 0;
  Clock::time_point stall_until_{};
  int status_ = 0;
  std::string status_path_;
  bool bypass_ = false;
};

}  // namespace tarn::sim

#endif  // TARN_SIM_ANSWER_FAULTS_H_
