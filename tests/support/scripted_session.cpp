/*
 * Logs in during construction, then clears the device's request log whether or not that succeeded.
 */
#include "support/scripted_session.h"

namespace tarn::testing {

ScriptedSession::ScriptedSession(long device_type, const std::string& model) : device(device_type, model) {
  kivara.SetParameter(device.Params());
  ok = kivara.Login() == 0;
  device.device().ClearRequests();
}

}  // namespace tarn::testing
