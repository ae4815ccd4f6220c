#include "identity/channel_entry_index.h"

#include "identity/answer_text.h"
#include "identity/info_page.h"

namespace tarn {
namespace {

constexpr std::string_view kCommon = "CAM_";
// What follows "CAM_" in each key, in ChannelKey order.
constexpr std::string_view kRest[] = {"TITLE_", "MODEL_", "ADD_"};
constexpr std::string_view kPrefix[] = {"CAM_TITLE_", "CAM_MODEL_", "CAM_ADD_"};
constexpr std::string_view kAfterNumber = "CH=";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ChannelEntryIndex::ChannelEntryIndex(std::string_view page) : page_(AnswerText(page)) {
  for (auto& key : value_at_) {
    for (std::size_t& at : key) at = std::string_view::npos;
  }
  // Every position where a key could begin, in order, overlapping ones
  // included: the first match of a key is the one a search would find.
  for (std::size_t at = page_.find(kCommon); at != std::string_view::npos; at = page_.find(kCommon, at + 1)) {
    const std::string_view after = page_.substr(at + kCommon.size());
    for (int k = 0; k < kKeys; ++k) {
      const std::size_t n = kRest[k].size();
      if (after.size() < n + 2 + kAfterNumber.size() || !after.starts_with(kRest[k])) continue;
      if (!IsDigit(after[n]) || !IsDigit(after[n + 1]) || after.substr(n + 2, kAfterNumber.size()) != kAfterNumber) {
        continue;
      }
      const int number = (after[n] - '0') * 10 + (after[n + 1] - '0');
      std::size_t& slot = value_at_[k][number];
      if (slot == std::string_view::npos) slot = at + kCommon.size() + n + 2 + kAfterNumber.size();
    }
  }
}

std::optional<std::string_view> ChannelEntryIndex::Find(ChannelKey key, int32_t channel, std::size_t max_length) const {
  const int k = static_cast<int>(key);
  // Numbers that "%02d" does not write as two digits are searched for.
  if (channel < 0 || channel >= kNumbers) return FindChannelEntry(page_, kPrefix[k], channel, max_length);
  const std::size_t at = value_at_[k][channel];
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = page_.substr(at);
  const std::size_t end = rest.find("\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  return rest.substr(0, end < max_length ? end : max_length);
}

}  // namespace tarn
