// Connected-camera information in its device and recorder forms, and the
// camera models behind a Cobalt recorder's channels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kivara/kivara.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

// Builds a page with a title, model and address entry per channel. Channels count from 1 and the
// arrays from 0, so both arrays need at least as many elements as there are channels. An empty
// string still yields its key, with nothing after the equals sign.
std::string Hdrinfo(int channels, const char* const* models, const char* const* addresses) {
  std::string page;
  char line[128];
  for (int ch = 1; ch <= channels; ++ch) {
    // snprintf cuts the text at 127 characters. With a two-digit channel the fixed parts take 56,
    // which leaves 71 for model and address together before the closing line end is lost.
    std::snprintf(line, sizeof(line), "CAM_TITLE_%02dCH=Gate %d\r\nCAM_MODEL_%02dCH=%s\r\nCAM_ADD_%02dCH=%s\r\n", ch,
                  ch, ch, models[ch - 1], ch, addresses[ch - 1]);
    page += line;
  }
  return page;
}

TEST(ConnectedCamInfoTest, CameraStandsInForItselfWhileItAnswers) {
  ScriptedRecorder device(2, "CM-104");
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  KivaraConnectedCamInfo records[2] = {};
  ASSERT_EQ(kivara.GetConnectedCamInfo("1", records), 0);
  EXPECT_EQ(records[0].lChannel, 1);
  EXPECT_STREQ(records[0].CamModel, "KV-CM-104");
  EXPECT_EQ(records[0].lStatus, 1);
  EXPECT_EQ(records[0].CamTitle[0], '\0');
  EXPECT_EQ(records[1].lChannel, 0);  // nothing beyond the selected channels

  // The page starts to fail only after login, so the call still returns 0 and the failure shows in
  // lStatus alone, which goes from 1 to 2.
  device.Change([](auto& p) { p.getinfo_status = 500; });
  ASSERT_EQ(kivara.GetConnectedCamInfo("1", records), 0);
  EXPECT_EQ(records[0].lStatus, 2);
}

TEST(ConnectedCamInfoTest, MaskRules) {
  ScriptedRecorder device(0, "BRK-1650");
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  KivaraConnectedCamInfo records[16] = {};
  // Mask and buffer are valid here, so the missing login is the only reason for the error.
  EXPECT_EQ(kivara.GetConnectedCamInfo("1", records), -1);
  EXPECT_EQ(LastErrorOf(kivara).code, -32122601);
  ASSERT_EQ(kivara.Login(), 0);

  // Position n of the mask selects channel n, and the records are packed: "0101" puts channels 2
  // and 4 into elements 0 and 1, not 1 and 3.
  ASSERT_EQ(kivara.GetConnectedCamInfo("0101", records), 0);
  EXPECT_EQ(records[0].lChannel, 2);
  EXPECT_EQ(records[1].lChannel, 4);
  EXPECT_EQ(records[2].lChannel, 0);
  EXPECT_STREQ(records[1].CamModel, "BRK-1650");

  // A mask that selects no existing channel gives the same code whether it is null, empty, all
  // zeros or too long. A missing buffer has a code of its own, and the full mask fills the 16
  // records exactly.
  struct Case {
    const char* mask;
    KivaraConnectedCamInfo* records;
    long code;
  } cases[] = {
      {"00000000000000001", records, -32122310},  // a "1" beyond the 16 channels
      {"0000", records, -32122310},
      {"", records, -32122310},
      {nullptr, records, -32122310},
      {"1", nullptr, -32122320},
      {"1111111111111111", records, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask ? c.mask : "null");
    EXPECT_EQ(kivara.GetConnectedCamInfo(c.mask, c.records), c.code == 0 ? 0 : -1);
    if (c.code != 0) {
      EXPECT_EQ(LastErrorOf(kivara).code, c.code);
    }
  }
}

