/*
 * Table-driven checks of how values are picked out of a status text by key, read as integers and
 * turned into time text. A found value, even an empty one, has detail 0, and a failed search has
 * 709. The last test holds an index built once per text against the plain search.
 */
#include "status/status_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "status/recording_keys.h"

namespace tarn {
namespace {

TEST(StatusValue, FindsValuesInBothForms) {
  // A value runs from the first separator after its key to the CR LF, so " 39" keeps its blank and
  // ODD:a:b gives a:b.
  const std::string sdk = "ALARMSRC:2\r\nALARMMSG: 39\r\nALARMIND:\r\nODD:a:b\r\n";
  const std::string as = "REC_01CH=1\r\nREC_02CH=\r\nREC_03CH=x=y\r\n";
  struct Case {
    const std::string* text;
    const char* key;
    StatusSeparator sep;
    const char* value;
  };
  const Case cases[] = {
      {&sdk, "ALARMSRC", StatusSeparator::kColon, "2"},
      {&sdk, "ALARMMSG", StatusSeparator::kColon, " 39"},
      {&sdk, "ALARMIND", StatusSeparator::kColon, ""},
      {&sdk, "ODD", StatusSeparator::kColon, "a:b"},
      {&as, "REC_01CH", StatusSeparator::kEquals, "1"},
      {&as, "REC_02CH", StatusSeparator::kEquals, ""},
      {&as, "REC_03CH", StatusSeparator::kEquals, "x=y"},
      // No "=" anywhere after the key.
      {&sdk, "ALARM", StatusSeparator::kEquals, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const StatusValue v = FindStatusValue(*c.text, c.key, c.sep);
    if (c.value == nullptr) {
      EXPECT_EQ(v.detail, 709);
    } else {
      EXPECT_EQ(v.detail, 0);
      EXPECT_EQ(v.value, c.value);
    }
  }
}

TEST(StatusValue, MissingPartsGive709) {
  struct Case {
    std::string text;
    const char* key;
    StatusSeparator sep;
  };
  // The closing CR LF must be complete: a lone LF, a lone CR or the end of the text is not enough.
  // The explicit length 13 counts 10 characters, the NUL, CR and LF; without it the string would
  // end before the NUL.
  const Case cases[] = {
      {"ALARMSRC:1\r\n", "ALARMMSG", StatusSeparator::kColon},
      {"ALARMSRC=1\r\n", "ALARMSRC", StatusSeparator::kColon},
      {"ALARMSRC:1\n", "ALARMSRC", StatusSeparator::kColon},
      {"ALARMSRC:1\r", "ALARMSRC", StatusSeparator::kColon},
      {"REC_01CH=1", "REC_01CH", StatusSeparator::kEquals},
      {std::string("REC_01CH=1\0\r\n", 13), "REC_01CH", StatusSeparator::kEquals},
      {"", "REC_01CH", StatusSeparator::kEquals},
      {"REC_01CH=1\r\n", "", StatusSeparator::kEquals},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FindStatusValue(c.text, c.key, c.sep).detail, 709);
  }
}

TEST(StatusValue, DecimalReading) {
  // Blanks and one sign may lead, reading stops at the first other character, and no digits give
  // 0. Out-of-range values are held at the limit, so 2147483648 gives 2147483647, however many
  // leading zeros are allowed.
  const std::pair<const char*, int32_t> cases[] = {
      {"12", 12},
      {" \t-7", -7},
      {"+5x9", 5},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"--1", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},
      {"0000000000000000000000042", 42},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ReadStatusInteger(text), value) << '"' << text << '"';
  }
}

TEST(StatusValue, DeviceTimeText) {
  // Two characters are taken after each key, and the year's go behind a fixed 20, so 09 becomes
  // 2009.
  EXPECT_EQ(DeviceTimeText("YY=09\r\nMM=12\r\nDD=31\r\nHH=23\r\nMM=58\r\nSS=07\r\n"), "2009/12/31 23:58:07");
  // Each key is searched from after the previous one: entries before "YY="
  // do not count, and the second "MM=" is the minute.
  EXPECT_EQ(DeviceTimeText("SS=99 MM=77 YY=24 MM=01 DD=02 HH=03 MM=04 SS=05"), "2024/01/02 03:04:05");
  // A missing key gives "00" and the rest is still read.
  EXPECT_EQ(DeviceTimeText("YY=24\r\nMM=06\r\nHH=10\r\nMM=20\r\nSS=30\r\n"), "2024/06/00 10:20:30");
  EXPECT_EQ(DeviceTimeText(""), "2000/00/00 00:00:00");
  // Fewer than two characters after the last key.
  EXPECT_EQ(DeviceTimeText("YY=24MM=01DD=02HH=03MM=04SS=5"), "2024/01/02 03:04:00");
}

