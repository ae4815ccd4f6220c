#include "tools/device_connection.h"

#include <iostream>

#include "tools/failure.h"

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

bool DeviceConnection::Close(std::ostream& err) {
  if (!logged_in_) return true;
  logged_in_ = false;
  if (device_.Logout() != 0) {
    ReportFailure(device_, "Logout", err);
    return false;
  }
  return true;
}

}  // namespace tarn::tool
