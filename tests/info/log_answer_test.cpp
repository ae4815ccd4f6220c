// The log list reader: entry counts, pieces per family and log, the network
// log's name tables, time differences and fields that must not overrun.
#include "info/log_answer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace tarn {
namespace {

// One entry of double-quoted values separated by commas.
std::string Entry(const std::vector<std::string>& values) {
  std::string line;
  // The separator depends on whether line is still empty. An empty first value already leaves two
  // quotes in line, so the next value still gets its comma. Values are not escaped, so a quote
  // inside one would end it early.
  for (const std::string& v : values) line += (line.empty() ? "\"" : ",\"") + v + "\"";
  return line + "\r\n";
}

// The announced count is independent of the entries passed in, so a test can announce three and
// supply one, or announce a negative number.
std::string Answer(int announced, const std::string& entries) {
  return "<HTML>\r\n_LOG_NO:" + std::to_string(announced) + "\r\n" + entries + "</HTML>\r\n";
}

// Records pre-filled with a pattern, so that untouched records show.
std::vector<KivaraLogInfo> Dirty(std::size_t n) {
  std::vector<KivaraLogInfo> records(n);
  // Overwriting the raw bytes requires KivaraLogInfo to stay a plain struct; a member with a
  // constructor, such as std::string, would be corrupted here.
  std::memset(records.data(), 0x5a, sizeof(KivaraLogInfo) * n);
  return records;
}

// The comparison covers raw bytes, so padding and the unused tails of the text members must be
// zero as well, not just the values.
bool IsZero(const KivaraLogInfo& record) {
  static const KivaraLogInfo zero{};
  return std::memcmp(&record, &zero, sizeof zero) == 0;
}

// A text that fills its member has no terminator, so the search for one stops at size; strlen
// would run on into whatever follows.
std::string Field(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

TEST(LogAnswerTest, EntryCountsAndZeroing) {
  struct Case {
    const char* name;
    int announced;
    int present;  // entries in the answer
    // The number of records the caller asks for. filled is the smaller of announced and count, or
    // 0 for a negative announcement even though an entry is present: 50 announced with count 10
    // fill 10, and 2 announced with count 5 fill 2.
    long count;
    int filled;
  } cases[] = {
      {"no entries", 0, 0, 4, 0},
      {"more announced than asked", 50, 50, 10, 10},
      {"fewer announced than asked", 2, 2, 5, 2},
      {"negative count", -3, 1, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string entries;
    // Entry numbers start at 1, so record i must hold i + 1, which also proves that the entries
    // keep their order.
    for (int i = 1; i <= c.present; ++i) entries += Entry({std::to_string(i), "2026/12/01 10:00:00", "1", "TEXT"});
    // Two more records than count: those must stay as they were.
    std::vector<KivaraLogInfo> records = Dirty(static_cast<std::size_t>(c.count) + 2);
    const LogReadResult r = ReadLogAnswer(Answer(c.announced, entries), 0, LogKind::kAccess, records.data(), c.count);
    EXPECT_EQ(r.detail, 0);
    for (long i = 0; i < c.count; ++i) {
      if (i < c.filled) {
        EXPECT_EQ(records[i].lValue1, i + 1);
        EXPECT_EQ(Field(records[i].szValue4, sizeof(records[i].szValue4)), "TEXT");
      } else {
        // Asked for but not filled: the reader has to clear the 0x5a pattern here instead of
        // leaving old bytes for the caller.
        EXPECT_TRUE(IsZero(records[i])) << "record " << i;
      }
    }
    for (std::size_t i = static_cast<std::size_t>(c.count); i < records.size(); ++i) {
      EXPECT_EQ(records[i].lValue1, Dirty(1)[0].lValue1) << "record " << i << " written past count";
    }
  }
  // A count no array of records can have: nothing is written (its size in
  // bytes would wrap around).
  for (const long count : {LONG_MAX, LONG_MAX / 100, 2147483648L}) {
    SCOPED_TRACE(count);
    std::vector<KivaraLogInfo> records = Dirty(2);
    // Just two records stand behind the pointer, so a reader that cleared count records before
    // testing count would write far outside the vector.
    const LogReadResult r = ReadLogAnswer(Answer(1, Entry({"1", "T", "1", "X"})), 0, LogKind::kAccess, records.data(),
                                          count);
    EXPECT_EQ(r.filled, 0);
    EXPECT_EQ(records[0].lValue1, Dirty(1)[0].lValue1);
  }
}

TEST(LogAnswerTest, ValuesOfEachFamilyAndLog) {
  struct Case {
    const char* name;
    int32_t device_type;
    LogKind kind;
    // In access, event and error entries the first four values go to lValue1, szValue2, lValue3
    // and szValue4. In network entries the fourth and fifth are identifiers turned into names: 6
    // gives "HTTP" in szProtocol and 43 gives "<HTTP>TIMEOUT" in szValue4, while 9 and 60 lie
    // beyond the tables and give "PROTOCOL_ID_9" and "NETWORK_LOG_ID_60". In the rows for device
    // types 1 and 4 the last value is the time difference.
    std::vector<std::string> values;
    long value1, value3, time_diff;
    std::string value2, protocol, value4;
  } cases[] = {
      {"brisk access",
       0,
       LogKind::kAccess,
       {"12", "2026/12/01 10:00:00", "3", "USER LOGIN"},
       12,
       3,
       0,
       "2026/12/01 10:00:00",
       "",
       "USER LOGIN"},
      {"cobalt access, negative difference",
       1,
       LogKind::kAccess,
       {"7", "T", "1", "LOGIN", "-01:30"},
       7,
       1,
       -90,
       "T",
       "",
       "LOGIN"},
      {"flint event",
       4,
       LogKind::kEvent,
       {"9999", "T", "64", "REC START", "+09:00"},
       9999,
       64,
       540,
       "T",
       "",
       "REC START"},
      {"brisk network", 0, LogKind::kNetwork, {"1", "T", "0", "6", "43", "5"}, 1, 0, 0, "T", "HTTP", "<HTTP>TIMEOUT"},
      {"cobalt network beyond the tables",
       1,
       LogKind::kNetwork,
       {"2", "T", "0", "9", "60", "0", "+05:45"},
       2,
       0,
       345,
       "T",
       "PROTOCOL_ID_9",
       "NETWORK_LOG_ID_60"},
      {"last table rows are empty",
       1,
       LogKind::kNetwork,
       {"3", "T", "0", "7", "53", "0", "+00:00"},
       3,
       0,
       0,
       "T",
       "",
       ""},
      {"negative identifiers",
       0,
       LogKind::kNetwork,
       {"4", "T", "0", "-1", "-2", "0"},
       4,
       0,
       0,
       "T",
       "PROTOCOL_ID_-1",
       "NETWORK_LOG_ID_-2"},
      {"numbers too long are left out",
       1,
       LogKind::kError,
       {"12345", "T", "123", "E", "+01:00"},
       0,
       0,
       60,
       "T",
       "",
       "E"},
      {"identifier too long reads as 0",
       0,
       LogKind::kNetwork,
       {"5", "T", "0", "00006", "00042", "0"},
       5,
       0,
       0,
       "T",
       "STMP",
       "<SMTP>MAIL_SEND"},
      {"33 characters of value 2 are left out",
       0,
       LogKind::kAccess,
       {"1", std::string(33, 'a'), "1", "X"},
       1,
       1,
       0,
       "",
       "",
       "X"},
      {"129 characters of value 4 are left out",
       0,
       LogKind::kAccess,
       {"1", "T", "1", std::string(129, 'b')},
       1,
       1,
       0,
       "T",
       "",
       ""},
      {"empty values are skipped", 1, LogKind::kAccess, {"", "", "", "", ""}, 0, 0, 0, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KivaraLogInfo record{};
    const LogReadResult r = ReadLogAnswer(Answer(1, Entry(c.values)), c.device_type, c.kind, &record, 1);
    // An empty or overlong value is no error: it is dropped alone and the values after it still
    // reach their own members. "9999" fits lValue1 but "12345" leaves it 0, and "64" fits lValue3
    // but "123" does not. An overlong identifier becomes 0, which is a real table row, so "00006"
    // yields "STMP".
    ASSERT_EQ(r.detail, 0);
    EXPECT_EQ(record.lValue1, c.value1);
    EXPECT_EQ(record.lValue3, c.value3);
    EXPECT_EQ(record.lTimeDiff, c.time_diff);
    EXPECT_EQ(Field(record.szValue2, sizeof(record.szValue2)), c.value2);
    EXPECT_EQ(Field(record.szProtocol, sizeof(record.szProtocol)), c.protocol);
    EXPECT_EQ(Field(record.szValue4, sizeof(record.szValue4)), c.value4);
  }
}

// Texts that fill their member exactly are kept whole, without a terminator
// and without touching the member after them.
TEST(LogAnswerTest, FullFieldsStayInsideTheirMember) {
  struct Padded {
    KivaraLogInfo record;
    // Sits behind the record and keeps its pattern unless something writes past the record's end.
    char guard[8];
  };
  Padded p;
  std::memset(&p, 0x5a, sizeof p);
  const std::string value2(32, 'v');
  const std::string value4(128, 'w');
  ASSERT_EQ(
      ReadLogAnswer(Answer(1, Entry({"1", value2, "2", value4, "+00:07"})), 1, LogKind::kAccess, &p.record, 1).detail,
      0);
  // The length is given explicitly because the full member has no terminator to stop at.
  EXPECT_EQ(std::string(p.record.szValue2, 32), value2);
  EXPECT_EQ(std::string(p.record.szValue4, 128), value4);
  EXPECT_EQ(p.record.lTimeDiff, 7);
  EXPECT_EQ(p.record.lValue3, 2);
  for (char g : p.guard) EXPECT_EQ(g, 0x5a);

  // "PROTOCOL_ID_-999" is as long as szProtocol.
  KivaraLogInfo network{};
  // The prefix has 12 characters and "-999" adds 4, exactly the 16 of szProtocol, so a terminator
  // written after the name would land outside the member.
  ASSERT_EQ(
      ReadLogAnswer(Answer(1, Entry({"1", "T", "0", "-999", "43", "0"})), 0, LogKind::kNetwork, &network, 1).detail, 0);
  EXPECT_EQ(std::string(network.szProtocol, 16), "PROTOCOL_ID_-999");
  EXPECT_EQ(Field(network.szValue4, sizeof(network.szValue4)), "<HTTP>TIMEOUT");
}

TEST(LogAnswerTest, MalformedAnswers) {
  // No count at all.
  KivaraLogInfo one = Dirty(1)[0];
  EXPECT_EQ(ReadLogAnswer("\"1\",\"T\",\"1\",\"X\"\r\n", 0, LogKind::kAccess, &one, 1).detail, 709);
  EXPECT_TRUE(IsZero(one));  // zeroed before the count is looked for

  // The second entry lacks its last quote: the first stays filled.
  std::vector<KivaraLogInfo> records = Dirty(3);
  // Three entries are announced, but the second breaks off inside its fourth value and the third
  // is missing, so each of the three records ends in a different state.
  const std::string answer = Answer(3, Entry({"1", "T", "1", "FIRST"}) + "\"2\",\"T\",\"1\",\"SECOND");
  const LogReadResult r = ReadLogAnswer(answer, 0, LogKind::kAccess, records.data(), 3);
  EXPECT_EQ(r.detail, 709);
  EXPECT_EQ(records[0].lValue1, 1);
  EXPECT_EQ(Field(records[0].szValue4, sizeof(records[0].szValue4)), "FIRST");
  EXPECT_EQ(records[1].lValue1, 2);  // what was read of the broken entry stays too
  EXPECT_TRUE(IsZero(records[2]));

  // A count without a line end is read to the end of the answer.
  KivaraLogInfo none = Dirty(1)[0];
  EXPECT_EQ(ReadLogAnswer("_LOG_NO:0", 0, LogKind::kAccess, &none, 1).detail, 0);
  EXPECT_TRUE(IsZero(none));
  // The count itself reads well, but the announced entry is missing, and that is an error, unlike
  // the zero count above.
  EXPECT_EQ(ReadLogAnswer("_LOG_NO:1", 0, LogKind::kAccess, &none, 1).detail, 709);

  // Whatever follows a NUL byte is not part of the answer.
  const std::string cut = std::string("_LOG_NO:1\r\n\"5\",\"T\",\"1\"") + '\0' + ",\"X\"\r\n";
  KivaraLogInfo nul{};
  // The fourth value lies behind the NUL, so the entry ends after three values and counts as
  // incomplete.
  EXPECT_EQ(ReadLogAnswer(cut, 0, LogKind::kAccess, &nul, 1).detail, 709);
}

// The result is hours times 60 plus minutes, with the sign applied to the sum: "-01:30" gives -(60
// + 30) = -90. Text before the sign is skipped, even a colon, and missing hours count as 0.
// Without a sign, or without a colon after it, the result is 0. Values too large for 32 bits stop
// at INT32_MAX or INT32_MIN instead of wrapping.
TEST(LogAnswerTest, TimeDifferences) {
  struct Case {
    const char* text;
    int32_t minutes;
  } cases[] = {
      {"+09:00", 540},
      {"-01:30", -90},
      {"-00:45", -45},
      {"+5:45", 345},
      {"UTC-03:00", -180},
      {"0130", 0},
      {"01:30", 0},
      {"+0130", 0},
      {"", 0},
      {"+:30", 30},
      {"-12:3", -723},
      {"+99999999999:00", INT32_MAX},
      {"-99999999999:00", INT32_MIN},
      {":+01:00", 60},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeDifferenceMinutes(c.text), c.minutes) << c.text;
}

}  // namespace
}  // namespace tarn
