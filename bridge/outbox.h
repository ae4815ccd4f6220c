// Everything the bridge publishes passes through one outbox, in order. The
// retained topics (state, information, availability, discovery) are kept
// with their last payload: a payload that did not change is not sent
// again, a topic that changes several times before the broker link gets to
// it is sent once with its newest payload, and after every (re)connection
// all of them are sent again, so that a broker that lost its retained
// messages gets them back. Events (errors, command results) are sent once;
// while the broker is away at most a bounded number of them wait, the
// oldest dropped first.
//
// Thread-safe: devices' threads fill it, the broker link empties it.
#ifndef TARN_BRIDGE_OUTBOX_H_
#define TARN_BRIDGE_OUTBOX_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarn::bridge {

struct Publication {
  std::string topic;
  std::string payload;
  bool retain = false;
};

class Outbox {
 public:
  explicit Outbox(std::size_t max_waiting_events = 10000);
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Called (without the outbox's lock) whenever something new waits.
  void SetWakeup(std::function<void()> wakeup);

  // A retained topic's payload; sent when it differs from the last one.
  void Retain(const std::string& topic, std::string payload);
  // Removes a retained message from the broker (an empty retained payload).
  void Unretain(const std::string& topic);
  // A message sent once, not retained.
  void Event(std::string topic, std::string payload);

  // The broker link's side. After a (re)connection: every retained topic
  // once more, before what waits.
  void ResendRetained();
  // The next publication in order; false when nothing waits.
  bool Next(Publication* out);
  // An event that could not be sent goes back to the front.
  void Requeue(Publication event);

  std::size_t waiting() const;
  std::size_t retained_topics() const;
  // Events dropped because too many waited, since the last call.
  std::size_t TakeDroppedEvents();

 private:
  struct Retained {
    std::string payload;
    bool queued = false;
  };
  struct Pending {
    std::string topic;
    bool retained = false;
    std::string payload;  // events only
  };

  void Wake();

  const std::size_t max_events_;
  mutable std::mutex mu_;
  std::function<void()> wakeup_;
  // Removed topics stay as empty payloads, so that a later resend removes
  // them again from a broker that restarted with an old store.
  std::unordered_map<std::string, Retained> retained_;
  std::deque<Pending> queue_;
  std::size_t events_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_OUTBOX_H_
