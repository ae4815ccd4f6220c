// A session logged in to a scripted device of one type and model, with the
// login's requests forgotten so that a test sees only its own.
#ifndef TARN_TESTS_SUPPORT_SCRIPTED_SESSION_H_
#define TARN_TESTS_SUPPORT_SCRIPTED_SESSION_H_

#include <string>

#include "kivara/kivara.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {

struct ScriptedSession {
  ScriptedSession(long device_type, const std::string& model);
  ScriptedRecorder device;
  CKivara kivara;
  bool ok = false;  // the login succeeded
};

}  // namespace tarn::testing

#endif  // TARN_TESTS_SUPPORT_SCRIPTED_SESSION_H_
