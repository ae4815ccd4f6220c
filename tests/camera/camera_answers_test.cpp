// The parsers of camera answers: absolute position and auxiliary output.
#include <gtest/gtest.h>

#include <string>

#include "camera/aux_status.h"
#include "camera/position_answer.h"

namespace tarn {
namespace {

TEST(PositionAnswerTest, ValuesEndedByAmpersand) {
  struct Case {
    std::string body;
    int detail;
    int32_t pan, tilt, zoom, focus;
  } cases[] = {
      {"PAN=1200&TILT=-45&ZOOM=100&FOCUS=500&\r\n", 0, 1200, -45, 100, 500},
      {"FOCUS=14&ZOOM=10&TILT=900&PAN=0&", 0, 0, 900, 10, 14},  // any order
      {"PAN=  12&TILT= -3&ZOOM=+7&FOCUS=99x&", 0, 12, -3, 7, 99},
      {"PAN=1234567&TILT=0&ZOOM=0&FOCUS=0&", 0, 1234567, 0, 0, 0},  // seven characters
      {"PAN=&TILT=x&ZOOM=0&FOCUS=0&", 0, 0, 0, 0, 0},
      {"PAN=1&TILT=2&ZOOM=3&FOCUS=4", 709, 0, 0, 0, 0},          // no "&" after the focus
      {"PAN=1&TILT=2&FOCUS=4&", 709, 0, 0, 0, 0},                // no zoom
      {"PAN=12345678&TILT=0&ZOOM=0&FOCUS=0&", 709, 0, 0, 0, 0},  // eight characters
      {"PAN=1&TILT=2&FOCUS=4&ZOOM=99999999999999999999", 709, 0, 0, 0, 0},
      {std::string("PAN=1&TILT=2&\0ZOOM=3&FOCUS=4&", 29), 709, 0, 0, 0, 0},  // text ends at NUL
      {"", 709, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const PositionAnswer a = ParsePositionAnswer(c.body);
    EXPECT_EQ(a.detail, c.detail);
    EXPECT_EQ(a.pan, c.pan);
    EXPECT_EQ(a.tilt, c.tilt);
    EXPECT_EQ(a.zoom, c.zoom);
    EXPECT_EQ(a.focus, c.focus);
  }
}

TEST(AuxStatusTest, ClassifiesTheTextUpToTheLineEnd) {
  struct Case {
    std::string body;
    AuxStatus status;
  } cases[] = {
      {"NAME=x\r\nsAUX=close\r\n", kAuxClose},
      {"sAUX=open\r\n", kAuxOpen},
      {"sAUX=off\r\n", kAuxOff},
      {"sAUX=Close\r\n", kAuxUnknown},        // case matters
      {"sAUX=opened-closed\r\n", kAuxClose},  // close is tested first
      {"sAUX=on\r\n", kAuxUnknown},
      {"sAUX=open", kAuxUnknown},  // no line end
      {"sAUX=\r\nopen\r\n", kAuxUnknown},
      {"sAUX=op\nen\r\n", kAuxUnknown},
      {"AUX=open\r\n", kAuxUnknown},
      {"sAUX=" + std::string(5000, 'x') + "off\r\n", kAuxOff},  // a long value is read whole
      {"sAUX=open\r\nsAUX=close\r\n", kAuxOpen},                // the first key counts
      {std::string("sAUX=\0close\r\n", 13), kAuxUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40));
    EXPECT_EQ(ClassifyAuxStatus(c.body), c.status);
  }
}

}  // namespace
}  // namespace tarn
