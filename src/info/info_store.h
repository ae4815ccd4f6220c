// The current-information store: an ordered map from key text to value text
// (byte-wise order), filled from the device's pages and read one key at a
// time. The first value of a key stays; later ones are ignored.
//
// A refresh empties the store, fills a new map aside (Pending) and
// publishes it whole, so that a lookup meanwhile finds the store empty or
// whole, never with some of the pages in it.
//
// Thread safety: every member may be called from any thread; one lock
// guards the map and is never held while other code runs. A Pending belongs
// to the refresh that fills it. A refresh works against the generation it
// began in: once Clear has run (the stop routine), it can publish nothing,
// so a stopped session's store stays empty.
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

  using Map = std::map<std::string, std::string, std::less<>>;

  // The map a refresh fills before it is published.
  class Pending {
   public:
    // Adds the pairs in order: a key already present keeps its value, and
    // keys or values longer than kMaxText are left out.
    void Add(const InfoPairs& pairs);

   private:
    friend class InfoStore;
    Map entries_;
  };

  uint64_t Generation() const;
  // Empties the store for a refresh begun in `generation`. False (nothing
  // done) when the store was cleared since.
  bool Begin(uint64_t generation);
  // True while the store has not been cleared since `generation`.
  bool Current(uint64_t generation) const;
  // Makes `pending` the store's content, whole. False (nothing changed)
  // when the store was cleared since `generation`.
  bool Publish(uint64_t generation, Pending pending);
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
  Map entries_;
  uint64_t generation_ = 0;
};

}  // namespace tarn

#endif  // TARN_INFO_INFO_STORE_H_
