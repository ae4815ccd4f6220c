/*
 * Holds open login keys and sessions in two maps and ages them without a timer: issuing or taking
 * a key, and opening, touching or closing a session, first drop whatever has outlived its time on
 * the steady clock. A login can take a key with TakeKey before Open makes the session, but nothing
 * here ties the two together. A forced-out session stays in the map with its flag set, so Touch
 * can tell it from a UID that is not there. The counts are const and cannot drop entries, so they
 * filter out expired ones instead.
 */
#include "sim/session_table.h"

#include <iterator>

namespace tarn::sim {
namespace {

// The comparison is strict, so a key exactly 60 seconds old is still accepted.
constexpr auto kKeyLifetime = std::chrono::seconds(60);
// Keys handed out but never used are dropped beyond this many, oldest first.
constexpr std::size_t kMaxOpenKeys = 64;

// A template because Session is a private type of SessionTable, which a free function cannot name.
template <typename Session>
bool Expired(const Session& s, std::chrono::steady_clock::time_point now) {
  return now - s.last_used > std::chrono::seconds(s.timeout_seconds);
}

}  // namespace

SessionTable::SessionTable() : random_(std::random_device{}()) {}

std::string SessionTable::RandomText(std::size_t length) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Both bounds are inclusive. sizeof counts the 62 characters and the closing NUL, 63 in all, so
  // the last valid index is 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kChars) - 2);
  std::string text(length, '0');
  for (char& c : text) c = kChars[pick(random_)];
  return text;
}

void SessionTable::DropExpired(Clock::time_point now) {
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    it = Expired(it->second, now) ? sessions_.erase(it) : std::next(it);
  }
  for (auto it = keys_.begin(); it != keys_.end();) {
    it = now - it->second > kKeyLifetime ? keys_.erase(it) : std::next(it);
  }
}

std::string SessionTable::IssueKey() {
  const auto now = Clock::now();
  DropExpired(now);
  // Makes room before the insertion, so the map never exceeds 64 keys. It is ordered by key text,
  // not by age, hence the scan for the earliest time.
  while (keys_.size() >= kMaxOpenKeys) {
    auto oldest = keys_.begin();
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
      if (it->second < oldest->second) oldest = it;
    }
    keys_.erase(oldest);
  }
  std::string key;
  do {
    key = RandomText(kKeyLength);
  } while (keys_.count(key) != 0);
  keys_.emplace(key, now);
  return key;
}

bool SessionTable::TakeKey(const std::string& key) {
  DropExpired(Clock::now());
  return keys_.erase(key) != 0;
}

std::string SessionTable::Open() {
  const auto now = Clock::now();
  DropExpired(now);
  std::string uid;
  do {
    uid = RandomText(kUidLength);
  } while (sessions_.count(uid) != 0);
  sessions_.emplace(uid, Session{now, kDefaultTimeoutSeconds, false});
  return uid;
}

// A forced-out session is reported but not refreshed, so it still ages from its last valid use and
// later turns into kUnknown.
SessionTable::Lookup SessionTable::Touch(const std::string& uid) {
  const auto now = Clock::now();
  DropExpired(now);
  auto it = sessions_.find(uid);
  if (it == sessions_.end()) return Lookup::kUnknown;
  if (it->second.forced_out) return Lookup::kForcedOut;
  it->second.last_used = now;
  return Lookup::kValid;
}

bool SessionTable::SetTimeout(const std::string& uid, int seconds) {
  if (Touch(uid) != Lookup::kValid) return false;
  // operator[] would create a session for an unknown UID; the Touch above rules that out.
  sessions_[uid].timeout_seconds = seconds;
  return true;
}

bool SessionTable::Close(const std::string& uid) {
  DropExpired(Clock::now());
  return sessions_.erase(uid) != 0;
}

bool SessionTable::ForceOut(const std::string& uid) {
  auto found = sessions_.find(uid);
  if (found == sessions_.end() || found->second.forced_out) return false;
  found->second.forced_out = true;
  return true;
}

void SessionTable::ForceLogoutAll() {
  for (auto& entry : sessions_) entry.second.forced_out = true;
}

void SessionTable::ExpireAll() {
  sessions_.clear();
  keys_.clear();
}

std::size_t SessionTable::valid_count() const {
  const auto now = Clock::now();
  std::size_t n = 0;
  for (const auto& entry : sessions_) n += !entry.second.forced_out && !Expired(entry.second, now);
  return n;
}

std::size_t SessionTable::forced_count() const {
  const auto now = Clock::now();
  std::size_t n = 0;
  for (const auto& entry : sessions_) n += entry.second.forced_out && !Expired(entry.second, now);
  return n;
}

}  // namespace tarn::sim
