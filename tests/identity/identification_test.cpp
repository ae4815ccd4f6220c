#include "identity/identification.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "identity/model_table.h"

namespace tarn {
namespace {

constexpr ErrorStage kAnswer{2, 2};
constexpr ErrorStage kException{2, 3};

// A record with values from an earlier identification, so that the test sees
// what the parse replaces, clears or keeps.
DeviceIdentity Stale() {
  DeviceIdentity id;
  std::strcpy(id.mac_address, "stale-mac");
  std::strcpy(id.version, "stale-ver");
  std::strcpy(id.model_name, "stale-name");
  id.model_id = 7;
  id.model_class = 7;
  id.wide_aspect = 1;
  return id;
}

TEST(Identification, PagesThatIdentify) {
  struct Case {
    int32_t device_type;
    const char* page;
    const char* mac;
    const char* version;
    const char* name;
    int32_t model_id;
    int32_t model_class;
    int32_t wide;
  };
  const Case cases[] = {
      {kBrisk,
       "MAC= 00:11:22:33:44:55</NOBR><BR>\r\nVERSION= 1.20</NOBR><BR>\r\n"
       "MODEL=BRK-1650H</NOBR>",
       "00:11:22:33:44:55", "1.20", "BRK-1650H", 0, 0, 0},
      // Cobalt and Flint end VERSION at "<BR>", MAC at "</NOBR>".
      {kCobalt, "MAC=AA:BB<BR></NOBR>VERSION=2.0</NOBR><BR>CBT-3205", "AA:BB<BR>", "2.0</NOBR>", "CBT-3205", 5, 5, 0},
      {kFlint, "MAC=m</NOBR>VERSION=v<BR>FLT-1610 ratio=16_9", "m", "v", "FLT-1610", 10, 10, 1},
      // Cameras and encoders: CR LF ends the values, the name has a prefix.
      {kCamera, "MAC=00-80-45\r\nVERSION=3.1\r\nMODEL=KV-CM-103W\r\nratio=4_3\r\n", "00-80-45", "3.1", "KV-CM-103W",
       103, 100, 0},
      {kEncoder, "MAC=e\r\nVERSION=1\r\nNAME=n\r\nKV-EN-202\r\n", "e", "1", "KV-EN-202", 202, 200, 0},
      // Fewer than three characters before the text: only those are taken.
      {kCamera, "CM-104\r\nMAC=a\r\nVERSION=b\r\n", "a", "b", "CM-104", 104, 100, 0},
      {kCamera, "QCM-136\r\nMAC=a\r\nVERSION=b\r\n", "a", "b", "QCM-136", 136, 100, 0},
      // Two rows in the page: the earlier table row wins.
      {kBrisk, "MAC=a</NOBR>VERSION=b</NOBR>KV-CM-101 BRK-1640", "a", "b", "BRK-1640", 0, 0, 0},
      // Only one leading space is skipped; no end marker leaves a text empty.
      {kBrisk, "MAC=  x</NOBR>VERSION=1.0\r\nBRK-0950", " x", "", "BRK-0950", 1, 1, 0},
      // Too long values are cut to their fields.
      {kCamera,
       "MAC=0123456789abcdefghijkl\r\nVERSION=0123456789abcdefgh\r\n"
       "XYZABCCM-109\r\n",
       "0123456789abcdefghi", "0123456789abcde", "ABCCM-109", 109, 100, 0},
      // No model row: the NAME= text, identifiers 999, any family.
      {kCobalt, "MAC=a</NOBR>VERSION=b<BR>NAME=Other 9\r\n", "a", "b", "Other 9", 999, 999, 0},
      {kEncoder, "MAC=a\r\nVERSION=b\r\nNAME=Other 9", "a", "b", "", 999, 999, 0},
      {kCamera, "MAC=a\r\nVERSION=b\r\nNAME=A-very-long-model-name\r\n", "a", "b", "A-very-long-mod", 999, 999, 0},
      // Aspect ratio: "4_3" anywhere after "ratio=" is tested first.
      {kCamera, "MAC=a\r\nVERSION=b\r\nKV-CM-101 ratio=16_9 x 4_3", "a", "b", "KV-CM-101", 101, 100, 0},
      {kCamera, "4_3 MAC=a\r\nVERSION=b\r\nKV-CM-101 ratio=\r\n16_9", "a", "b", "KV-CM-101", 101, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    DeviceIdentity id = Stale();
    const IdentificationResult r = IdentifyFromPage(c.page, c.device_type, id);
    EXPECT_EQ(r.detail, 0);
    EXPECT_STREQ(id.mac_address, c.mac);
    EXPECT_STREQ(id.version, c.version);
    EXPECT_STREQ(id.model_name, c.name);
    EXPECT_EQ(id.model_id, c.model_id);
    EXPECT_EQ(id.model_class, c.model_class);
    EXPECT_EQ(id.wide_aspect, c.wide);
  }
}

TEST(Identification, UnidentifiedModelFitsEveryFamily) {
  for (int32_t type = 0; type <= 4; ++type) {
    DeviceIdentity id;
    EXPECT_EQ(IdentifyFromPage("MAC=a\r\nVERSION=b\r\nNAME=X\r\n", type, id).detail, 0) << type;
    EXPECT_EQ(DeriveChannelCount(id.model_class, type, 0), type == kCamera ? 1 : type == kEncoder ? 4 : 16);
  }
}

TEST(Identification, PagesThatFail) {
  struct Case {
    int32_t device_type;
    const char* page;
    int detail;
    ErrorStage stage;
  };
  const Case cases[] = {
      {kBrisk, "VERSION=1</NOBR>BRK-1650", 999, kException},
      {kBrisk, "MAC=1</NOBR>BRK-1650", 999, kException},
      {kCamera, "MAC=1\r\nVERSION=2\r\nMODEL=ZZ-1\r\n", 999, kException},
      // A model of another family.
      {kCobalt, "MAC=1</NOBR>VERSION=2<BR>BRK-0950", 615, kAnswer},
      {kBrisk, "MAC=1</NOBR>VERSION=2</NOBR>CBT-1603", 615, kAnswer},
      {kCamera, "MAC=1\r\nVERSION=2\r\nKV-EN-201", 615, kAnswer},
      {kEncoder, "MAC=1\r\nVERSION=2\r\nKV-CM-120", 615, kAnswer},
      {kFlint, "MAC=1</NOBR>VERSION=2<BR>CBT-6408", 615, kAnswer},
      {kCamera, "MAC=1\r\nVERSION=2\r\nCM-101 BRK-1650", 615, kAnswer},
      // "ratio=" followed by neither value.
      {kCamera, "MAC=1\r\nVERSION=2\r\nCM-101\r\nratio=5_4\r\n", 999, kException},
      {kCamera, "16_9 MAC=1\r\nVERSION=2\r\nCM-101\r\nratio=", 999, kException},
      // MAC= after a NUL byte is not part of the text.
      {kBrisk, "x", 999, kException},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    DeviceIdentity id;
    const IdentificationResult r = IdentifyFromPage(c.page, c.device_type, id);
    EXPECT_EQ(r.detail, c.detail);
    EXPECT_EQ(r.stage, c.stage);
  }
  DeviceIdentity id;
  const std::string nul("\0MAC=1\r\nVERSION=2\r\nCM-101", 25);
  EXPECT_EQ(IdentifyFromPage(nul, kCamera, id).detail, 999);
}

TEST(Identification, FailureKeepsWhatWasFilledBeforeIt) {
  {
    DeviceIdentity id = Stale();
    EXPECT_EQ(IdentifyFromPage("", kBrisk, id).detail, 639);
    EXPECT_STREQ(id.mac_address, "");
    EXPECT_STREQ(id.version, "");
    EXPECT_STREQ(id.model_name, "");
    EXPECT_EQ(id.model_class, 0);
    EXPECT_EQ(id.model_id, 7);  // kept until a model is read
    EXPECT_EQ(id.wide_aspect, 1);
    // During Login an empty page is no failure: ModelClass 0 gives 16.
    EXPECT_EQ(DeriveChannelCount(id.model_class, kCobalt, 0), 16);
  }
  {
    DeviceIdentity id = Stale();
    EXPECT_EQ(IdentifyFromPage("MAC=m</NOBR>", kBrisk, id).detail, 999);
    EXPECT_STREQ(id.mac_address, "m");
    EXPECT_STREQ(id.model_name, "");
    EXPECT_EQ(id.model_id, 7);
    EXPECT_EQ(id.model_class, 0);
  }
  {
    DeviceIdentity id = Stale();
    EXPECT_EQ(IdentifyFromPage("MAC=m</NOBR>VERSION=v<BR>BRK-1650H ratio=", kCobalt, id).detail, 615);
    EXPECT_STREQ(id.version, "v");
    EXPECT_STREQ(id.model_name, "BRK-1650H");
    EXPECT_EQ(id.model_id, 0);
    EXPECT_EQ(id.model_class, 0);
    EXPECT_EQ(id.wide_aspect, 1);  // the ratio is not reached
  }
  {
    DeviceIdentity id = Stale();
    EXPECT_EQ(IdentifyFromPage("MAC=m\r\nVERSION=v\r\nKV-CM-118 ratio=?", kCamera, id).detail, 999);
    EXPECT_STREQ(id.model_name, "KV-CM-118");
    EXPECT_EQ(id.model_id, 118);
    EXPECT_EQ(id.wide_aspect, 1);
  }
}

}  // namespace
}  // namespace tarn
