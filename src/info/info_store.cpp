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

bool InfoStore::Add(uint64_t generation, const InfoPairs& pairs) {
  std::lock_guard<std::mutex> lock(mu_);
  if (generation != generation_) return false;
  for (const auto& [key, value] : pairs) {
    if (key.size() > kMaxText || value.size() > kMaxText) continue;
    entries_.emplace(key, value);  // an existing key keeps its value
  }
  return true;
}

void InfoStore::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  entries_.clear();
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
