/*
 * Watches the requests that devices receive for ones that were expected within a time window. Add
 * registers an expectation, Observe marks it held when a fitting request comes, and Settle fails
 * the overdue ones and reports each result once; NextDeadline tells when the next can fall due.
 * Entries are never removed, so the number from Add stays valid as an index into both lists.
 */
#include "sim/expectation_watch.h"

#include <algorithm>

#include "sim/page_context.h"
#include "transport/request_trace.h"

namespace tarn::sim {

// Query keys that the expectation does not list are ignored. A listed key without a value only has
// to be present; a value is compared after percent-decoding.
bool MatchesExpectation(const RequestExpectation& expect, const ReceivedRequest& request) {
  if (request.path != expect.path) return false;
  for (const auto& [key, value] : expect.query) {
    if (!request.HasQueryKey(key)) return false;
    if (value && PercentDecode(request.QueryValue(key)) != *value) return false;
  }
  return true;
}

int ExpectationWatch::Add(const RequestExpectation& expect, const void* device, int64_t from_ms) {
  std::lock_guard<std::mutex> lock(mu_);
  Entry entry;
  entry.expect = expect;
  entry.device = device;
  entry.from_ms = from_ms;
  // From 1000 within 500 ms gives 1500, the last millisecond that still counts.
  if (expect.within) entry.until_ms = from_ms + expect.within->count();
  entries_.push_back(std::move(entry));
  reported_.push_back(false);
  return static_cast<int>(entries_.size()) - 1;
}

void ExpectationWatch::SetOnHeld(std::function<void()> on_held) {
  std::lock_guard<std::mutex> lock(mu_);
  on_held_ = std::move(on_held);
}

void ExpectationWatch::Observe(const void* device, const ReceivedRequest& request) {
  // Copied under the lock and called after it is released, so the callback may call Settle or Get
  // without deadlock.
  std::function<void()> notify;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (Entry& entry : entries_) {
      // There is no early exit: one request can hold several expectations, yet the callback runs
      // once.
      if (entry.state != State::kWatching || entry.device != device) continue;
      if (request.received_ms < entry.from_ms || request.received_ms > entry.until_ms) continue;
      if (!MatchesExpectation(entry.expect, request)) continue;
      entry.state = State::kHeld;
      entry.matched = request.method + " " + RedactTarget(request.target);
      entry.matched_ms = request.received_ms;
      notify = on_held_;
    }
  }
  if (notify) notify();
}

std::vector<int> ExpectationWatch::Settle(int64_t now_ms, bool run_ended) {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<int> settled;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    // A deadline of 1500 fails from 1501 on. A failed entry stays failed, even if a request
    // received in time is observed later.
    if (entry.state == State::kWatching && (run_ended || now_ms > entry.until_ms)) entry.state = State::kFailed;
    if (entry.state != State::kWatching && !reported_[i]) {
      reported_[i] = true;
      settled.push_back(static_cast<int>(i));
    }
  }
  return settled;
}

// Gives -1 when no watched entry has a deadline.
int64_t ExpectationWatch::NextDeadline() const {
  std::lock_guard<std::mutex> lock(mu_);
  int64_t next = -1;
  for (const Entry& entry : entries_) {
    if (entry.state == State::kWatching && entry.until_ms != INT64_MAX) {
      next = next < 0 ? entry.until_ms : std::min(next, entry.until_ms);
    }
  }
  return next;
}

// Throws std::out_of_range for an unknown number; a negative one becomes a huge index and throws
// too.
ExpectationWatch::Entry ExpectationWatch::Get(int number) const {
  std::lock_guard<std::mutex> lock(mu_);
  return entries_.at(static_cast<std::size_t>(number));
}

std::size_t ExpectationWatch::size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return entries_.size();
}

}  // namespace tarn::sim
