// The readers of the pages that fill the current-information store: where
// the pairs begin, the status page's clock, the settings page's quoted
// values and preset names, and the pages they refuse.
#include "info/info_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

using Pairs = InfoPairs;

TEST(InfoPagesTest, KeyValuePages) {
  struct Case {
    const char* name;
    // A std::string built with an explicit length can carry a NUL byte. Built from a plain
    // literal, the page would end there and the case would test nothing.
    std::string page;
    // After the tag, text before it is ignored, as junk=1 shows, and a page without a tag is read
    // from its start. At the second line, the first is dropped whatever it holds, which is why
    // several pages open with an empty line.
    PairsStart start;
    // Text without '=' gives 999 only while no pair has been found; after one, as with </HTML>, it
    // just ends the reading with 0. A value without its line end gives 999 even then, but the
    // pairs before it stay in the list.
    int detail;
    Pairs pairs;
  } cases[] = {
      {"information page after its tag",
       "junk=1\r\n<HTML>\r\nA=1\r\nB=two words\r\n</HTML>\r\n",
       PairsStart::kAfterHtmlTag,
       0,
       {{"A", "1"}, {"B", "two words"}}},
      {"information page without a tag", "A=1\r\nB=\r\n", PairsStart::kAfterHtmlTag, 0, {{"A", "1"}, {"B", ""}}},
      {"first line skipped",
       "<HTML>\r\nCH_NUM=16\r\nS_TIME=00\r\n</HTML>\r\n",
       PairsStart::kAtSecondLine,
       0,
       {{"CH_NUM", "16"}, {"S_TIME", "00"}}},
      {"a single line is the skipped first line", "A=1\r\n", PairsStart::kAtSecondLine, 999, {}},
      {"a value may hold '='", "\r\nURL=a=b\r\n", PairsStart::kAtSecondLine, 0, {{"URL", "a=b"}}},
      {"duplicates are all returned",
       "\r\nK=first\r\nK=second\r\n",
       PairsStart::kAtSecondLine,
       0,
       {{"K", "first"}, {"K", "second"}}},
      {"no '=' at all", "<HTML>\r\nnothing here\r\n", PairsStart::kAtSecondLine, 999, {}},
      {"empty page", "", PairsStart::kAfterHtmlTag, 999, {}},
      {"last value without its line end", "\r\nA=1\r\nB=2", PairsStart::kAtSecondLine, 999, {{"A", "1"}}},
      {"tag at the very end", "<HTML>", PairsStart::kAfterHtmlTag, 999, {}},
      {"text after a NUL byte is not read",
       std::string("\r\nA=1\r\n\0B=2\r\n", 14),
       PairsStart::kAtSecondLine,
       0,
       {{"A", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pairs pairs;
    EXPECT_EQ(ReadInfoPairs(c.page, c.start, &pairs), c.detail);
    // The comparison covers order and duplicates: choosing the first of two equal keys is left to
    // the caller.
    EXPECT_EQ(pairs, c.pairs);
  }
}

// A missing clock part fails the page before any pair is delivered: with no HH, even MM=03 is
// absent from the result. On success CUR_TIME comes first, and HH and SS are left out of the
// pairs. Padding touches the clock alone, so MM=5 gives 07:05:09 but stays "5" as a pair.
TEST(InfoPagesTest, StatusPageClock) {
  struct Case {
    const char* name;
    std::string page;
    int detail;
    Pairs pairs;
  } cases[] = {
      // The month and the minutes are both "MM": the clock takes the one
      // after HH, the pairs keep both in page order.
      {"clock and pairs",
       "STATUS\r\nREC=1\r\nYY=26\r\nMM=12\r\nHH=07\r\nMM=05\r\nSS=09\r\nREC_01CH=0\r\n",
       0,
       {{"CUR_TIME", "07:05:09"}, {"REC", "1"}, {"YY", "26"}, {"MM", "12"}, {"MM", "05"}, {"REC_01CH", "0"}}},
      {"single digits are padded", "\r\nHH=7\r\nMM=5\r\nSS=9\r\n", 0, {{"CUR_TIME", "07:05:09"}, {"MM", "5"}}},
      {"first line is not searched",
       "HH=01\r\nHH=02\r\nMM=03\r\nSS=04\r\n",
       0,
       {{"CUR_TIME", "02:03:04"}, {"MM", "03"}}},
      {"no HH", "\r\nMM=03\r\nSS=04\r\n", 999, {}},
      {"MM only before HH", "\r\nMM=03\r\nHH=02\r\nSS=04\r\n", 999, {}},
      {"no SS", "\r\nHH=02\r\nMM=03\r\n", 999, {}},
      {"SS without its line end", "\r\nHH=02\r\nMM=03\r\nSS=04", 999, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pairs pairs;
    EXPECT_EQ(ReadStatusPage(c.page, &pairs), c.detail);
    EXPECT_EQ(pairs, c.pairs);
  }
}

// Names in the list are split at the sequence "," with its quotes, so the comma in "Hall, east"
// stays inside the name. An empty list yields no pair, while an empty ordinary value yields a pair
// with empty text.
TEST(InfoPagesTest, SettingsPage) {
  struct Case {
    const char* name;
    std::string page;
    // The closing quote ends a value here, so B="2" at the end of the page is accepted without a
    // line end, unlike in ReadInfoPairs. An unclosed quote gives 999 and keeps the pairs before
    // it.
    int detail;
    Pairs pairs;
  } cases[] = {
      {"quoted values and three preset names",
       "SETDATA\r\nCAM_NAME=\"CM 104\"\r\nPREPOSINAME=\"\"Gate\",\"Hall, east\",\"Yard\"\"\r\nSTIME=\"0\"\r\n",
       0,
       {{"CAM_NAME", "CM 104"},
        {"PREPOSINAME_01", "Gate"},
        {"PREPOSINAME_02", "Hall, east"},
        {"PREPOSINAME_03", "Yard"},
        {"STIME", "0"}}},
      {"empty value and empty list", "SETDATA\r\nA=\"\"\r\nPREPOSINAME=\"\"\r\n", 0, {{"A", ""}}},
      {"an empty name keeps its number",
       "\r\nPREPOSINAME=\"\"\",\"B\"\"\r\n",
       0,
       {{"PREPOSINAME_01", ""}, {"PREPOSINAME_02", "B"}}},
      {"last name without its closing quote",
       "\r\nPREPOSINAME=\"\"A\",\"B\"\r\n",
       0,
       {{"PREPOSINAME_01", "A"}, {"PREPOSINAME_02", "B"}}},
      {"last line without its line end", "\r\nA=\"1\"\r\nB=\"2\"", 0, {{"A", "1"}, {"B", "2"}}},
      {"trailing lines without quotes", "\r\nA=\"1\"\r\n</END>\r\n", 0, {{"A", "1"}}},
      {"no quote at all", "SETDATA\r\nA=1\r\n", 999, {}},
      {"unclosed value on the last line", "\r\nA=\"1\"\r\nB=\"2", 999, {{"A", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pairs pairs;
    EXPECT_EQ(ReadSettingsPage(c.page, &pairs), c.detail);
    EXPECT_EQ(pairs, c.pairs);
  }
}

}  // namespace
}  // namespace tarn