TEST(ConnectedCamInfoTest, CobaltReadsItsChannelPages) {
  ScriptedRecorder device(1, "CBT-1603");  // 16 channels, network page netinfo.html
  const char* models[16] = {"CM-10x", "--",     "CM-104", "",       "CM-109*", "EN-202", "CM-10",  "CM-10x",
                            "CM-10x", "CM-10x", "CM-10x", "CM-10x", "CM-10x",  "CM-10x", "CM-10x", "CM-10x"};
  const char* addresses[16] = {"192.0.2.11", "", "192.0.2.13", "192.0.2.14", "192.0.2.15", "", "192.0.2.17",
                               "192.0.2.18", "", "",           "",           "",           "", "",
                               "",           ""};
  // Set before Login, because on this family the login reads the hdrinfo page as well.
  device.Change([&](auto& p) {
    p.hdrinfo = Hdrinfo(16, models, addresses);
    // Channel 1's camera is listed in quotes; channel 3's address only without them.
    p.netinfo = "<TD>\"192.0.2.11\"</TD><TD>192.0.2.13</TD>\r\n";
  });
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  // The mask selects channels 1, 2, 3 and 6, so channel 6 lands in element 3. The status is 1 for
  // an address found in quotes on the network page, 2 for one that is not, and 0 where the address
  // is empty.
  KivaraConnectedCamInfo records[6] = {};
  ASSERT_EQ(kivara.GetConnectedCamInfo("111001", records), 0) << LastErrorOf(kivara).text;
  EXPECT_EQ(records[0].lChannel, 1);
  EXPECT_STREQ(records[0].CamTitle, "Gate 1");
  EXPECT_STREQ(records[0].CamModel, "CM-10x");
  EXPECT_EQ(records[0].lStatus, 1);
  EXPECT_EQ(records[1].lChannel, 2);
  EXPECT_STREQ(records[1].CamModel, "--");
  EXPECT_EQ(records[1].lStatus, 0);
  EXPECT_EQ(records[2].lChannel, 3);
  EXPECT_EQ(records[2].lStatus, 2);
  EXPECT_EQ(records[3].lChannel, 6);
  EXPECT_EQ(records[3].lStatus, 0);  // an empty address: no camera
  // Four channels were selected, yet the network page is fetched once for the whole call. Only the
  // start of the target is compared, since the value after TEMP= is not fixed.
  const auto net = device.TargetsOf("/cgi-bin/netinfo.cgi");
  ASSERT_EQ(net.size(), 1u);
  EXPECT_EQ(net[0].find("/cgi-bin/netinfo.cgi?UID=UID0001&HTML=netinfo.html&TEMP="), 0u);

  // A page without the channel's title entry fails with 709.
  device.Change([](auto& p) { p.hdrinfo = "CAM_MODEL_01CH=CM-104\r\n"; });
  // Attached only now, so that the one error counted below comes from this call.
  RecordingListener listener;
  kivara.SetOnErrorListener(&listener);
  EXPECT_EQ(kivara.GetConnectedCamInfo("1", records), -1);
  EXPECT_EQ(LastErrorOf(kivara).code, -32222709);
  EXPECT_EQ(listener.CallsOf("error").size(), 1u);
}

TEST(ConnectedCamInfoTest, TitleFillingItsFieldHasNoTerminator) {
  ScriptedRecorder device(1, "CBT-3205");  // model class 5: the detailed network page
  const std::string title(70, 'T');
  device.Change([&](auto& p) {
    // Entries for channel 1 are enough: the mask selects no other, and a login succeeds even when
    // channels are missing from the page.
    p.hdrinfo = "CAM_TITLE_01CH=" + title + "\r\nCAM_MODEL_01CH=CM-104\r\nCAM_ADD_01CH=192.0.2.1\r\n";
    p.netinfo = "\"192.0.2.1\"";
  });
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  ASSERT_EQ(kivara.Login(), 0);
  KivaraConnectedCamInfo records[2];
  // The non-zero fill makes stray writes visible: an untouched lChannel reads as eight bytes of
  // 0x51, the code of 'Q'.
  std::memset(records, 'Q', sizeof(records));
  ASSERT_EQ(kivara.GetConnectedCamInfo("1", records), 0) << LastErrorOf(kivara).text;
  // Compared by length, because 64 of the 70 title characters fill the field and leave no room for
  // a NUL; a string comparison would read on past its end.
  EXPECT_EQ(std::string(records[0].CamTitle, 64), std::string(64, 'T'));
  EXPECT_EQ(records[0].lStatus, 1);
  EXPECT_EQ(records[1].lChannel, static_cast<long>(0x5151515151515151UL));  // untouched
  ASSERT_EQ(device.TargetsOf("/cgi-bin/netinfo.cgi").size(), 1u);
  // The same CGI path serves both network pages, so the HTML= value is what tells this model's
  // page from the netinfo.html of the CBT-1603.
  EXPECT_NE(device.TargetsOf("/cgi-bin/netinfo.cgi")[0].find("HTML=nwinfodetail.html"), std::string::npos);
}

}  // namespace
}  // namespace tarn::testing
