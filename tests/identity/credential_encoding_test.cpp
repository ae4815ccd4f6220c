/*
 * Pins down EncodeCredential, which turns a text and a key into a hex string of fixed width. Fixed
 * expected outputs catch a change in the encoding itself, while the other cases check its rules
 * for empty input, output form and long texts. The cases share no state.
 */
#include "identity/credential_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

TEST(EncodeCredential, KnownValues) {
  // Worked out by hand from the encoding steps.
  EXPECT_EQ(EncodeCredential("a", "b"), "a161a161a161a161a161a161a161a161a161a161a161a161a161a161a161a161");
  EXPECT_EQ(EncodeCredential("admin", "Ab3.xZ"), "ed605aa5efc7e2623c2ea06f0599e3accabdbf0062e71ee13490b835a0df96fb");
  EXPECT_EQ(EncodeCredential(std::string(40, 'x'), "k1"),
            "68f018600850b840a83058a04890f880e87098e088d038c028b0d820c8107800");
}

TEST(EncodeCredential, EmptyTextOrKeyGivesEmptyOutput) {
  EXPECT_EQ(EncodeCredential("", "key"), "");
  EXPECT_EQ(EncodeCredential("user", ""), "");
  EXPECT_EQ(EncodeCredential("", ""), "");
  // The explicit length keeps the leading NUL in the view; a text that starts with one counts as
  // empty.
  EXPECT_EQ(EncodeCredential(std::string_view("\0user", 5), "key"), "");
}

TEST(EncodeCredential, AlwaysSixtyFourLowercaseHexDigits) {
  const std::string texts[] = {"u", "user", std::string(32, '\xff'), std::string(100, 'p'), "\x01\x80 !~"};
  const std::string keys[] = {"k", "0123456789ABCDE", "\xff\xfe", "Zz"};
  for (const std::string& text : texts) {
    for (const std::string& key : keys) {
      const std::string out = EncodeCredential(text, key);
      ASSERT_EQ(out.size(), 64u);
      for (char c : out) {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << out;
      }
    }
  }
}

TEST(EncodeCredential, OnlyTheFirstThirtyTwoBytesCount) {
  const std::string base(32, 'q');
  EXPECT_EQ(EncodeCredential(base, "key"), EncodeCredential(base + "tail", "key"));
  std::string changed = base;
  // Index 31 is the last byte that counts, so changing it must change the output.
  changed[31] = 'r';
  EXPECT_NE(EncodeCredential(base, "key"), EncodeCredential(changed, "key"));
  EXPECT_NE(EncodeCredential(base, "key"), EncodeCredential(base, "kez"));
}

}  // namespace
}  // namespace tarn
