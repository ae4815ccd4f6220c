/*
 * Looks up a channel's title, model text and camera address in a recorder page and reports each as
 * a ChannelRead. The readers come in pairs, one searching the page text through FindChannelEntry
 * and one asking a ChannelEntryIndex; both pass the optional value to the same helper, so the
 * rules for the outcome stand in one place. A missing entry is an error detail, while an absent
 * camera is a success with no_camera set.
 */
#include "identity/info_page.h"

#include <cstdio>
#include <string>

#include "identity/answer_text.h"

namespace tarn {

// The whole key is built before the search: channel 3 with the prefix CAM_TITLE_ looks for
// CAM_TITLE_03CH= and takes its first occurrence. The result is a view, not a copy, so the page's
// memory must outlive it.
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
  // The cut comes after the CR LF test, so an overlong value is shortened rather than taken as
  // missing.
  return rest.substr(0, end < max_length ? end : max_length);
}

namespace {

ChannelRead TitleFrom(std::optional<std::string_view> value, char (&title)[kCamTitleSize]) {
  if (!value) return ChannelRead{kDetailMissingEntry, false};
  // An empty title (CR LF right after the key) leaves the field empty.
  CopyUnterminated(*value, title, kCamTitleSize);
  return ChannelRead{};
}

// Sets status only for a text that begins with two dashes; otherwise the caller's value stays. The
// dashes themselves are still copied into model.
ChannelRead ModelFrom(std::optional<std::string_view> value, char (&model)[kCamModelSize], int32_t& status) {
  if (!value) return ChannelRead{kDetailMissingEntry, false};
  CopyUnterminated(*value, model, kCamModelSize);
  if (value->starts_with("--")) {
    status = kCamStatusNone;
    return ChannelRead{0, true};
  }
  return ChannelRead{};
}

ChannelRead AddressFrom(std::optional<std::string_view> value, std::string_view network_page, int32_t& status) {
  if (!value) return ChannelRead{kDetailMissingEntry, false};
  if (value->empty()) {
    status = kCamStatusNone;
    return ChannelRead{0, true};
  }
  std::string quoted;
  quoted.reserve(value->size() + 2);
  // Quotes on both sides force a whole match: an address ending in .1 is not found inside one
  // ending in .12.
  quoted += '"';
  quoted += *value;
  quoted += '"';
  status =
      AnswerText(network_page).find(quoted) != std::string_view::npos ? kCamStatusConnected : kCamStatusNotConnected;
  return ChannelRead{};
}

}  // namespace

ChannelRead ReadChannelTitle(std::string_view hdrinfo, int32_t channel, char (&title)[kCamTitleSize]) {
  return TitleFrom(FindChannelEntry(hdrinfo, "CAM_TITLE_", channel, kCamTitleSize), title);
}

ChannelRead ReadChannelTitle(const ChannelEntryIndex& hdrinfo, int32_t channel, char (&title)[kCamTitleSize]) {
  return TitleFrom(hdrinfo.Find(ChannelKey::kTitle, channel, kCamTitleSize), title);
}

ChannelRead ReadChannelModel(std::string_view hdrinfo, int32_t channel, char (&model)[kCamModelSize], int32_t& status) {
  return ModelFrom(FindChannelEntry(hdrinfo, "CAM_MODEL_", channel, kCamModelSize), model, status);
}

ChannelRead ReadChannelModel(const ChannelEntryIndex& hdrinfo, int32_t channel, char (&model)[kCamModelSize],
                             int32_t& status) {
  return ModelFrom(hdrinfo.Find(ChannelKey::kModel, channel, kCamModelSize), model, status);
}

ChannelRead ReadChannelAddress(std::string_view hdrinfo, std::string_view network_page, int32_t channel,
                               int32_t& status) {
  return AddressFrom(FindChannelEntry(hdrinfo, "CAM_ADD_", channel, kCamAddressLength), network_page, status);
}

ChannelRead ReadChannelAddress(const ChannelEntryIndex& hdrinfo, std::string_view network_page, int32_t channel,
                               int32_t& status) {
  return AddressFrom(hdrinfo.Find(ChannelKey::kAddress, channel, kCamAddressLength), network_page, status);
}

}  // namespace tarn
