/*
 * Feeds one hand-written page of "KEY=value" lines to the channel readers and checks both what
 * they return and what they leave in the caller's fields. The address reader also gets a second
 * page, which decides between a connected and a not connected camera. The last test holds the
 * one-pass index to the plain search, so what is proved for the search also holds for the index.
 * The page constants are never changed, so the tests can run in any order.
 */
#include "identity/info_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarn {
namespace {

// Each channel has its own role: 1 is plain, 2 has no camera, 3 has a title and a model longer
// than their fields, 4 has no title key and 5 has no line end. Several tests depend on these
// roles, so an edit here can change more than one of them.
const std::string kHdrinfo =
    "CAM_TITLE_01CH=Front door\r\n"
    "CAM_MODEL_01CH=KV-CM-10x\r\n"
    "CAM_ADD_01CH=192.168.0.11\r\n"
    "CAM_TITLE_02CH=\r\n"
    "CAM_MODEL_02CH=--\r\n"
    "CAM_ADD_02CH=\r\n"
    "CAM_TITLE_03CH=" +
    std::string(70, 't') +
    "\r\n"
    "CAM_MODEL_03CH=0123456789abcdefXYZ\r\n"
    "CAM_ADD_03CH=192.168.0.13\r\n"
    "CAM_TITLE_12CH=Twelve\r\n"
    "CAM_MODEL_04CH=CM-109*\r\n"
    "CAM_ADD_04CH=10.0.0.1234567890123\r\n"
    "CAM_TITLE_05CH=no line end";

// The last address is channel 4's after the cut: "10.0.0." and nine more digits make 16
// characters, and the quote must follow directly.
const std::string kNetwork = "<td>\"192.168.0.11\"</td><td>192.168.0.13</td><td>\"10.0.0.123456789\"";

TEST(InfoPage, FindChannelEntry) {
  struct Case {
    const char* prefix;
    int32_t channel;
    std::size_t max;
    const char* value;  // null: missing
  };
  // Channel 2 is found with an empty value, which differs from a missing entry.
  const Case cases[] = {
      {"CAM_TITLE_", 1, 64, "Front door"}, {"CAM_TITLE_", 12, 64, "Twelve"},
      {"CAM_TITLE_", 2, 64, ""},           {"CAM_MODEL_", 3, 16, "0123456789abcdef"},
      {"CAM_TITLE_", 5, 64, nullptr},  // no CR LF before the end
      {"CAM_TITLE_", 4, 64, nullptr},  // no key
      {"CAM_TITLE_", 64, 64, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + std::to_string(c.channel));
    const auto value = FindChannelEntry(kHdrinfo, c.prefix, c.channel, c.max);
    if (c.value == nullptr) {
      EXPECT_FALSE(value.has_value());
    } else {
      // Dereferencing an empty optional is undefined, so the test stops here when nothing was
      // found.
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(*value, c.value);
    }
  }
}

TEST(InfoPage, TitleFillsFieldWithoutTerminatorWhenCut) {
  // The record follows in memory; a write past the field would show in it.
  struct {
    char title[kCamTitleSize];
    char guard[8];
  } rec;
  // The fill byte makes every byte the reader leaves alone recognizable.
  std::memset(&rec, 'G', sizeof rec);
  EXPECT_EQ(ReadChannelTitle(kHdrinfo, 3, rec.title).detail, 0);
  // The 70 characters are cut to 64 and leave no room for a terminator, hence the explicit length.
  EXPECT_EQ(std::string(rec.title, kCamTitleSize), std::string(64, 't'));
  EXPECT_EQ(std::string(rec.guard, 8), std::string(8, 'G'));

  // Filled again so that the short title has to bring its own terminator.
  std::memset(&rec, 'G', sizeof rec);
  EXPECT_EQ(ReadChannelTitle(kHdrinfo, 1, rec.title).detail, 0);
  EXPECT_STREQ(rec.title, "Front door");
  EXPECT_EQ(ReadChannelTitle(kHdrinfo, 2, rec.title).detail, 0);
  EXPECT_STREQ(rec.title, "");

  // A missing key and a value without CR LF give the same detail.
  EXPECT_EQ(ReadChannelTitle(kHdrinfo, 4, rec.title).detail, 709);
  EXPECT_EQ(ReadChannelTitle(kHdrinfo, 5, rec.title).detail, 709);
}

TEST(InfoPage, ModelReader) {
  char model[kCamModelSize];
  int32_t status = 1;
  ChannelRead r = ReadChannelModel(kHdrinfo, 2, model, status);
  EXPECT_EQ(r.detail, 0);
  EXPECT_TRUE(r.no_camera);
  EXPECT_EQ(status, kCamStatusNone);
  EXPECT_STREQ(model, "--");

  // 7 is an arbitrary mark: with a camera present, the reader must leave the status as it was.
  status = 7;
  r = ReadChannelModel(kHdrinfo, 1, model, status);
  EXPECT_EQ(r.detail, 0);
  EXPECT_FALSE(r.no_camera);
  EXPECT_EQ(status, 7);
  EXPECT_STREQ(model, "KV-CM-10x");

  r = ReadChannelModel(kHdrinfo, 3, model, status);
  EXPECT_FALSE(r.no_camera);
  EXPECT_EQ(std::string(model, kCamModelSize), "0123456789abcdef");

  EXPECT_EQ(ReadChannelModel(kHdrinfo, 9, model, status).detail, 709);
  // The leading "--" decides; text after it doesn't matter.
  EXPECT_TRUE(ReadChannelModel("CAM_MODEL_07CH=--unplugged\r\n", 7, model, status).no_camera);
}

TEST(InfoPage, AddressReader) {
  struct Case {
    int32_t channel;
    int detail;
    bool no_camera;
    int32_t status;
  };
  const Case cases[] = {
      {1, 0, false, kCamStatusConnected},     // in quotes in the network page
      {2, 0, true, kCamStatusNone},           // empty address
      {3, 0, false, kCamStatusNotConnected},  // present but not in quotes
      {4, 0, false, kCamStatusConnected},     // cut to 16 characters
      {6, 709, false, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    // The mark must survive for channel 6, whose key is missing.
    int32_t status = -5;
    const ChannelRead r = ReadChannelAddress(kHdrinfo, kNetwork, c.channel, status);
    EXPECT_EQ(r.detail, c.detail);
    EXPECT_EQ(r.no_camera, c.no_camera);
    EXPECT_EQ(status, c.status);
  }
}

// The one-pass index answers every lookup as the search does, on pages made
// to trip it: overlapping and repeated keys, keys inside other text, keys cut
// off at the end, three-digit and negative numbers, a NUL byte, values cut to
// the field and values without CR LF.
TEST(InfoPage, IndexAnswersAsTheSearch) {
  const std::string pages[] = {
      kHdrinfo,
      "CAM_CAM_TITLE_01CH=a\r\nCAM_TITLE_01CH=second\r\n",
      "xCAM_MODEL_07CH=inside\r\nCAM_MODEL_07CH=later\r\n",
      "CAM_TITLE_1CH=one digit\r\nCAM_TITLE_001CH=three\r\nCAM_TITLE_100CH=hundred\r\nCAM_TITLE_-1CH=neg\r\n",
      "CAM_ADD_09CH=10.0.0.9\rCAM_ADD_09CH=\r\n",
      "CAM_ADD_00CH=zero\r\nCAM_ADD_99CH=last\r\nCAM_MODEL_5",
      std::string("CAM_TITLE_02CH=before\r\n\0CAM_TITLE_03CH=after\r\n", 45),
      "CAM_TITLE_04CH=" + std::string(200, 'v') + "\r\nCAM_MODEL_04CH",
      "",
  };
  const std::pair<ChannelKey, const char*> keys[] = {
      {ChannelKey::kTitle, "CAM_TITLE_"}, {ChannelKey::kModel, "CAM_MODEL_"}, {ChannelKey::kAddress, "CAM_ADD_"}};
  for (const std::string& page : pages) {
    const ChannelEntryIndex index(page);
    for (const auto& [key, prefix] : keys) {
      // The range passes both ends of the two-digit numbers, so negative and three-digit channels
      // are compared too.
      for (int32_t channel = -2; channel <= 101; ++channel) {
        for (std::size_t max : {std::size_t{0}, std::size_t{3}, kCamModelSize, kCamTitleSize}) {
          SCOPED_TRACE(::testing::Message() << prefix << channel << " max " << max << " in " << page.substr(0, 40));
          // Comparing the optionals also tells a missing entry from an empty one.
          EXPECT_EQ(index.Find(key, channel, max), FindChannelEntry(page, prefix, channel, max));
        }
      }
    }
  }
  // The cases above must not all be misses.
  const ChannelEntryIndex index(pages[1]);
  // The key is found inside "CAM_CAM_TITLE_01CH=", so "a" wins over the later "second".
  EXPECT_EQ(index.Find(ChannelKey::kTitle, 1, 64), std::optional<std::string_view>("a"));
}

}  // namespace
}  // namespace tarn
