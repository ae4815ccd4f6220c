/*
 * Checks the containers CKivaraSearchResult and CKivaraSearchResultEx with one set of tests, run
 * once for each pair of container and record type. Records carry a number in lField2, so a test
 * can tell which one came back. The container works as a queue: AddResult appends, GetResult reads
 * by a position that starts at 1, and GetAndDelete takes the oldest. Failures are -1 for an empty
 * container, -2 for a null pointer and -3 for a position outside the list.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kivara/kivara.h"

namespace {

// Fills the two members that both record types share; n = 3 gives the start time "2026/01/03
// 00:00:00".
template <typename Record>
Record Numbered(long n) {
  Record r{};
  r.lField2 = n;
  std::snprintf(r.szStartTime, sizeof(r.szStartTime), "2026/01/%02ld 00:00:00", n);
  return r;
}

template <typename Container>
class SearchResultTest : public ::testing::Test {};

struct Plain {
  using Container = CKivaraSearchResult;
  using Record = KivaraSearchResult;
};
struct Extended {
  using Container = CKivaraSearchResultEx;
  using Record = KivaraSearchResultEx;
};
using Kinds = ::testing::Types<Plain, Extended>;
TYPED_TEST_SUITE(SearchResultTest, Kinds);

TYPED_TEST(SearchResultTest, DefaultRecordHasField2One) {
  typename TypeParam::Record r;
  EXPECT_EQ(r.lField2, 1);
  EXPECT_EQ(r.lField9, 0);
  EXPECT_EQ(r.szStartTime[0], '\0');
}

TYPED_TEST(SearchResultTest, EmptyContainer) {
  typename TypeParam::Container c;
  typename TypeParam::Record r;
  EXPECT_EQ(c.GetListCount(), 0);
  EXPECT_EQ(c.GetResult(1, &r), -1);
  EXPECT_EQ(c.GetResult(1, nullptr), -1);  // empty is checked first
  EXPECT_EQ(c.GetAndDelete(&r), -1);
  EXPECT_EQ(c.Clear(), 0);
}

TYPED_TEST(SearchResultTest, PositionsCountFromTheOldest) {
  using Record = typename TypeParam::Record;
  typename TypeParam::Container c;
  for (long n = 1; n <= 3; ++n) ASSERT_EQ(c.AddResult(Numbered<Record>(n)), 0);
  Record r;
  EXPECT_EQ(c.GetListCount(), 3);
  // With three records the positions 1 to 3 exist, so 0 and 4 are just outside.
  EXPECT_EQ(c.GetResult(0, &r), -3);
  EXPECT_EQ(c.GetResult(4, &r), -3);
  EXPECT_EQ(c.GetResult(2, nullptr), -2);
  EXPECT_EQ(c.GetAndDelete(nullptr), -2);
  ASSERT_EQ(c.GetResult(3, &r), 0);
  EXPECT_EQ(r.lField2, 3);
  EXPECT_STREQ(r.szStartTime, "2026/01/03 00:00:00");

  ASSERT_EQ(c.GetAndDelete(&r), 0);
  EXPECT_EQ(r.lField2, 1);
  EXPECT_EQ(c.GetListCount(), 2);
  // The removal moves the others up: position 1 now holds record 2.
  ASSERT_EQ(c.GetResult(1, &r), 0);
  EXPECT_EQ(r.lField2, 2);

  while (c.GetAndDelete(&r) == 0) {
  }
  EXPECT_EQ(c.GetListCount(), 0);
  ASSERT_EQ(c.AddResult(Numbered<Record>(7)), 0);
  EXPECT_EQ(c.GetListCount(), 1);
  c.Clear();
  EXPECT_EQ(c.GetListCount(), 0);
}

TYPED_TEST(SearchResultTest, CopiesAreIndependent) {
  using Record = typename TypeParam::Record;
  typename TypeParam::Container a;
  a.AddResult(Numbered<Record>(1));
  a.AddResult(Numbered<Record>(2));
  typename TypeParam::Container b(a);
  typename TypeParam::Container c;
  // A record of its own goes in first, so a count of 2 and not 3 shows that assignment replaces
  // the content.
  c.AddResult(Numbered<Record>(9));
  c = a;
  a.Clear();
  EXPECT_EQ(b.GetListCount(), 2);
  EXPECT_EQ(c.GetListCount(), 2);
  Record r;
  ASSERT_EQ(c.GetAndDelete(&r), 0);
  EXPECT_EQ(r.lField2, 1);
  EXPECT_EQ(b.GetListCount(), 2);
  // Assigned to itself (through a second name, as code that does it by
  // accident would), it keeps its one record.
  const typename TypeParam::Container& same = c;
  c = same;
  EXPECT_EQ(c.GetListCount(), 1);
}

}  // namespace
