/*
 * Cuts the input into a channel and two pages and runs the title, model and address readers on
 * them, trapping on results outside their ranges. The same channel is then looked up through
 * ChannelEntryIndex and through FindChannelEntry, which must agree for all three keys.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "identity/info_page.h"
#include "identity/model_table.h"

using namespace tarn;

// First byte: the channel; the rest: hdrinfo page, then after the first "|"
// the network page.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // Signed, so that negative channels are tried too: byte 0xff gives -1.
  const int32_t channel = static_cast<int8_t>(data[0]);
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t bar = rest.find('|');
  // Without a bar, substr(0, npos) takes everything and the network page is empty.
  const std::string_view hdrinfo = rest.substr(0, bar);
  const std::string_view network = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);

  char title[kCamTitleSize] = {};
  char model[kCamModelSize] = {};
  // -1 lies within the range checked below, so status may also stay unset.
  int32_t status = -1;
  const ChannelRead t = ReadChannelTitle(hdrinfo, channel, title);
  const ChannelRead m = ReadChannelModel(hdrinfo, channel, model, status);
  const ChannelRead a = ReadChannelAddress(hdrinfo, network, channel, status);
  for (const ChannelRead& r : {t, m, a}) {
    FUZZ_CHECK(r.detail == 0 || r.detail == kDetailMissingEntry);
  }
  if (m.detail == 0) {
    // strnlen stops at the field size, so a model that fills the field without a terminator is not
    // read past its end.
    const std::string_view text(model, strnlen(model, kCamModelSize));
    const int32_t id = LookupChannelModelId(text);
    FUZZ_CHECK(id == 998 || id == 999 || (id >= 101 && id <= 203));
  }
  FUZZ_CHECK(status >= -1 && status <= 2);
  // The one-pass index answers as the search.
  const ChannelEntryIndex index(hdrinfo);
  FUZZ_CHECK(index.Find(ChannelKey::kTitle, channel, kCamTitleSize) ==
             FindChannelEntry(hdrinfo, "CAM_TITLE_", channel, kCamTitleSize));
  FUZZ_CHECK(index.Find(ChannelKey::kModel, channel, kCamModelSize) ==
             FindChannelEntry(hdrinfo, "CAM_MODEL_", channel, kCamModelSize));
  FUZZ_CHECK(index.Find(ChannelKey::kAddress, channel, kCamAddressLength) ==
             FindChannelEntry(hdrinfo, "CAM_ADD_", channel, kCamAddressLength));
  return 0;
}
