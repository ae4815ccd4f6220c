/*
 * Turns the arrival times into the gaps between neighbours and judges their median, then their
 * mean, then the smallest gap, stopping at the first bound that fails. Every verdict after the
 * size check carries the list of gaps.
 */
#include "support/cycle_times.h"

#include <algorithm>
#include <string>

namespace tarn::testing {

::testing::AssertionResult RepeatsEvery(const std::vector<int64_t>& times_ms, int period_ms) {
  if (times_ms.size() < 3) {
    return ::testing::AssertionFailure() << "need three requests or more, got " << times_ms.size();
  }
  std::vector<int64_t> gaps;
  std::string shown;
  for (std::size_t i = 1; i < times_ms.size(); ++i) {
    gaps.push_back(times_ms[i] - times_ms[i - 1]);
    shown += (i > 1 ? " " : "") + std::to_string(gaps.back());
  }
  const int64_t p = period_ms;
  std::vector<int64_t> sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  // With an even number of gaps this is the upper of the two middle ones: 90 and 110 give 110.
  const int64_t median = sorted[sorted.size() / 2];
  const int64_t span = times_ms.back() - times_ms.front();
  const int64_t count = static_cast<int64_t>(gaps.size());
  // Each bound is in whole milliseconds: the median within 0.8p to 1.4p, the
  // mean within 0.84p to 1.5p, every gap at least 0.1p.
  if (median * 10 < p * 8 || median * 10 > p * 14) {
    return ::testing::AssertionFailure() << "median gap " << median << " ms, not about " << p << " (gaps " << shown
                                         << ")";
  }
  // Both sides are multiplied by count, so the mean is judged without a rounding division: p = 100
  // with 4 gaps accepts spans from 336 to 600.
  if (span * 100 < p * 84 * count || span * 10 > p * 15 * count) {
    return ::testing::AssertionFailure() << "span " << span << " ms over " << count << " gaps, not about " << p
                                         << " each (gaps " << shown << ")";
  }
  if (sorted.front() * 10 < p) {
    return ::testing::AssertionFailure() << "a burst: a gap of " << sorted.front() << " ms (gaps " << shown << ")";
  }
  return ::testing::AssertionSuccess() << "gaps " << shown;
}

}  // namespace tarn::testing
