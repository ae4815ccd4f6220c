// Checking that requests repeat on a fixed cycle, from the times the device
// received them, with bounds wide enough for a heavily loaded machine.
#ifndef TARN_TESTS_SUPPORT_CYCLE_TIMES_H_
#define TARN_TESTS_SUPPORT_CYCLE_TIMES_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarn::testing {

// Success when times_ms (at least three, in order of arrival) are the starts
// of successive cycles of period_ms: the median gap and the mean gap over
// the whole span are near the period (half or twice the period fails), and
// no two requests come together (a burst). A single late request, which
// makes its gap longer and the next one shorter, passes.
::testing::AssertionResult RepeatsEvery(const std::vector<int64_t>& times_ms, int period_ms);

}  // namespace tarn::testing

#endif  // TARN_TESTS_SUPPORT_CYCLE_TIMES_H_
