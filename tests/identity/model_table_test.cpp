/*
 * Pins down the two model tables and the functions that read them: the row order, the search by
 * text, and the steps from a model identifier to its class, family and channel count. The searches
 * take the first row whose text occurs in the answer, so the order of the rows is part of the
 * behavior, and several tests guard it. A new row needs its identifier in the expected lists here
 * and a place where no earlier row hides it.
 */
#include "identity/model_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn {
namespace {

TEST(ModelTable, RowsCarryTheIdentifiersInTableOrder) {
  // The identifiers are not sorted and some repeat, since several texts can share one, as the
  // three rows with 0 do.
  std::vector<int32_t> expected = {0,   0,   0,   1,   1,   9,   10,  3,   4,   5,   6,   2,   7,
                                   8,   12,  13,  101, 102, 103, 103, 105, 106, 107, 117, 113, 114,
                                   115, 118, 116, 108, 104, 109, 110, 111, 112, 201, 202, 203};
  for (int32_t id = 119; id <= 136; ++id) expected.push_back(id);
  // Must hold before the loop, which indexes the table by the length of the expected list.
  ASSERT_EQ(expected.size(), std::size(kModelTable));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(kModelTable[i].model_id, expected[i]) << "row " << i + 1;
  }

  std::vector<int32_t> channel = {101, 103, 103, 105, 106, 106, 107, 117, 113, 114, 115,
                                  118, 116, 108, 104, 109, 109, 111, 111, 201, 202, 203};
  for (int32_t id = 119; id <= 136; ++id) channel.push_back(id);
  channel.push_back(998);
  ASSERT_EQ(channel.size(), std::size(kChannelModelTable));
  for (std::size_t i = 0; i < channel.size(); ++i) {
    EXPECT_EQ(kChannelModelTable[i].model_id, channel[i]) << "row " << i + 1;
  }
  // The last of 41 rows: 22 listed, 18 from the range 119 to 136, and this one for "no camera".
  EXPECT_STREQ(kChannelModelTable[40].text, "--");
}

// No row may be hidden by an earlier one: a device that writes a row's text
// (with a prefix, as cameras do) must find that very row.
TEST(ModelTable, EveryRowIsFoundByItsOwnText) {
  for (const ModelRow& row : kModelTable) {
    const std::string answer = std::string("MODEL=KV-") + row.text + "\r\n";
    const ModelMatch match = FindModelRow(answer);
    ASSERT_NE(match.row, nullptr) << row.text;
    // Addresses are compared because rows may share an identifier, which would hide a wrong match.
    EXPECT_EQ(match.row, &row) << row.text;
    // "MODEL=KV-" has 9 characters, so the row's text starts at offset 9.
    EXPECT_EQ(match.position, 9u);
  }
  for (const ModelRow& row : kChannelModelTable) {
    // Repeats the first-match search by hand, with the row's own text as the answer.
    const ModelRow* first = nullptr;
    for (const ModelRow& r : kChannelModelTable) {
      if (std::string(row.text).find(r.text) != std::string::npos) {
        first = &r;
        break;
      }
    }
    EXPECT_EQ(first, &row) << row.text;
  }
}

TEST(ModelTable, FirstRowInTableOrderWinsWhereverItStands) {
  // "CM-101" stands before "BRK-1650" in the text, but the recorder row is
  // earlier in the table.
  const ModelMatch match = FindModelRow("CM-101 BRK-1650");
  ASSERT_NE(match.row, nullptr);
  EXPECT_STREQ(match.row->text, "BRK-1650");
  // The position belongs to the row that won, after the 7 characters of "CM-101 ", and not to the
  // first model in the text.
  EXPECT_EQ(match.position, 7u);
  // A variant with a suffix is found as the variant.
  EXPECT_STREQ(FindModelRow("xBRK-1650Hx").row->text, "BRK-1650H");
  // "CM-103W" also contains "CM-103", so the longer text must stand earlier in the table.
  EXPECT_STREQ(FindModelRow("KV-CM-103W").row->text, "CM-103W");
  EXPECT_EQ(FindModelRow("cm-101 brk-1650").row, nullptr);  // case matters
  EXPECT_EQ(FindModelRow("").row, nullptr);
}

TEST(ModelTable, ClassFamilyAndChannelCount) {
  struct Case {
    int32_t model_id;
    int32_t model_class;
    int32_t device_type;  // -1: fits every family
    int32_t channels;
  };
  // Recorder identifiers are their own class, while cameras share class 100 and encoders 200. 199
  // is in no table row and still gets class 100, so the class comes from the range and not from a
  // lookup.
  const Case cases[] = {
      {0, 0, 0, 16},    {1, 1, 0, 9},     {2, 2, 1, 32},    {3, 3, 1, 16},      {4, 4, 1, 16},
      {5, 5, 1, 32},    {6, 6, 1, 32},    {7, 7, 1, 64},    {8, 8, 1, 64},      {9, 9, 4, 16},
      {10, 10, 4, 16},  {12, 12, 1, 16},  {13, 13, 1, 16},  {101, 100, 2, 1},   {136, 100, 2, 1},
      {199, 100, 2, 1}, {201, 200, 3, 4}, {203, 200, 3, 4}, {999, 999, -1, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model_id);
    EXPECT_EQ(ModelClassOf(c.model_id), c.model_class);
    const auto implied = ImpliedDeviceType(c.model_class);
    if (c.device_type < 0) {
      EXPECT_FALSE(implied.has_value());
    } else {
      EXPECT_EQ(implied, c.device_type);
    }
    // -7 marks "unchanged"; the DeviceType only matters for class 999.
    EXPECT_EQ(DeriveChannelCount(c.model_class, 9, -7), c.channels);
  }
  // Class 11 belongs to no family, so the count passed in, 5, comes back unchanged.
  EXPECT_FALSE(ImpliedDeviceType(11).has_value());
  EXPECT_EQ(DeriveChannelCount(11, 0, 5), 5);
}

// Class 999 says nothing about the size of the device, so the configured family decides.
TEST(ModelTable, UnidentifiedModelCountsChannelsByDeviceType) {
  const std::pair<int32_t, int32_t> cases[] = {
      {kBrisk, 16}, {kCobalt, 16}, {kCamera, 1}, {kEncoder, 4}, {kFlint, 16},
  };
  for (const auto& [type, channels] : cases) {
    EXPECT_EQ(DeriveChannelCount(999, type, -7), channels) << type;
  }
}

TEST(ModelTable, ChannelModelLookup) {
  // Some models are found only with the trailing "x" or "*": "CM-109*" gives 109, but plain
  // "CM-109" gives 999. Others, such as "CM-106", match without it. "--" gives 998 and text that
  // matches no row 999.
  const std::pair<const char*, int32_t> cases[] = {
      {"CM-10x", 101},                       // 101 and 102 are reported so
      {"KV-CM-10x", 101},  {"CM-101", 999},  // the family text needs its "x"
      {"CM-102", 999},     {"CM-103Wx", 103}, {"CM-103x", 103}, {"CM-103", 999}, {"CM-106x", 106},
      {"CM-106", 106},     {"CM-109x", 109},  {"CM-109*", 109}, {"CM-109", 999}, {"CM-110", 999},
      {"CM-111*", 111},    {"CM-112", 999},   {"EN-202", 202},  {"CM-136", 136}, {"--", 998},
      {"-- none --", 998}, {"", 999},         {"unknown", 999}, {"cm-10x", 999},
  };
  for (const auto& [text, id] : cases) {
    EXPECT_EQ(LookupChannelModelId(text), id) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace tarn
