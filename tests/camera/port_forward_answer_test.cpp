// The port-forwarding page parser, directly: pages that give a port and
// pages that must fail.
#include "camera/port_forward_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

TEST(PortForwardAnswerTest, PortsAndFailures) {
  struct Case {
    std::string page;
    long channel;
    uint32_t detail;
    int64_t port;
  } cases[] = {
      {"PORTFWSWITCH=01\r\nPORTFW001=8081\r\nPORTFW012=8092\r\n", 12, 0, 8092},
      {"PORTFWSWITCH=1\r\nPORTFW001= 8081\r\n", 1, 0, 8081},
      {"PORTFWSWITCH=01\r\nPORTFW001=-5\r\n", 1, 0, -5},     // not forwarded
      {"PORTFWSWITCH=01\r\nPORTFW001=80x81\r\n", 1, 0, 80},  // digits up to the first other character
      {"PORTFWSWITCH=01\r\nPORTFW001=\r\n", 1, 0, 0},
      // Only the first ten characters of the value count.
      {"PORTFWSWITCH=01\r\nPORTFW001=0000000080123\r\n", 1, 0, 80},
      {"PORTFWSWITCH=01\r\nPORTFW001=65536\r\n", 1, 709, 0},
      {"PORTFWSWITCH=00\r\nPORTFW001=8081\r\n", 1, 620, 0},
      {"PORTFWSWITCH=x1\r\nPORTFW001=8081\r\n", 1, 620, 0},  // two characters, read as far as digits
      {"PORTFWSWITCH=01", 1, 709, 0},                        // no CR LF after the switch
      {"PORTFWSWITCH=01\r\nPORTFW001=8081", 1, 709, 0},
      {"PORTFWSWITCH=01\r\nPORTFW01=8081\r\n", 1, 709, 0},
      {"PORTFW001=8081\r\n", 1, 709, 0},
      {"", 1, 709, 0},
      {"PORTFWSWITCH=01\r\nPORTFW001=8081\r\n", 1000, 709, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const PortForwardAnswer a = ParsePortForwardAnswer(c.page, c.channel);
    EXPECT_EQ(a.detail, c.detail);
    EXPECT_EQ(a.port, c.port);
  }
}

}  // namespace
}  // namespace tarn
