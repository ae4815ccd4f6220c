/*
 * Keeps a bounded queue of numbered entries under one mutex and wakes waiting readers through one
 * condition variable. A reader passes the last number it has to WaitBeyond, then fetches the
 * entries with Since. Old entries fall off the front while numbers keep rising, so a slow reader
 * sees a gap.
 */
#include "sim/request_feed.h"

#include <cstdio>
#include <ctime>

#include "transport/request_trace.h"

namespace tarn::sim {
namespace {

std::string LocalTimeNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms));
  return text;
}

}  // namespace

RequestFeed::RequestFeed(std::size_t keep) : keep_(keep == 0 ? 1 : keep) {}

void RequestFeed::Add(int device, const ReceivedRequest& request) {
  // The time and the redacted target are worked out before the lock, but the number is given under
  // it, so queue order and number order agree.
  FeedEntry entry{0, device, LocalTimeNow(), request.method, RedactTarget(request.target)};
  {
    std::lock_guard<std::mutex> lock(mu_);
    entry.number = ++last_;
    entries_.push_back(std::move(entry));
    if (entries_.size() > keep_) entries_.pop_front();
  }
  cv_.notify_all();
}

std::vector<FeedEntry> RequestFeed::Since(uint64_t after, std::size_t most) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<FeedEntry> out;
  // Walks back from the newest entry. With 5 to 9 kept, after = 6 and most = 2, it stops at 8 and
  // returns 8, 9.
  std::size_t first = entries_.size();
  while (first > 0 && entries_[first - 1].number > after && entries_.size() - first < most) --first;
  out.assign(entries_.begin() + static_cast<std::ptrdiff_t>(first), entries_.end());
  return out;
}

bool RequestFeed::WaitBeyond(uint64_t after, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait_for(lock, timeout, [&] { return closed_ || last_ > after; });
  // Closing also ends the wait, so the entry test is repeated for the result.
  return last_ > after;
}

void RequestFeed::WaitClosed(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait_for(lock, timeout, [&] { return closed_; });
}

void RequestFeed::Close() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
  }
  cv_.notify_all();
}

bool RequestFeed::closed() const {
  std::lock_guard<std::mutex> lock(mu_);
  return closed_;
}

}  // namespace tarn::sim
