/*
 * Keeps one device session together: the parameters are set, the login follows, and logged_in_
 * records that a logout is still owed. The printing Open and Close rest on the silent TryOpen and
 * TryClose, and WithDevice chains option check, login, action and logout.
 */
#include "tools/device_connection.h"

#include <iostream>

#include "tools/failure.h"
#include "tools/options.h"
#include "tools/tool_output.h"

namespace tarn::tool {

DeviceConnection::~DeviceConnection() { Close(std::cerr); }

int DeviceConnection::Open(const KivaraNetworkParam& param, std::ostream& err) {
  std::string failed_call;
  return TryOpen(param, &failed_call) ? kExitOk : ReportFailure(device_, failed_call, err);
}

bool DeviceConnection::TryOpen(const KivaraNetworkParam& param, std::string* failed_call) {
  SetFailureTarget(param);
  if (device_.SetParameter(param) != 0) {
    *failed_call = "SetParameter";
    return false;
  }
  if (device_.Login() != 0) {
    *failed_call = "Login";
    return false;
  }
  logged_in_ = true;
  return true;
}

bool DeviceConnection::TryClose() {
  if (!logged_in_) return true;
  // Cleared before Logout runs, so a failed logout is not tried again by the destructor.
  logged_in_ = false;
  return device_.Logout() == 0;
}

int DeviceConnection::Close(std::ostream& err) { return TryClose() ? kExitOk : ReportFailure(device_, "Logout", err); }

int WithDevice(const ConnectionOptions& options, const std::function<int(CKivara&)>& action) {
  NetworkParams params;
  if (const std::string problem = params.Resolve(options); !problem.empty()) return UsageError(problem);
  DeviceConnection connection;
  if (const int opened = connection.Open(params.param(), std::cerr); opened != kExitOk) return opened;
  const int status = action(connection.device());
  const int closed = connection.Close(std::cerr);
  // The action's failure wins: status 6 with closed 3 returns 6, status 0 with closed 3 returns 3.
  return status != kExitOk ? status : closed;
}

}  // namespace tarn::tool
