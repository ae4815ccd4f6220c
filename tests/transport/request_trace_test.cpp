// The trace line of an exchange hides every password parameter.
#include "transport/request_trace.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(RequestTrace, HidesThePasswordParametersOnly) {
  struct Case {
    std::string target;
    std::string shown;
  };
  // USER, KEY and TEMP stay readable while PASS, password and NEW_PWD are masked. An empty value
  // still becomes ***, so the trace doesn't show that it was empty, and a trailing & or a bare ?
  // passes through unchanged.
  const Case cases[] = {
      {"/cgi-bin/getinfo.cgi", "/cgi-bin/getinfo.cgi"},
      {"/cgi-bin/getinfo.cgi?TEMP=1", "/cgi-bin/getinfo.cgi?TEMP=1"},
      {"/cgi-bin/ulogin.cgi?USER=ab&PASS=cd12&KEY=k&TEMP=1", "/cgi-bin/ulogin.cgi?USER=ab&PASS=***&KEY=k&TEMP=1"},
      {"/a.cgi?password=hunter2", "/a.cgi?password=***"},
      {"/a.cgi?X=1&NEW_PWD=p&", "/a.cgi?X=1&NEW_PWD=***&"},
      {"/a.cgi?PASS=", "/a.cgi?PASS=***"},
      // A name alone, without a value, has nothing to hide.
      {"/a.cgi?PASS&B=2", "/a.cgi?PASS&B=2"},
      {"/a.cgi?", "/a.cgi?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(RedactTarget(c.target), c.shown);
  }
}

TEST(RequestTrace, LineSaysHowTheExchangeEnded) {
  // The status alone doesn't say how an exchange ended. A 401 with kNone is a complete answer,
  // while the 200 with kBodyRead stopped partway and needs the extra note.
  HttpResult answered{HttpFailure::kNone, 200, 10, false};
  HttpResult refused{HttpFailure::kNone, 401, 0, false};
  HttpResult silent{HttpFailure::kTimeout, 0, 0, false};
  HttpResult cut{HttpFailure::kBodyRead, 200, 3, false};
  EXPECT_EQ(RequestTraceLine("/x?PASS=s", answered, 1), "GET /x?PASS=*** -> 200");
  EXPECT_EQ(RequestTraceLine("/x", refused, 1), "GET /x -> 401");
  // The attempt number appears here for attempt 3; the rows with attempt 1 carry no such suffix.
  EXPECT_EQ(RequestTraceLine("/x", silent, 3), "GET /x -> timed out (attempt 3)");
  EXPECT_EQ(RequestTraceLine("/x", cut, 1), "GET /x -> 200 (answer cut off)");
}

}  // namespace
}  // namespace tarn
