/*
 * Checks the date tests on texts of the form "2009/03/15 08:05:59": layout, order of two times,
 * and the year limits. The layout test looks at digits and separators and not at ranges, so month
 * 13 passes it and the later tests must cope with such values. Where a number cannot be read, the
 * order and limit tests answer false, so unreadable text is refused.
 */
#include "search/date_time_check.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

TEST(DateTimeCheck, Format) {
  struct Case {
    std::string text;
    bool pass;
  };
  // The walk ends at the terminator or the first mismatch. An empty or shortened text therefore
  // passes, and callers must check the length of 19 themselves; a trailing space fails, while
  // bytes behind an embedded NUL are not looked at.
  const Case cases[] = {
      {"2009/03/15 08:05:59", true},
      {"2009/13/00 25:61:99", true},  // no range test on the fields
      {"", true},                     // callers refuse it by its length first
      {"2009-03/15 08:05:59", false},
      {"2009/03-15 08:05:59", false},
      {"2009/03/15T08:05:59", false},
      {"2009/03/15 08.05:59", false},
      {"2009/03/15 08:05.59", false},
      {"2O09/03/15 08:05:59", false},
      {"2009/03/15 08:05:5x", false},
      {" 009/03/15 08:05:59", false},
      {"2009/03/15 08:05:59 ", false},                     // nothing may follow the seconds
      {"2009/03/15 08:0", true},                           // a prefix matches as far as it goes
      {std::string("2009/03/15 08:05:59\0xx", 22), true},  // walked up to its terminator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CheckDateTimeFormat(c.text), c.pass);
  }
}

TEST(DateTimeCheck, Order) {
  struct Case {
    const char* start;
    const char* end;
    bool pass;
  };
  // The end must be strictly later than the start. The time of day matters only when the dates are
  // equal: 23:59:59 on the 15th comes before 00:00:00 on the 16th.
  const Case cases[] = {
      {"2009/03/15 08:05:59", "2009/03/15 08:06:00", true},
      {"2009/03/15 08:05:59", "2009/03/15 08:05:59", false},  // equal texts
      {"2009/03/15 08:05:59", "2009/03/15 08:05:58", false},
      {"2009/03/15 23:59:59", "2009/03/16 00:00:00", true},  // the date decides first
      {"2009/03/16 00:00:00", "2009/03/15 23:59:59", false},
      {"2008/12/31 23:59:59", "2009/01/01 00:00:00", true},
      {"2009/13/01 00:00:00", "2010/01/01 00:00:00", true},
      {"x009/03/15 08:05:59", "2010/03/15 08:05:59", false},  // no digit to read
      {"2009/03/15 08:05:59", "2010/03/15 x8:05:59", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " -> " + c.end);
    EXPECT_EQ(CheckTimeOrder(c.start, c.end), c.pass);
  }
}

TEST(DateTimeCheck, Limits) {
  struct Case {
    const char* text;
    bool search_upper;
    bool camera_upper;
    bool lower;
  };
  // The rows sit on both sides of each limit. A search is refused from 2035/01/01 on, a camera
  // time from 2036/01/01 on, and the lower limit first accepts 2006/01/01.
  const Case cases[] = {
      {"2034/12/31 23:59:59", true, true, true},
      {"2035/01/01 00:00:00", false, true, true},
      {"2035/06/01 12:00:00", false, true, true},
      {"2035/12/31 23:59:59", false, true, true},
      {"2036/01/01 00:00:00", false, false, true},
      {"2099/01/01 00:00:00", false, false, true},
      {"2005/12/31 23:59:59", true, true, false},
      {"2005/12/31 00:00:00", true, true, false},
      {"2005/12/30 23:59:59", true, true, false},
      {"1999/01/01 00:00:00", true, true, false},
      {"2006/01/01 00:00:00", true, true, true},
      {"2009/13/01 25:00:00", true, true, true},  // month 13, hour 25 pass both limits
      {"?009/01/01 00:00:00", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CheckUpperDateLimit(c.text, DateLimit::kSearch), c.search_upper);
    EXPECT_EQ(CheckUpperDateLimit(c.text, DateLimit::kCameraTime), c.camera_upper);
    EXPECT_EQ(CheckLowerDateLimit(c.text), c.lower);
  }
}

}  // namespace
}  // namespace tarn
