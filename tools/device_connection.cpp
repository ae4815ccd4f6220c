#include "tools/device_connection.h"

#include <iostream>

#include "tools/failure.h"
#include "tools/options.h"
#include "tools/tool_output.h"

namespace tarn::tool {

DeviceConnection::~DeviceConnection() { Close(std::cerr); }

bool DeviceConnection::Open(const KivaraNetworkParam& param, std::ostream& err) {
  if (device_.SetParameter(param) != 0) {
    ReportFailure(device_, "SetParameter", err);
    return false;
  }
  if (device_.Login() != 0) {
    ReportFailure(device_, "Login", err);
    return false;
  }
  logged_in_ = true;
  return true;
}

bool DeviceConnection::TryOpen(const KivaraNetworkParam& param, std::string* failed_call) {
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
  logged_in_ = false;
  return device_.Logout() == 0;
}

bool DeviceConnection::Close(std::ostream& err) {
  if (!logged_in_) return true;
  logged_in_ = false;
  if (device_.Logout() != 0) {
    ReportFailure(device_, "Logout", err);
    return false;
  }
  return true;
}

int WithDevice(const ConnectionOptions& options, const std::function<int(CKivara&)>& action) {
  NetworkParams params;
  if (const std::string problem = params.Resolve(options); !problem.empty()) return UsageError(problem);
  DeviceConnection connection;
  if (!connection.Open(params.param(), std::cerr)) return kExitDeviceError;
  const int status = action(connection.device());
  const bool closed = connection.Close(std::cerr);
  return status != kExitOk ? status : (closed ? kExitOk : kExitDeviceError);
}

}  // namespace tarn::tool
