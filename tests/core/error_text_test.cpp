/*
 * Checks how error codes are composed and how they are turned into text. A code is 30000000 plus a
 * lead, a stage, a function id times 1000 and a three-digit detail. To make the text, the detail
 * selects a message row and the function id a bracketed name that is appended to it. The two
 * tables are also checked directly, and the last test covers copying a text into a caller's buffer
 * of limited size.
 */
#include "core/error_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/error_code.h"

namespace tarn {
namespace {

TEST(ErrorCode, ComposesTheEightDigits) {
  EXPECT_EQ(MakeErrorCode(2000000, 100000, 1000, 200, 1), 32101201u);
  // The sum is 30000000 + 2000000 + 100000 + 1 * 1000 + 201, with 1 as the id of SetParameter.
  EXPECT_EQ(ErrorCodeOf(Lead::k2, Stage::k1, Fn::kSetParameter, 201), 32101201);
  EXPECT_EQ(ErrorCodeOf(Lead::k2, Stage::k2, Fn::kAlarmOperation, 705), 32217705);
  EXPECT_EQ(ErrorCodeOf(Lead::k1, Stage::k1, Fn::kCamOperation, 902), 31116902);
  EXPECT_EQ(ErrorCodeOf(Lead::k1, Stage::k9, Fn::kLogout, 902), 31903902);
  // 300 plus ten times the parameter number plus the structure member, which is 0 when left out.
  EXPECT_EQ(ArgDetail(2, 3), 323u);
  EXPECT_EQ(ArgDetail(1), 310u);
}

// The two lookups fail differently: an unknown detail replaces the whole text and drops the
// function name, while an unknown function id keeps the message and appends nothing.
TEST(ErrorText, ComposesMessageAndFunctionName) {
  struct Case {
    int32_t code;
    const char* text;
  } cases[] = {
      {32101201,
       "[Kivara] DeviceType is out of range. [Valid value=0:Brisk 1:Cobalt 2:Camera 3:Encoder 4:Flint](SetParameter)"},
      {ErrorCodeOf(Lead::k2, Stage::k2, Fn::kAlarmOperation, 710), "[Kivara] No response and timeout.(AlarmOperation)"},
      {ErrorCodeOf(Lead::k2, Stage::k1, Fn::kGetUID, 323),
       "[Kivara] Parameter[2] Member of structure[3] parameter error.(GetUID)"},
      {ErrorCodeOf(Lead::k2, Stage::k1, Fn::kSetUID, 310), "[Kivara] Parameter[1] parameter error.(SetUID)"},
      {ErrorCodeOf(Lead::k2, Stage::k1, Fn::kListenerThread, 349),
       "[Kivara] Parameter[4] Member of structure[9] parameter error.(ListennerThread)"},
      {ErrorCodeOf(Lead::k2, Stage::k2, Fn::kGetConnectedCamInfo, 709),
       "[Kivara] Error occurred with HTTP response or other.(GetConnectedCamInfo )"},
      // Nothing recorded: an empty row and function entry 0.
      {0, "( )"},
      // A detail that no row holds.
      {ErrorCodeOf(Lead::k2, Stage::k1, Fn::kLogin, 350), "Error message is not defined."},
      {ErrorCodeOf(Lead::k2, Stage::k1, Fn::kLogin, 213), "Error message is not defined."},
      // A function id without an entry gives the message alone.
      {30000000 + 2000000 + 100000 + 46000 + 601, "[Kivara] Request failed by internal state."},
      {30000000 + 2000000 + 100000 + 99000 + 999, "[Kivara] The exception error occurred."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorText(c.code), c.text) << c.code;
  }
}

TEST(ErrorText, TableHas121MessagesAnd19EmptyRows) {
  const MessageRow* rows = MessageTable();
  std::set<uint32_t> details;
  int empty = 0;
  for (std::size_t i = 0; i < kMessageRows; ++i) {
    // Detail 0 marks an empty row. Several rows share it, so they are counted here and kept out of
    // the duplicate check below.
    if (rows[i].detail == 0) {
      EXPECT_STREQ(rows[i].text, "");
      ++empty;
      continue;
    }
    EXPECT_EQ(std::strncmp(rows[i].text, "[Kivara] ", 9), 0) << rows[i].detail;
    EXPECT_LT(std::strlen(rows[i].text), 1000u);
    EXPECT_TRUE(details.insert(rows[i].detail).second) << "duplicate " << rows[i].detail;
  }
  EXPECT_EQ(empty, 19);
  EXPECT_EQ(details.size(), 121u);
  for (uint32_t d = 310; d <= 349; ++d) EXPECT_TRUE(details.count(d)) << d;
  for (uint32_t d : {201u, 212u, 601u, 653u, 701u, 712u, 901u, 902u, 903u, 999u}) EXPECT_TRUE(details.count(d)) << d;
  EXPECT_FALSE(details.count(300));
  EXPECT_FALSE(details.count(654));
}

TEST(ErrorText, FunctionNameTable) {
  EXPECT_STREQ(FunctionName(0), "( )");
  EXPECT_STREQ(FunctionName(30), "(ListennerThread)");
  EXPECT_STREQ(FunctionName(45), "(CameraLEDControl)");
  // The first id past the table gives an empty string, not a null pointer, so the result can be
  // appended as it is.
  EXPECT_STREQ(FunctionName(46), "");
  EXPECT_STREQ(FunctionName(99), "");
  for (std::size_t id = 0; id <= 45; ++id) {
    std::string name = FunctionName(id);
    // Stops the test on an empty name, for which front() and back() would be undefined.
    ASSERT_GE(name.size(), 3u);
    EXPECT_EQ(name.front(), '(');
    EXPECT_EQ(name.back(), ')');
    EXPECT_LE(name.size(), 99u);
  }
}

TEST(ErrorText, FormatWritesOnlyWhenTextAndTerminatorFit) {
  const int32_t code = ErrorCodeOf(Lead::k2, Stage::k1, Fn::kLogin, 601);
  const std::string text = ErrorText(code);
  char buffer[128];
  std::memset(buffer, 'x', sizeof(buffer));
  // The size counts the terminator, so a buffer of exactly text.size() is one short. The call must
  // then write nothing, not a shortened text.
  EXPECT_FALSE(FormatErrorText(code, buffer, static_cast<long>(text.size())));
  for (char c : buffer) ASSERT_EQ(c, 'x');
  EXPECT_TRUE(FormatErrorText(code, buffer, static_cast<long>(text.size() + 1)));
  EXPECT_EQ(std::string(buffer), text);
  EXPECT_EQ(buffer[text.size() + 1], 'x');  // nothing beyond the terminator
  EXPECT_FALSE(FormatErrorText(code, nullptr, 100));
  EXPECT_FALSE(FormatErrorText(code, buffer, 0));
  // A negative size turned into an unsigned one would look huge and pass the length check.
  EXPECT_FALSE(FormatErrorText(code, buffer, -5));
}

}  // namespace
}  // namespace tarn
