// The two value conversions of continuous control, directly.
#include "camera/control_rules.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(ControlRulesTest, SixteenStepAndSignCode) {
  struct Case {
    int32_t v, sixteen, sign;
  } cases[] = {
      {0, 0, 0},    {1, 1, 2},   {16, 1, 2},   {17, 2, 2},   {100, 7, 2},
      {256, 16, 2}, {-1, -1, 1}, {-16, -1, 1}, {-17, -2, 1}, {-256, -16, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SixteenStep(c.v), c.sixteen) << c.v;
    EXPECT_EQ(SignCode(c.v), c.sign) << c.v;
  }
}

}  // namespace
}  // namespace tarn
