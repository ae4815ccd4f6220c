// The simulated devices' one Base64 encoder and their Basic authorization
// check, which the scripted devices share.
#include "sim/basic_auth.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn::sim {
namespace {

TEST(Base64Encode, KnownVectorsWithEveryPaddingLength) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"admin:admin", "YWRtaW46YWRtaW4="},
      {std::string("\xff\xfe\x00", 3), "//4A"},  // high bytes and a zero byte
  };
  for (const auto& c : cases) EXPECT_EQ(Base64Encode(c.in), c.out) << c.in;
}

TEST(BasicAuthorizationMatches, SchemeAndCredentials) {
  const struct {
    const char* header;
    bool matches;
  } cases[] = {
      {"Basic YWRtaW46c2VjcmV0", true},      // admin:secret
      {"basic YWRtaW46c2VjcmV0", true},      // the scheme name in any case
      {"Basic   YWRtaW46c2VjcmV0  ", true},  // spaces around the token
      {"Basic YWRtaW46c2VjcmV1", false},     // another password
      {"Basic YWRtaW46c2VjcmV0YQ==", false}, {"Digest YWRtaW46c2VjcmV0", false}, {"Basic", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(BasicAuthorizationMatches(c.header, "admin", "secret"), c.matches) << c.header;
}

}  // namespace
}  // namespace tarn::sim
