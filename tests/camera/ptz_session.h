// A session logged in to a scripted device of one family and model, for the
// continuous control and camera operation tests.
#ifndef TARN_TESTS_CAMERA_PTZ_SESSION_H_
#define TARN_TESTS_CAMERA_PTZ_SESSION_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kivara/kivara.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {

using Requests = std::vector<std::string>;

inline sim::ScriptedAnswer Answer(const std::string& body, int status = 200) {
  sim::ScriptedAnswer a;
  a.status = status;
  a.body = body;
  return a;
}

// A session logged in to a scripted device; on a Cobalt recorder the
// channels' cameras are those of channel_models (channel 1 first). A model
// in brackets is one the model table lacks, named on the information page.
struct PtzSession {
  // serving_threads: see sim::ScriptedDevice (more for devices that hold
  // many slow answers at once).
  PtzSession(long type, const std::string& model, const std::vector<std::string>& channel_models = {},
             std::size_t serving_threads = 0)
      : device(type, Unbracketed(model), serving_threads) {
    if (model.front() == '[') {
      device.Change([&](ScriptedRecorder::Pages& p) { p.getinfo += "NAME=" + Unbracketed(model) + "\r\n"; });
    }
    std::string hdrinfo;
    for (std::size_t i = 0; i < channel_models.size(); ++i) {
      char line[64];
      std::snprintf(line, sizeof(line), "CAM_MODEL_%02zuCH=%s\r\n", i + 1, channel_models[i].c_str());
      hdrinfo += line;
    }
    device.Change([&](ScriptedRecorder::Pages& p) { p.hdrinfo = hdrinfo; });
    device.device().SetDefaultAnswer(Answer("OK\r\n"));
    kivara.SetParameter(device.Params());
    ok = kivara.Login() == 0;
    device.device().ClearRequests();
  }
  static std::string Unbracketed(const std::string& model) {
    return model.front() == '[' ? model.substr(1, model.size() - 2) : model;
  }
  Requests Sent() const {
    Requests out;
    for (const std::string& t : device.Targets()) out.push_back(MaskTimes(t));
    return out;
  }
  void Clear() { device.device().ClearRequests(); }
  long Code() { return LastErrorOf(kivara).code; }
  long Status(long channel) {
    long status = -99;
    EXPECT_EQ(kivara.GetCamOperationStatus(channel, &status), 0);
    return status;
  }

  ScriptedRecorder device;
  CKivara kivara;
  bool ok = false;
};

// The (negative) number GetLastError gives for an error of function fn.
constexpr long ErrorOf(long fn, long detail, long stage = 1, long lead = 2) {
  return -(30000000 + lead * 1000000 + stage * 100000 + fn * 1000 + detail);
}

}  // namespace tarn::testing

#endif  // TARN_TESTS_CAMERA_PTZ_SESSION_H_
