// The search waits the tests use: a few milliseconds in place of seconds,
// set for as long as an object lives.
#ifndef TARN_TESTS_SUPPORT_SEARCH_TIMING_H_
#define TARN_TESTS_SUPPORT_SEARCH_TIMING_H_

#include "search/search_service.h"

namespace tarn::testing {

// The short waits the tests use.
SearchTiming FastTiming();

// Sets the search waits while it lives and puts the real ones back after.
class ScopedSearchTiming {
 public:
  explicit ScopedSearchTiming(const SearchTiming& timing = FastTiming());
  ~ScopedSearchTiming();
  ScopedSearchTiming(const ScopedSearchTiming&) = delete;
  ScopedSearchTiming& operator=(const ScopedSearchTiming&) = delete;
};

}  // namespace tarn::testing

#endif  // TARN_TESTS_SUPPORT_SEARCH_TIMING_H_
