// tarnlib_probe: the same calls as the binding's, made from C++ in a loop,
// so that the benchmark can set the binding's cost per call beside the
// library's own in one run. Built in the build folder only.
#include <kivara/kivara.h>
#include <kivara/kivara_values.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

namespace pyb = pybind11;
using Clock = std::chrono::steady_clock;

// Logs in to a device and times `count` calls of the member named; returns
// the seconds per call.
double TimeCalls(const std::string& host, long port, long family, const std::string& member, long count) {
  pyb::gil_scoped_release nogil;
  CKivara device;
  KivaraNetworkParam p{};
  p.DeviceType = family;
  p.AccessType = kivara::access_type::kDirect;
  p.HttpURL = host.c_str();
  p.HttpPort = port;
  p.HttpTimeOut = 10;
  p.ProxyName = "";
  p.UserName = "admin";
  p.Password = "admin";
  if (device.SetParameter(p) != 0 || device.Login() != 0) throw std::runtime_error("login failed");
  long status = 0, failures = 0;
  const Clock::time_point start = Clock::now();
  for (long i = 0; i < count; ++i) {
    long result = 0;
    if (member == "GetCamOperationStatus") {
      result = device.GetCamOperationStatus(1, &status);
    } else if (member == "GetAlarmStatus") {
      result = device.GetAlarmStatus(&status);
    } else {
      throw std::invalid_argument("no such member: " + member);
    }
    failures += result != 0;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  device.Logout();
  if (failures != 0) throw std::runtime_error(member + " failed");
  return seconds / static_cast<double>(count);
}

}  // namespace

PYBIND11_MODULE(tarnlib_probe, m) {
  m.def("time_calls", &TimeCalls, pyb::arg("host"), pyb::arg("port"), pyb::arg("family"), pyb::arg("member"),
        pyb::arg("count"));
}
