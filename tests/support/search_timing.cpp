/*
 * Swaps the search waits for a scope. The destructor sets a default-constructed SearchTiming, not
 * the values in force before, so an inner scope's end also undoes an outer one.
 */
#include "support/search_timing.h"

namespace tarn::testing {

SearchTiming FastTiming() {
  SearchTiming t;
  t.poll_step_ms = 2;
  t.poll_limit_ms = 2000;
  t.not_ready_pause_ms = 2;
  t.not_ready_attempts = 5;
  t.empty_page_limit = 3;
  return t;
}

ScopedSearchTiming::ScopedSearchTiming(const SearchTiming& timing) { SearchService::SetTimingForTesting(timing); }

ScopedSearchTiming::~ScopedSearchTiming() { SearchService::SetTimingForTesting(SearchTiming{}); }

}  // namespace tarn::testing