TEST(StatusValue, PcTimeTextHasTwoBlanks) {
  const std::string text = PcTimeText(CalendarTime{2024, 3, 9, 7, 5, 1});
  EXPECT_EQ(text, "2024/03/09  07:05:01");
  EXPECT_EQ(text.size(), 20u);
  // The lowest 32-bit year is printed whole; it is written as a subtraction because 2147483648
  // does not fit a 32-bit int.
  EXPECT_EQ(PcTimeText(CalendarTime{-2147483647 - 1, 12, 31, 23, 59, 60}), "-2147483648/12/31  23:59:60");
}

TEST(StatusValue, AlarmNormalisation) {
  struct Case {
    AlarmValues in;
    AlarmValues out;
  };
  // In these rows a first number of 2 becomes 1 and the middle one stays. A last number of 39
  // becomes 1, while 4, 5, 7 and 40 give 4; zero and negatives stay.
  const Case cases[] = {
      {{0, 3, 39}, {0, 3, 1}}, {{1, 1, 7}, {1, 1, 4}},     {{2, 1, 4}, {1, 1, 4}},  {{3, 2, 5}, {3, 2, 4}},
      {{0, 0, 0}, {0, 0, 0}},  {{-1, 9, -3}, {-1, 9, -3}}, {{2, 0, 40}, {1, 0, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormaliseAlarm(c.in), c.out) << c.in.indication << ' ' << c.in.source << ' ' << c.in.message;
  }
}

// The one-pass index of the recording entries answers as the search, on
// texts made to trip it: overlapping and repeated keys, a key inside other
// text, a key with no '=' on its line, three-digit and negative numbers, a NUL
// byte, a text that ends inside a key.
TEST(StatusValue, RecordingIndexAnswersAsTheSearch) {
  const std::string texts[] = {
      "REC_01CH=1\r\nREC_02CH=0\r\nREC_64CH=1\r\n",
      "REC_REC_03CH=1\r\nREC_03CH=0\r\n",
      "xREC_04CHx=7\r\nREC_04CH=2\r\n",
      "REC_05CH\r\nNEXT=3\r\n",
      "REC_5CH=1\r\nREC_005CH=2\r\nREC_100CH=3\r\nREC_-1CH=4\r\n",
      std::string("REC_06CH=1\r\n\0REC_07CH=1\r\n", 25),
      "REC_08CH=1",
      "REC_00CH=0\r\nREC_99CH=9\r\nREC_0",
      "",
  };
  for (const std::string& text : texts) {
    const RecordingKeys keys(text);
    // The range passes two digits at both ends. %02d sets only a minimum width, so 5 gives
    // REC_05CH, 100 gives REC_100CH and -1 gives REC_-1CH.
    for (int32_t channel = -2; channel <= 101; ++channel) {
      char key[32];
      std::snprintf(key, sizeof key, "REC_%02dCH", static_cast<int>(channel));
      SCOPED_TRACE(::testing::Message() << key << " in " << text.substr(0, 40));
      const StatusValue want = FindStatusValue(text, key, StatusSeparator::kEquals);
      const StatusValue got = keys.Find(channel);
      EXPECT_EQ(got.detail, want.detail);
      EXPECT_EQ(got.value, want.value);
      // Equal addresses show that both chose the same occurrence, which equal contents alone would
      // not when a key repeats.
      EXPECT_EQ(got.value.data(), want.value.data());
    }
  }
  const RecordingKeys keys(texts[1]);
  // Pins the answer itself: the key inside REC_REC_03CH comes first, so its 1 wins over the later
  // 0.
  EXPECT_EQ(keys.Find(3).value, "1");
}

}  // namespace
}  // namespace tarn
