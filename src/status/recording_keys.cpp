#include "status/recording_keys.h"

#include <cstdio>

#include "identity/answer_text.h"

namespace tarn {
namespace {

constexpr std::string_view kPrefix = "REC_";
constexpr std::string_view kSuffix = "CH";
constexpr std::size_t kKeyLength = 8;  // REC_, two digits, CH

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

RecordingKeys::RecordingKeys(std::string_view as_status) : text_(AnswerText(as_status)) {
  for (std::size_t& at : key_at_) at = std::string_view::npos;
  // Every position where a key could begin, in order, overlapping ones
  // included: the first match of a key is the one a search would find.
  for (std::size_t at = text_.find(kPrefix); at != std::string_view::npos; at = text_.find(kPrefix, at + 1)) {
    if (text_.size() - at < kKeyLength) break;
    const char* p = text_.data() + at + kPrefix.size();
    if (!IsDigit(p[0]) || !IsDigit(p[1]) || std::string_view(p + 2, kSuffix.size()) != kSuffix) continue;
    std::size_t& slot = key_at_[(p[0] - '0') * 10 + (p[1] - '0')];
    if (slot == std::string_view::npos) slot = at;
  }
}

StatusValue RecordingKeys::Find(int32_t channel) const {
  if (channel < 0 || channel >= kNumbers) {
    // Numbers that "%02d" does not write as two digits are searched for.
    char key[32];
    std::snprintf(key, sizeof key, "REC_%02dCH", static_cast<int>(channel));
    return FindStatusValue(text_, key, StatusSeparator::kEquals);
  }
  constexpr StatusValue kNotFound{709, {}};
  const std::size_t at = key_at_[channel];
  if (at == std::string_view::npos) return kNotFound;
  const std::size_t sep_at = text_.find('=', at);
  if (sep_at == std::string_view::npos) return kNotFound;
  const std::size_t end = text_.find("\r\n", sep_at + 1);
  if (end == std::string_view::npos) return kNotFound;
  return StatusValue{0, text_.substr(sep_at + 1, end - sep_at - 1)};
}

}  // namespace tarn
