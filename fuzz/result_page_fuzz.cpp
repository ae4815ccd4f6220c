/*
 * Parses arbitrary bytes as a search state and then as a result page under three pairs of counts,
 * checking that each page stays within its limits. The item checks do not depend on detail, so
 * they hold for a page that failed too.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_check.h"
#include "search/result_page.h"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReadSearchState(text);
  // The first page of a search and a later one, with room for a full page
  // and with one item left.
  const int32_t counts[][2] = {{0, 0}, {3000, 0}, {20, 19}};
  for (const auto& count : counts) {
    const ResultPage page = ParseResultPage(text, count[0], count[1]);
    FUZZ_CHECK(page.detail == 0 || page.detail == 709);
    FUZZ_CHECK(page.total >= 0 && page.total <= kMaxSearchItems);
    FUZZ_CHECK(page.items.size() <= static_cast<std::size_t>(kItemsPerPage));
    // A first count of 0 leaves the page's own total as the bound; otherwise the given count is.
    // With {20, 19} at most 20 - 19 = 1 item may come back.
    const int32_t to_read = count[0] == 0 ? page.total : count[0];
    FUZZ_CHECK(static_cast<int32_t>(page.items.size()) <= to_read - count[1]);
    for (const KivaraSearchResultEx& item : page.items) {
      FUZZ_CHECK(IsTerminated(item.szStartTime) && IsTerminated(item.szEndTime) && IsTerminated(item.szField3));
      FUZZ_CHECK(item.szStartTime[0] == '2' && item.szStartTime[1] == '0');
      const KivaraSearchResult plain = PlainResult(item);
      FUZZ_CHECK(IsTerminated(plain.szField3));
    }
  }
  return 0;
}
