#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "fuzz_check.h"
#include "info/info_pages.h"
#include "info/info_store.h"

using namespace tarn;

namespace {

// Every value is a piece of the page (the clock excepted, which is built),
// and the store keeps only what fits its limit.
void CheckPairs(std::string_view page, int detail, const InfoPairs& pairs) {
  FUZZ_CHECK(detail == 0 || detail == kDetailInfoPageMalformed);
  for (const auto& [key, value] : pairs) {
    if (key == "CUR_TIME") continue;
    FUZZ_CHECK(value.size() <= page.size());
    FUZZ_CHECK(page.find(value) != std::string_view::npos);
  }
  InfoStore store;
  InfoStore::Pending pending;
  pending.Add(pairs);
  FUZZ_CHECK(store.Publish(store.Generation(), std::move(pending)));
  for (const auto& [key, value] : store.Entries()) {
    FUZZ_CHECK(key.size() <= InfoStore::kMaxText && value.size() <= InfoStore::kMaxText);
  }
}

}  // namespace

// First byte: which reader; the rest is the page.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view page(reinterpret_cast<const char*>(data + 1), size - 1);
  InfoPairs pairs;
  int detail = 0;
  switch (data[0] % 4) {
    case 0:
      detail = ReadInfoPairs(page, PairsStart::kAfterHtmlTag, &pairs);
      break;
    case 1:
      detail = ReadInfoPairs(page, PairsStart::kAtSecondLine, &pairs);
      break;
    case 2:
      detail = ReadStatusPage(page, &pairs);
      break;
    default:
      detail = ReadSettingsPage(page, &pairs);
      break;
  }
  CheckPairs(page, detail, pairs);
  return 0;
}
