// The recording entries "REC_%02dCH" of an as_status text, located in one
// pass over the text, so that reading every channel of a 64-channel recorder
// costs one scan instead of one per channel.
#ifndef TARN_STATUS_RECORDING_KEYS_H_
#define TARN_STATUS_RECORDING_KEYS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "status/status_value.h"

namespace tarn {

class RecordingKeys {
 public:
  // The text must outlive the index (values are views into it).
  explicit RecordingKeys(std::string_view as_status);

  // The same answer as FindStatusValue(as_status, <"REC_%02dCH" of channel>,
  // StatusSeparator::kEquals).
  StatusValue Find(int32_t channel) const;

 private:
  static constexpr int kNumbers = 100;  // channels with two digits: 00 to 99

  std::string_view text_;  // up to its first NUL byte
  // Where the first occurrence of each channel's key begins; npos: none.
  std::size_t key_at_[kNumbers];
};

}  // namespace tarn

#endif  // TARN_STATUS_RECORDING_KEYS_H_
