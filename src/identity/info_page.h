// Readers of the per-channel entries of a Cobalt recorder's hdrinfo page:
// "CAM_TITLE_%02dCH=", "CAM_MODEL_%02dCH=" and "CAM_ADD_%02dCH=", each a
// value up to CR LF.
#ifndef TARN_IDENTITY_INFO_PAGE_H_
#define TARN_IDENTITY_INFO_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "identity/channel_entry_index.h"

namespace tarn {

inline constexpr std::size_t kCamTitleSize = 64;
inline constexpr std::size_t kCamModelSize = 16;
inline constexpr std::size_t kCamAddressLength = 16;

// Detail of a missing entry (key or the CR LF after it); the caller reports
// it with leading 2, stage 2.
inline constexpr int kDetailMissingEntry = 709;

// Connection status of a channel's camera.
inline constexpr int32_t kCamStatusNone = 0;
inline constexpr int32_t kCamStatusConnected = 1;
inline constexpr int32_t kCamStatusNotConnected = 2;

struct ChannelRead {
  int detail = 0;          // 0 or kDetailMissingEntry
  bool no_camera = false;  // status was set to 0; nothing more to read
};

// Value of the entry `<prefix><channel as %02d>CH=` up to the next CR LF, cut
// to `max_length` characters; nothing when the key or the CR LF is missing.
std::optional<std::string_view> FindChannelEntry(std::string_view page, std::string_view prefix, int32_t channel,
                                                 std::size_t max_length);

// The title into `title` (cut to 64 characters, no terminator when it fills
// the field, the rest zero-filled otherwise).
ChannelRead ReadChannelTitle(std::string_view hdrinfo, int32_t channel, char (&title)[kCamTitleSize]);
ChannelRead ReadChannelTitle(const ChannelEntryIndex& hdrinfo, int32_t channel, char (&title)[kCamTitleSize]);

// The model text into `model` (as the title, 16 characters). A text that
// begins with "--" means no camera: status 0 and no_camera.
ChannelRead ReadChannelModel(std::string_view hdrinfo, int32_t channel, char (&model)[kCamModelSize], int32_t& status);
ChannelRead ReadChannelModel(const ChannelEntryIndex& hdrinfo, int32_t channel, char (&model)[kCamModelSize],
                             int32_t& status);

// The channel's camera address (cut to 16 characters): empty gives status 0
// and no_camera; otherwise status 1 when the address stands in double quotes
// in `network_page`, else 2.
ChannelRead ReadChannelAddress(std::string_view hdrinfo, std::string_view network_page, int32_t channel,
                               int32_t& status);
ChannelRead ReadChannelAddress(const ChannelEntryIndex& hdrinfo, std::string_view network_page, int32_t channel,
                               int32_t& status);

}  // namespace tarn

#endif  // TARN_IDENTITY_INFO_PAGE_H_
