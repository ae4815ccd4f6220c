// One logged-in device for the length of a command: sets the parameters,
// logs in, and logs out again when the command is done.
#ifndef TARN_TOOLS_DEVICE_CONNECTION_H_
#define TARN_TOOLS_DEVICE_CONNECTION_H_

#include <iosfwd>

#include "kivara/kivara.h"

namespace tarn::tool {

class DeviceConnection {
 public:
  DeviceConnection() = default;
  DeviceConnection(const DeviceConnection&) = delete;
  DeviceConnection& operator=(const DeviceConnection&) = delete;
  // Logs out if still logged in.
  ~DeviceConnection();

  // SetParameter and Login. On failure the library's error has been printed
  // on err and false is returned.
  bool Open(const KivaraNetworkParam& param, std::ostream& err);
  // Logout, once; true when there was nothing to do or it worked.
  bool Close(std::ostream& err);

  CKivara& device() { return device_; }
  bool logged_in() const { return logged_in_; }

 private:
  CKivara device_;
  bool logged_in_ = false;
};

}  // namespace tarn::tool

#endif  // TARN_TOOLS_DEVICE_CONNECTION_H_
