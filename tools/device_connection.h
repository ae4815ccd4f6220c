// One logged-in device for the length of a command: sets the parameters,
// logs in, and logs out again when the command is done.
#ifndef TARN_TOOLS_DEVICE_CONNECTION_H_
#define TARN_TOOLS_DEVICE_CONNECTION_H_

#include <functional>
#include <iosfwd>
#include <string>

#include "kivara/kivara.h"

namespace tarn::tool {

class DeviceConnection {
 public:
  DeviceConnection() = default;
  DeviceConnection(const DeviceConnection&) = delete;
  DeviceConnection& operator=(const DeviceConnection&) = delete;
  // Logs out if still logged in.
  ~DeviceConnection();

  // SetParameter and Login. Returns kExitOk, or on failure the exit status
  // of the failure, whose message has been printed on err.
  int Open(const KivaraNetworkParam& param, std::ostream& err);
  // The same without printing: on failure the failed call's name is in
  // *failed_call and its error is the device's last error.
  bool TryOpen(const KivaraNetworkParam& param, std::string* failed_call);
  // Logout, once; kExitOk when there was nothing to do or it worked, else
  // the failure's exit status, its message printed on err.
  int Close(std::ostream& err);
  // The same without printing.
  bool TryClose();

  CKivara& device() { return device_; }
  bool logged_in() const { return logged_in_; }

 private:
  CKivara device_;
  bool logged_in_ = false;
};

struct ConnectionOptions;

// The usual shape of a device subcommand: checks the options (a usage error
// when they are wrong), logs in, runs action on the device, logs out.
// action returns the exit status and reports its own failures (ReportFailure).
// Returns action's status, or a failure of the options, the login or the
// logout.
int WithDevice(const ConnectionOptions& options, const std::function<int(CKivara&)>& action);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_DEVICE_CONNECTION_H_
