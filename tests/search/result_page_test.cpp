// The parser of result pages and of the search states, on small answer
// texts.
#include "search/result_page.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

// A long line: 0 ITEM_DATA=1, 1 start, 2, 3, 4, 5, 6, 7 end, 8 duration, 9.
const std::string kLong = "ITEM_DATA=1,090315080559,12,MANUAL,0000000000,0000000000,34,090315081004,2:05,56";
const std::string kShort = "ITEM_DATA=1,091231235958,3,SCH,0,0,4";

TEST(ResultPage, ReadsLongAndShortLines) {
  ASSERT_GT(kLong.size(), 70u);
  ASSERT_GE(kShort.size(), 30u);
  const ResultPage page = ParseResultPage("MAX_ITEM_NO:2\r\n" + kLong + "\r\n" + kShort + "\r\n", 0, 0);
  ASSERT_EQ(page.detail, 0u);
  EXPECT_TRUE(page.has_total);
  EXPECT_EQ(page.total, 2);
  ASSERT_EQ(page.items.size(), 2u);
  const KivaraSearchResultEx& l = page.items[0];
  EXPECT_EQ(l.lField2, 12);
  EXPECT_STREQ(l.szStartTime, "2009/03/15 08:05:59");
  EXPECT_STREQ(l.szEndTime, "2009/03/15 08:10:04");
  EXPECT_STREQ(l.szField3, "MANUAL");
  EXPECT_EQ(l.lField6, 34);
  EXPECT_EQ(l.lDuration, 125);
  EXPECT_EQ(l.lField9, 56);
  const KivaraSearchResultEx& s = page.items[1];
  EXPECT_STREQ(s.szStartTime, "2009/12/31 23:59:58");
  EXPECT_STREQ(s.szEndTime, s.szStartTime);
  EXPECT_EQ(s.lField2, 3);
  EXPECT_EQ(s.lField6, 4);
  EXPECT_EQ(s.lDuration, 0);
  EXPECT_EQ(s.lField9, 0);

  const KivaraSearchResult plain = PlainResult(l);
  EXPECT_EQ(plain.lField2, 12);
  EXPECT_STREQ(plain.szEndTime, "2009/03/15 08:10:04");
  EXPECT_STREQ(plain.szField3, "MANUAL");
  EXPECT_EQ(plain.lField9, 56);
}

TEST(ResultPage, DurationField) {
  struct Case {
    const char* field;
    long seconds;
  } cases[] = {{"2:05", 125},     {"0:59", 59}, {"-1:30", -30}, {"123:00", 7380},
               {"1234:00", 7380}, {"7", 420},   {"1:5x", 65}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string line =
        "ITEM_DATA=1,090315080559,1,MANUAL,0000000000,0000000000,0,090315081004," + std::string(c.field) + ",0";
    ASSERT_GT(line.size(), 70u);
    const ResultPage page = ParseResultPage("MAX_ITEM_NO:1\r\n" + line + "\r\n", 0, 0);
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.items[0].lDuration, c.seconds);
  }
}

TEST(ResultPage, ItemCount) {
  struct Case {
    std::string page;
    uint32_t detail;
    bool not_ready;
    int32_t total;
  } cases[] = {
      {"MAX_ITEM_NO:0\r\n", 0, false, 0},  // no item lines needed
      {"MAX_ITEM_NO:5000\r\n" + kShort + "\r\n", 0, false, 3000},
      {"MAX_ITEM_NO=7\r\n" + kShort + "\r\n", 0, false, 7},
      {"MAX_ITEM_NO:*\r\n", 0, true, 0},
      {"MAX_ITEM_NO: 1*2\r\n", 0, true, 0},
      {"MAX_ITEM_NO:12a\r\n" + kShort + "\r\n", 709, false, 0},
      {"MAX_ITEM_NO:-1\r\n" + kShort + "\r\n", 709, false, 0},
      {"MAX_ITEM_NO:\r\n" + kShort + "\r\n", 709, false, 0},
      {"MAX_ITEM_NO:12", 709, false, 0},
      {"MAX_ITEM_NO\n", 709, false, 0},
      {"MAX_ITEM_NO:99999999999999999999\r\n" + kShort + "\r\n", 709, false, 0},  // 20 digits
      {"MAX_ITEM_NO:9999999999999999999\r\n" + kShort + "\r\n", 0, false, 3000},  // 19 digits
      {"ITEM_DATA\r\n", 709, false, 0},
      {"MAX_ITEM_NO:3\r\n", 709, false, 0},  // a count but no item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const ResultPage page = ParseResultPage(c.page, 0, 0);
    EXPECT_EQ(page.detail, c.detail);
    EXPECT_EQ(page.not_ready, c.not_ready);
    if (c.detail == 0 && !c.not_ready) {
      EXPECT_EQ(page.total, c.total);
    }
  }
}

