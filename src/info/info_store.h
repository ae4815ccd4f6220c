// The current-information store: an ordered map from key text to value text
// (byte-wise order), filled from the device's pages and read one key at a
// time. The first value of a key stays; later ones are ignored.
//
// Thread safety: every member may be called from any thread; one lock
// guards the map and is never held while other code runs. A refresh works
// against the generation it began in: once Clear has run (the stop
// routine), its further additions are refused, so a stopped session's store
// stays empty.
#ifndef TARN_INFO_INFO_STORE_H_
#define TARN_INFO_INFO_STORE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "info/info_pages.h"

namespace tarn {

class InfoStore {
 public:
  // Longest key or value kept: what fits a 256-byte text with its
  // terminator. Longer ones are left out rather than cut, so that a cut key
  // never names another entry and no value is returned shortened.
  static constexpr std::size_t kMaxText = 255;

  uint64_t Generation() const;
  // Empties the store for a refresh begun in `generation`. False (nothing
  // done) when the store was cleared since.
  bool Begin(uint64_t generation);
  // Adds the pairs in order. False (nothing added) when the store was
  // cleared since `generation`.
  bool Add(uint64_t generation, const InfoPairs& pairs);
  // Empties the store and ends the current generation.
  void Clear();

  struct Lookup {
    bool empty = true;                 // the store held nothing
    std::optional<std::string> value;  // the key's value, when present
  };
  // Both answers under one lock, so that a concurrent Clear cannot fall
  // between them.
  Lookup Find(std::string_view key) const;
  // Every pair, in key order.
  InfoPairs Entries() const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::string, std::less<>> entries_;
  uint64_t generation_ = 0;
};

}  // namespace tarn

#endif  // TARN_INFO_INFO_STORE_H_
