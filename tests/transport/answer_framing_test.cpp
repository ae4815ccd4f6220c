// Where an answer's status line may stand: at the start of each answer, and
// nowhere else (a chunked body's trailer lines are not a new answer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivara/kivara.h"
#include "support/kivara_test_util.h"
#include "support/raw_http_server.h"
#include "transport/http_channel.h"

namespace tarn::testing {
namespace {

TEST(AnswerFramingTest, OnlyAStatusLineAtTheStartOfAnAnswerStartsANewOne) {
  const std::string page = "NAME=CM-101\r\nMAC=00:11\r\n";
  struct {
    const char* name;
    std::string raw;
    uint32_t detail;
    std::string body;
  } cases[] = {
      {"plain trailer", RawHttpServer::Chunked(page, {"X-Check: 1"}), 0, page},
      {"trailer that looks like a status line", RawHttpServer::Chunked(page, {"HTTP/1.1 200 OK: x"}), 0, page},
      {"trailer status line after another trailer", RawHttpServer::Chunked(page, {"X-A: 1", "HTTP/1.0: 404"}), 0, page},
      // An interim answer is followed by the real one, whose body counts.
      {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\n" + RawHttpServer::Chunked(page, {}), 0, page},
      {"header line that looks like a status line",
       "HTTP/1.1 200 OK\r\nHTTP/1.1 404 Not: Found\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok", 0, "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server([&](const std::string&) { return c.raw; });
    ASSERT_TRUE(server.ok());
    HttpChannel channel;
    channel.SetParams("127.0.0.1", server.port(), 2, 1, "", 80, 0, 0);
    ASSERT_EQ(channel.Open("", ""), 0u);
    channel.SetPath("/p");
    EXPECT_EQ(channel.Run(), c.detail);
    EXPECT_EQ(channel.BodyText(), c.body);
  }
}

// An information page whose trailer carries a status line is still read in
// full during login: the family check sees it and the identification is kept.
TEST(AnswerFramingTest, LoginReadsAnInformationPageWithAStatusLineInItsTrailer) {
  struct {
    const char* model;
    long result;
    long code;  // the last error after the login
  } cases[] = {
      {"XY-CM-101", 0, 0}, {"XY-EN-201", -1, -32202615},  // an encoder's page on a camera session
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string page = std::string("NAME=") + c.model + "\r\nMAC=00:80:45:01:02:03\r\nVERSION=2.10\r\n";
    RawHttpServer server([&](const std::string&) { return RawHttpServer::Chunked(page, {"HTTP/1.1 200 OK: x"}); });
    ASSERT_TRUE(server.ok());
    CKivara kivara;
    ASSERT_EQ(kivara.SetParameter(DefaultParams(2, server.port())), 0);
    EXPECT_EQ(kivara.Login(), c.result);
    EXPECT_EQ(LastErrorOf(kivara).code, c.code) << LastErrorOf(kivara).text;
    if (c.result == 0) {
      KivaraDeviceInfo info{};
      ASSERT_EQ(kivara.GetDeviceInfo(&info), 0) << LastErrorOf(kivara).text;
      EXPECT_STREQ(info.ModelName, c.model);
      EXPECT_STREQ(info.MacAddress, "00:80:45:01:02:03");
    }
    ASSERT_FALSE(server.Targets().empty());
    EXPECT_EQ(MaskTimes(server.Targets()[0]), "/cgi-bin/getinfo?FILE=1&page=N");
  }
}

}  // namespace
}  // namespace tarn::testing
