/*
 * Looks up keys in arbitrary text with both separators, then compares the RecordingKeys index with
 * the plain search, which serves as its reference. The integer, clock and alarm readers run last
 * on the whole text.
 */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "fuzz_check.h"
#include "status/recording_keys.h"
#include "status/status_value.h"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static constexpr std::string_view kKeys[] = {"ALARMSRC", "ALARMIND", "REC_01CH", "A"};
  for (std::string_view key : kKeys) {
    for (StatusSeparator sep : {StatusSeparator::kColon, StatusSeparator::kEquals}) {
      const StatusValue v = FindStatusValue(text, key, sep);
      FUZZ_CHECK(v.detail == 0 || v.detail == 709);
      if (v.detail == 0) {
        // A found value must be a view into text itself; it may be empty and sit at the very end.
        FUZZ_CHECK(v.value.data() >= text.data() && v.value.data() + v.value.size() <= text.data() + text.size());
        ReadStatusInteger(v.value);
      }
    }
  }
  // The one-pass index of the recording entries answers as the search.
  const RecordingKeys recording(text);
  // %02d is a minimum width, so 0 gives REC_00CH and 100 gives REC_100CH.
  for (int32_t channel = 0; channel <= 100; ++channel) {
    char key[16];
    std::snprintf(key, sizeof key, "REC_%02dCH", static_cast<int>(channel));
    const StatusValue want = FindStatusValue(text, key, StatusSeparator::kEquals);
    const StatusValue got = recording.Find(channel);
    // Comparing data pointers demands the same occurrence, not just equal characters, and the same
    // result on failure.
    FUZZ_CHECK(got.detail == want.detail && got.value.data() == want.value.data() && got.value == want.value);
  }
  ReadStatusInteger(text);
  FUZZ_CHECK(DeviceTimeText(text).size() == 19);
  NormaliseAlarm(AlarmValues{ReadStatusInteger(text), 0, ReadStatusInteger(text)});
  return 0;
}
