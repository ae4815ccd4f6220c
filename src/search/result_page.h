// The answers of a running search: the search and list states, and the
// result pages with their item count and item lines. An answer ends at its
// first NUL byte.
#ifndef TARN_SEARCH_RESULT_PAGE_H_
#define TARN_SEARCH_RESULT_PAGE_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "kivara/kivara.h"

namespace tarn {

inline constexpr int32_t kMaxSearchItems = 3000;
inline constexpr int kItemsPerPage = 16;

enum class SearchState {
  kFinished,  // "STATUS:0" anywhere in the answer
  kRunning,   // "STATUS:1" and no "STATUS:0"
  kUnknown,   // neither: the caller reports 639
};
SearchState ReadSearchState(std::string_view answer);

struct ResultPage {
  uint32_t detail = 0;     // 0, or 709 when the page cannot be read
  bool not_ready = false;  // the item count is still "*": ask again later
  // Read from MAX_ITEM_NO when the caller did not know the count yet: the
  // count, limited to kMaxSearchItems (0 ends the search with no item).
  bool has_total = false;
  int32_t total = 0;
  // The items in page order; never more than kItemsPerPage, and never more
  // than the count still to read.
  std::vector<KivaraSearchResultEx> items;
};

// Parses one result page. items_to_read is the count announced so far (0
// before the first page), items_read those already taken; reading stops at
// the count. Lines of 30 to 70 characters are short (no end time, duration
// or field 9), longer ones long; a shorter line or a line missing one of
// its separators ends the page.
ResultPage ParseResultPage(std::string_view answer, int32_t items_to_read, int32_t items_read);

// The plain record that SearchOperation delivers for an item.
KivaraSearchResult PlainResult(const KivaraSearchResultEx& item);

}  // namespace tarn

#endif  // TARN_SEARCH_RESULT_PAGE_H_
