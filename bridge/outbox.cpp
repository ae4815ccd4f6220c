/*
 * Keeps one queue for two kinds of message. A retained topic's payload lives in retained_ and its
 * queue entry carries only the topic, so Next sends whatever payload is newest at that moment; an
 * event carries its own. Two rules hold whenever mu_ is free: queued is true exactly while the
 * topic has an entry in queue_, and events_ equals the number of events in queue_.
 */
#include "bridge/outbox.h"

namespace tarn::bridge {

Outbox::Outbox(std::size_t max_waiting_events) : max_events_(max_waiting_events) {}

void Outbox::SetWakeup(std::function<void()> wakeup) {
  std::lock_guard<std::mutex> lock(mu_);
  wakeup_ = std::move(wakeup);
}

void Outbox::Wake() {
  // Copied under the lock and called after it, so the callback may itself use the outbox; mu_ is
  // not recursive and would deadlock.
  std::function<void()> wakeup;
  {
    std::lock_guard<std::mutex> lock(mu_);
    wakeup = wakeup_;
  }
  if (wakeup) wakeup();
}

void Outbox::Retain(const std::string& topic, std::string payload) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto [it, added] = retained_.try_emplace(topic);
    Retained& entry = it->second;
    // Compares with the stored payload, not the last one sent: A, B, A before Next leaves one
    // entry, which sends A. A new topic is queued even when its payload is empty.
    if (!added && entry.payload == payload) return;
    entry.payload = std::move(payload);
    if (entry.queued) return;
    entry.queued = true;
    queue_.push_back(Pending{topic, true, {}});
  }
  Wake();
}

void Outbox::Unretain(const std::string& topic) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = retained_.find(topic);
    if (it == retained_.end() || it->second.payload.empty()) return;
    it->second.payload.clear();
    if (it->second.queued) return;
    it->second.queued = true;
    queue_.push_back(Pending{topic, true, {}});
  }
  Wake();
}

void Outbox::Event(std::string topic, std::string payload) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (events_ >= max_events_) {
      for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (!it->retained) {
          queue_.erase(it);
          --events_;
          ++dropped_;
          break;
        }
      }
    }
    queue_.push_back(Pending{std::move(topic), false, std::move(payload)});
    ++events_;
  }
  Wake();
}

void Outbox::ResendRetained() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    std::deque<Pending> resend;
    for (auto& [topic, entry] : retained_) {
      if (entry.queued) continue;
      entry.queued = true;
      resend.push_back(Pending{topic, true, {}});
    }
    // Before what waits, so that the state a subscriber sees first is whole.
    queue_.insert(queue_.begin(), std::make_move_iterator(resend.begin()), std::make_move_iterator(resend.end()));
  }
  Wake();
}

bool Outbox::Next(Publication* out) {
  std::lock_guard<std::mutex> lock(mu_);
  if (queue_.empty()) return false;
  Pending p = std::move(queue_.front());
  queue_.pop_front();
  if (p.retained) {
    // at() finds the topic because no method erases from retained_. The payload is copied out,
    // since later comparisons and resends need it.
    Retained& entry = retained_.at(p.topic);
    entry.queued = false;
    *out = Publication{std::move(p.topic), entry.payload, true};
  } else {
    --events_;
    *out = Publication{std::move(p.topic), std::move(p.payload), false};
  }
  return true;
}

void Outbox::Requeue(Publication event) {
  std::lock_guard<std::mutex> lock(mu_);
  // For events only: a retained publication put here would go out without its retain flag. Being
  // at the front, the event is also the first that Event drops when the limit is reached.
  queue_.push_front(Pending{std::move(event.topic), false, std::move(event.payload)});
  ++events_;
}

std::size_t Outbox::waiting() const {
  std::lock_guard<std::mutex> lock(mu_);
  return queue_.size();
}

std::size_t Outbox::retained_topics() const {
  std::lock_guard<std::mutex> lock(mu_);
  return retained_.size();
}

std::size_t Outbox::TakeDroppedEvents() {
  std::lock_guard<std::mutex> lock(mu_);
  const std::size_t n = dropped_;
  dropped_ = 0;
  return n;
}

}  // namespace tarn::bridge
