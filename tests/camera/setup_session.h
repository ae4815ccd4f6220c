// A session logged in to a scripted device of one family and model, for the
// camera positioning and settings tests.
#ifndef TARN_TESTS_CAMERA_SETUP_SESSION_H_
#define TARN_TESTS_CAMERA_SETUP_SESSION_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivara/kivara.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {

struct SetupSession {
  // Pages without a script of their own answer "OK".
  // A non-empty info_page replaces the information page the model implies.
  // A non-empty hdrinfo gives a Cobalt recorder's cameras.
  SetupSession(long type, const char* model, const std::string& info_page = {}, const std::string& hdrinfo = {})
      : device(type, model) {
    if (!info_page.empty()) device.Change([&](ScriptedRecorder::Pages& p) { p.getinfo = info_page; });
    if (!hdrinfo.empty()) device.Change([&](ScriptedRecorder::Pages& p) { p.hdrinfo = hdrinfo; });
    sim::ScriptedAnswer ok_page;
    ok_page.body = "OK\r\n";
    device.device().SetDefaultAnswer(ok_page);
    kivara.SetParameter(device.Params());
    ok = kivara.Login() == 0;
    device.device().ClearRequests();
  }
  // The requests received since login, with the time values masked.
  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    for (const std::string& target : device.Targets()) out.push_back(MaskTimes(target));
    return out;
  }
  long Code() { return LastErrorOf(kivara).code; }
  // The outcome of a call that either fails with code before any request or
  // succeeds (code 0) with exactly the one request given.
  void ExpectOutcome(long rc, long code, const std::string& request) {
    if (code != 0) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(Code(), code);
      EXPECT_TRUE(Requests().empty());
    } else {
      EXPECT_EQ(rc, 0) << LastErrorOf(kivara).text;
      EXPECT_EQ(Requests(), std::vector<std::string>{request});
    }
  }

  ScriptedRecorder device;
  CKivara kivara;
  bool ok = false;
};

// An answer of the scripted device with the given body.
inline sim::ScriptedAnswer Body(const std::string& body, int status = 200) {
  sim::ScriptedAnswer answer;
  answer.status = status;
  answer.body = body;
  return answer;
}

}  // namespace tarn::testing

#endif  // TARN_TESTS_CAMERA_SETUP_SESSION_H_
