// Query values percent-encoded by the HTTP library: only the unreserved
// characters stay as they are, so no value can end or extend the query.
#include <gtest/gtest.h>

#include <string>

#include "platform/http_url.h"

namespace tarn {
namespace {

TEST(EscapeQueryValue, OnlyUnreservedCharactersStay) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"guest7", "guest7"},
      {"a-b.c_d~e", "a-b.c_d~e"},
      {"Ann B/\xfc&x=1%", "Ann%20B%2F%FC%26x%3D1%25"},
      {"1?2#3+4", "1%3F2%233%2B4"},
      {std::string("a\0b", 3), "a%00b"},  // a zero byte is encoded, not an end
      {"\r\n", "%0D%0A"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeQueryValue(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tarn