// Once the count is known, later pages need no MAX_ITEM_NO, and reading
// stops at 16 items or at the count.
TEST(ResultPage, ItemsPerPageAndCount) {
  std::string many;
  for (int i = 0; i < 20; ++i) many += kShort + "\r\n";
  struct Case {
    int32_t to_read;
    int32_t read;
    std::size_t items;
  } cases[] = {{100, 0, 16}, {100, 90, 10}, {20, 19, 1}, {3000, 2999, 1}};
  for (const Case& c : cases) {
    const ResultPage page = ParseResultPage(many, c.to_read, c.read);
    EXPECT_EQ(page.detail, 0u);
    EXPECT_FALSE(page.has_total);
    EXPECT_EQ(page.items.size(), c.items);
  }
}

// Lines that end the page: too short, a separator missing, no CR LF.
TEST(ResultPage, MalformedLinesEndThePage) {
  struct Case {
    std::string second_line;
    std::size_t items;
  } cases[] = {
      {kShort, 3},
      {"ITEM_DATA=1,090315080559,1,M", 1},                                                    // 29 characters
      {"ITEM_DATA=1,090315080559,1,MANUAL,0", 1},                                             // short line, five fields
      {"ITEM_DATA=1,090315080559,12,MANUAL,00000000000000000000000000000000000,34,0903", 1},  // long, no 9
      {"ITEM_DATA", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second_line);
    const ResultPage page = ParseResultPage(kLong + "\r\n" + c.second_line + "\r\n" + kShort + "\r\n", 50, 0);
    EXPECT_EQ(page.detail, 0u);
    EXPECT_EQ(page.items.size(), c.items);
  }
  // No CR LF after the last item line: it is not read.
  EXPECT_EQ(ParseResultPage(kLong + "\r\n" + kShort, 50, 0).items.size(), 1u);
}

// Every field is read within its width, and a field is never read past its
// line.
TEST(ResultPage, FieldsStayWithinTheirWidths) {
  const std::string line = "ITEM_DATA=1,0903150805,99999999999999999999999,LONGKINDTEXT," + std::string(30, 'x') +
                           ",,-99999999999999999999,09,9999:99,12345678901234567890123";
  const ResultPage page = ParseResultPage(line + "\r\nMORE\r\n", 1, 0);
  ASSERT_EQ(page.items.size(), 1u);
  const KivaraSearchResultEx& r = page.items[0];
  EXPECT_EQ(r.lField2, 2147483647);
  EXPECT_STREQ(r.szField3, "LONGKIN");
  EXPECT_EQ(r.lField6, -2147483647 - 1);
  EXPECT_EQ(r.lDuration, 999 * 60 + 99);
  EXPECT_EQ(r.lField9, 2147483647);
  // The start time takes the twelve characters at position 12, whatever
  // they are; the end time those of field 7, within the line.
  EXPECT_STREQ(r.szStartTime, "2009/03/15 08:05:,9");
  EXPECT_STREQ(r.szEndTime, "2009/,9/99 9::99:,1");
  EXPECT_EQ(r.szStartTime[31], '\0');
}

TEST(ResultPage, SearchStates) {
  EXPECT_EQ(ReadSearchState("x STATUS:1 y STATUS:0"), SearchState::kFinished);
  EXPECT_EQ(ReadSearchState("STATUS:1\r\n"), SearchState::kRunning);
  EXPECT_EQ(ReadSearchState("STATUS:2\r\nstatus:0"), SearchState::kUnknown);
  EXPECT_EQ(ReadSearchState(""), SearchState::kUnknown);
}

}  // namespace
}  // namespace tarn
