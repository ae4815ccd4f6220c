/*
 * Runs the two examiners of login answers over tables of answer texts and compares outcome,
 * detail, stage and extracted value. The first answer may yield a UID at once or a key for a
 * second request; the second may only yield a UID. Both look for a refusal by the device before
 * they accept a value, and both share the table of error codes, which is tested by itself first.
 */
#include "identity/login_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

// Goes with the details that report a refusal by the device, while the other stage goes with
// detail 602.
constexpr ErrorStage kRefused{2, 2};
constexpr ErrorStage kMalformed{2, 1};

// The value is the UID or the key, and stays empty when the answer fails.
struct Expect {
  const char* answer;
  LoginOutcome outcome;
  int detail;
  ErrorStage stage;
  const char* value;
};

// The answer field serves only as trace text here, so a caller may put a description in it and
// pass the result of another text.
void Check(const Expect& e, const LoginAnswer& got) {
  SCOPED_TRACE(e.answer);
  EXPECT_EQ(got.outcome, e.outcome);
  EXPECT_EQ(got.detail, e.detail);
  EXPECT_EQ(got.stage, e.stage);
  EXPECT_EQ(got.value, e.value);
}

TEST(LoginAnswer, ErrorCodeTable) {
  const std::pair<const char*, int> listed[] = {
      {"01", 624}, {"02", 603}, {"03", 625}, {"04", 626}, {"06", 627}, {"07", 628}, {"09", 629},
      {"10", 630}, {"11", 631}, {"12", 632}, {"13", 633}, {"14", 634}, {"15", 635}, {"16", 636},
  };
  // Listed codes give the same detail for either value of the flag.
  for (const auto& [code, detail] : listed) {
    EXPECT_EQ(LoginErrorDetail(code, false), detail) << code;
    EXPECT_EQ(LoginErrorDetail(code, true), detail) << code;
  }
  // Codes are compared as exact two-character texts: "1" is not "01", and "2 " is not "02".
  for (const char* code : {"00", "05", "08", "17", "99", "1", "", "2 "}) {
    EXPECT_EQ(LoginErrorDetail(code, false), 0) << code;
  }
  // The flag, set for the second answer, adds only "99"; "05" stays unlisted with it.
  EXPECT_EQ(LoginErrorDetail("99", true), 637);
  EXPECT_EQ(LoginErrorDetail("05", true), 0);
}

TEST(LoginAnswer, FirstAnswer) {
  // The order of the tests shows in answers that hold several marks: a listed code beats a UID,
  // and a UID beats a key wherever each stands. A UID may have 16 characters and a key 15, so one
  // more makes either malformed. An empty key is accepted, an empty UID is not.
  const Expect cases[] = {
      // Refusals by the device, with or without a leading quote.
      {"QT84_ERR=02\r\n", LoginOutcome::kFailed, 603, kRefused, ""},
      {"QT84_ERR=\"02\"\r\n", LoginOutcome::kFailed, 603, kRefused, ""},
      {"x QT84_ERR=16&?UID=abc&", LoginOutcome::kFailed, 636, kRefused, ""},
      {"Login Error", LoginOutcome::kFailed, 638, kRefused, ""},
      // An unlisted code ("99", "05") goes on to the later tests.
      {"QT84_ERR=99\r\nLogin Error", LoginOutcome::kFailed, 638, kRefused, ""},
      {"QT84_ERR=99 ?UID=A1b2&x", LoginOutcome::kUid, 0, {}, "A1b2"},
      {"QT84_ERR=05 strKey = \"k9\"", LoginOutcome::kKey, 0, {}, "k9"},
      {"QT84_ERR=\"", LoginOutcome::kFailed, 602, kMalformed, ""},
      // A UID right away: exactly the text up to the first "&".
      {"<a href=\"/cgi-bin/x.cgi?UID=12:ab.C-9&TEMP=1\">", LoginOutcome::kUid, 0, {}, "12:ab.C-9"},
      {"?UID=0123456789abcdef&", LoginOutcome::kUid, 0, {}, "0123456789abcdef"},
      // "?UID=" comes before the key.
      {"strKey = \"K\" ?UID=7&", LoginOutcome::kUid, 0, {}, "7"},
      {"var strKey = \"Ab3.xZ\";", LoginOutcome::kKey, 0, {}, "Ab3.xZ"},
      {"strKey = \"123456789012345\"", LoginOutcome::kKey, 0, {}, "123456789012345"},
      {"strKey = \"\"", LoginOutcome::kKey, 0, {}, ""},
      // Malformed answers.
      {"", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"<html>welcome</html>", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"?UID=abc", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"?UID=&", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"strKey = \"abc", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"strKey = abc\"", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"strKey=\"abc\"", LoginOutcome::kFailed, 602, kMalformed, ""},
      // UID and key go into later URLs: too long or unsafe is malformed.
      {"?UID=0123456789abcdefg&", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"?UID=ab_c&", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"?UID=a b&", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"?UID=a%26b&", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"?UID=a\r\nX: y&", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"strKey = \"1234567890123456\"", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"strKey = \"a&PASS=x\"", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"strKey = \"a/b\"", LoginOutcome::kFailed, 602, kMalformed, ""},
  };
  for (const Expect& e : cases) Check(e, ExamineFirstLoginAnswer(e.answer));
}

TEST(LoginAnswer, SecondAnswer) {
  // Unlike in the first answer, an unlisted code ends the examination: "05" gives 638 although a
  // valid UID follows, and "99" has its own detail 637. A key is of no use at this point and
  // counts as malformed.
  const Expect cases[] = {
      {"QT84_ERR=02", LoginOutcome::kFailed, 603, kRefused, ""},
      {"QT84_ERR=\"13\"", LoginOutcome::kFailed, 633, kRefused, ""},
      {"QT84_ERR=99", LoginOutcome::kFailed, 637, kRefused, ""},
      {"QT84_ERR=\"99\"", LoginOutcome::kFailed, 637, kRefused, ""},
      {"QT84_ERR=05 ?UID=abc&", LoginOutcome::kFailed, 638, kRefused, ""},
      {"QT84_ERR=", LoginOutcome::kFailed, 638, kRefused, ""},
      {"Login Error ?UID=abc&", LoginOutcome::kFailed, 638, kRefused, ""},
      {"go to main.cgi?UID=S3ss.1:9&TEMP=5", LoginOutcome::kUid, 0, {}, "S3ss.1:9"},
      {"?UID=abc", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"strKey = \"k\"", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"?UID=&", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"?UID=<script>&", LoginOutcome::kFailed, 602, kMalformed, ""},
      {"", LoginOutcome::kFailed, 602, kMalformed, ""},
  };
  for (const Expect& e : cases) Check(e, ExamineSecondLoginAnswer(e.answer));
}

TEST(LoginAnswer, TextEndsAtNulByte) {
  // The explicit length keeps the bytes after the NUL in the string; without it the constructor
  // would stop there and the test would prove nothing.
  const std::string first("junk\0?UID=abc&", 14);
  Check({"NUL before ?UID=", LoginOutcome::kFailed, 602, kMalformed, ""}, ExamineFirstLoginAnswer(first));
  // The text ends as "?UID=ab", so the closing "&" is not seen and the UID has no end.
  const std::string second("?UID=ab\0c&", 10);
  Check({"NUL inside the UID", LoginOutcome::kFailed, 602, kMalformed, ""}, ExamineSecondLoginAnswer(second));
}

}  // namespace
}  // namespace tarn
