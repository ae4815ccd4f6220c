// The per-channel entries of a Cobalt recorder's hdrinfo page, located in one
// pass over the page. A poll reads up to three entries for each of up to 64
// channels; searching the page once per entry made reading the page grow
// with the square of its size.
#ifndef TARN_IDENTITY_CHANNEL_ENTRY_INDEX_H_
#define TARN_IDENTITY_CHANNEL_ENTRY_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarn {

enum class ChannelKey { kTitle, kModel, kAddress };  // CAM_TITLE_, CAM_MODEL_, CAM_ADD_

class ChannelEntryIndex {
 public:
  // The page must outlive the index (values are views into it).
  explicit ChannelEntryIndex(std::string_view page);

  // The same answer as FindChannelEntry(page, <the key's prefix>, channel,
  // max_length).
  std::optional<std::string_view> Find(ChannelKey key, int32_t channel, std::size_t max_length) const;

 private:
  static constexpr int kKeys = 3;
  static constexpr int kNumbers = 100;  // channels with two digits: 00 to 99

  std::string_view page_;  // up to its first NUL byte
  // Where the value of the first occurrence of each key begins; npos: none.
  std::size_t value_at_[kKeys][kNumbers];
};

}  // namespace tarn

#endif  // TARN_IDENTITY_CHANNEL_ENTRY_INDEX_H_
