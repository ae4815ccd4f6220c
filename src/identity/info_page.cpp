#include "identity/info_page.h"

#include <cstdio>
#include <string>

#include "identity/answer_text.h"

namespace tarn {

std::optional<std::string_view> FindChannelEntry(std::string_view page, std::string_view prefix, int32_t channel,
                                                 std::size_t max_length) {
  page = AnswerText(page);
  char number[16];
  std::snprintf(number, sizeof number, "%02d", static_cast<int>(channel));
  std::string key(prefix);
  key += number;
  key += "CH=";
  const std::size_t at = page.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = page.substr(at + key.size());
  const std::size_t end = rest.find("\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  return rest.substr(0, end < max_length ? end : max_length);
}

ChannelRead ReadChannelTitle(std::string_view hdrinfo, int32_t channel, char (&title)[kCamTitleSize]) {
  const auto value = FindChannelEntry(hdrinfo, "CAM_TITLE_", channel, kCamTitleSize);
  if (!value) return ChannelRead{kDetailMissingEntry, false};
  // An empty title (CR LF right after the key) leaves the field empty.
  CopyUnterminated(*value, title, kCamTitleSize);
  return ChannelRead{};
}

ChannelRead ReadChannelModel(std::string_view hdrinfo, int32_t channel, char (&model)[kCamModelSize], int32_t& status) {
  const auto value = FindChannelEntry(hdrinfo, "CAM_MODEL_", channel, kCamModelSize);
  if (!value) return ChannelRead{kDetailMissingEntry, false};
  CopyUnterminated(*value, model, kCamModelSize);
  if (value->starts_with("--")) {
    status = kCamStatusNone;
    return ChannelRead{0, true};
  }
  return ChannelRead{};
}

ChannelRead ReadChannelAddress(std::string_view hdrinfo, std::string_view network_page, int32_t channel,
                               int32_t& status) {
  const auto value = FindChannelEntry(hdrinfo, "CAM_ADD_", channel, kCamAddressLength);
  if (!value) return ChannelRead{kDetailMissingEntry, false};
  if (value->empty()) {
    status = kCamStatusNone;
    return ChannelRead{0, true};
  }
  std::string quoted;
  quoted.reserve(value->size() + 2);
  quoted += '"';
  quoted += *value;
  quoted += '"';
  status =
      AnswerText(network_page).find(quoted) != std::string_view::npos ? kCamStatusConnected : kCamStatusNotConnected;
  return ChannelRead{};
}

}  // namespace tarn
