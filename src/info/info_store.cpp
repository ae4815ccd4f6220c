/*
 * Guards the published map and a generation number with one mutex. Only Clear advances the number,
 * so a refresh still holding the old one is turned away by Begin, Current and Publish.
 */
#include "info/info_store.h"

namespace tarn {

uint64_t InfoStore::Generation() const {
  std::lock_guard<std::mutex> lock(mu_);
  return generation_;
}

bool InfoStore::Begin(uint64_t generation) {
  std::lock_guard<std::mutex> lock(mu_);
  if (generation != generation_) return false;
  entries_.clear();
  return true;
}

void InfoStore::Pending::Add(const InfoPairs& pairs) {
  for (const auto& [key, value] : pairs) {
    if (key.size() > kMaxText || value.size() > kMaxText) continue;
    entries_.emplace(key, value);  // an existing key keeps its value
  }
}

bool InfoStore::Current(uint64_t generation) const {
  std::lock_guard<std::mutex> lock(mu_);
  return generation == generation_;
}

bool InfoStore::Publish(uint64_t generation, Pending pending) {
  std::lock_guard<std::mutex> lock(mu_);
  // Checked under the same lock as the replacement, so a Clear cannot slip in between; an earlier
  // Current alone would not rule that out.
  if (generation != generation_) return false;
  entries_ = std::move(pending.entries_);
  return true;
}

void InfoStore::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  entries_.clear();
  // Advanced even when the map is already empty, because a refresh may still be filling its
  // Pending.
  ++generation_;
}

InfoStore::Lookup InfoStore::Find(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mu_);
  Lookup result;
  result.empty = entries_.empty();
  if (const auto it = entries_.find(key); it != entries_.end()) result.value = it->second;
  return result;
}

InfoPairs InfoStore::Entries() const {
  std::lock_guard<std::mutex> lock(mu_);
  return InfoPairs(entries_.begin(), entries_.end());
}

}  // namespace tarn
