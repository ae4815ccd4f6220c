// Logs in to a Cobalt recorder, searches its recordings of channels 1 to 4
// for manual, schedule, emergency, terminal, communication and camera-alarm
// events in a time span, prints what it found, and logs out.
//
//   KIVARA_PASSWORD=... kivara-search-events HOST PORT [FROM TO [USER]]
//
// FROM and TO are "YYYY/MM/DD hh:mm:ss" (default: 2006 to 2034).
#include <kivara/kivara.h>
#include <kivara/kivara_values.h>

#include <cstdio>
#include <cstdlib>

namespace {

void PrintLastError(CKivara& device, const char* call) {
  long code = 0;
  char text[512] = {};
  device.GetLastError(&code, text, sizeof(text));
  std::fprintf(stderr, "%s failed: %s (code %ld)\n", call, text, code);
}

}  // namespace

int main(int argc, char** argv) {
  const char* password = std::getenv("KIVARA_PASSWORD");
  if ((argc != 3 && argc != 5 && argc != 6) || password == nullptr) {
    std::fprintf(stderr, "usage: KIVARA_PASSWORD=... %s HOST PORT [FROM TO [USER]]\n", argv[0]);
    return 2;
  }
  KivaraNetworkParam param{};
  param.DeviceType = kivara::device_type::kCobalt;
  param.AccessType = kivara::access_type::kDirect;
  param.HttpURL = argv[1];
  param.HttpPort = std::atol(argv[2]);
  param.HttpTimeOut = 10;
  param.ProxyName = "";
  param.UserName = argc == 6 ? argv[5] : "admin";
  param.Password = password;

  CKivara device;
  if (device.SetParameter(param) != 0 || device.Login() != 0) {
    PrintLastError(device, "Login");
    return 1;
  }

  KivaraSearchCtlInfo search{};
  search.pszCamera = "1111";  // one character per channel from 1
  search.pszStartTime = argc >= 5 ? argv[3] : "2006/01/01 00:00:00";
  search.pszEndTime = argc >= 5 ? argv[4] : "2034/12/31 23:59:59";
  search.lManual = search.lSchedule = search.lEmergency = 1;
  search.lTrm = search.lCom = search.lCamAlm = 1;

  // Synchronous: returns once the device's search is done and every result
  // page has been read.
  CKivaraSearchResultEx results;
  int status = 0;
  if (device.SearchOperationEx(search, kivara::call_mode::kSynchronous, nullptr, &results) == 0) {
    const long count = results.GetListCount();
    std::printf("%ld results\n", count);
    KivaraSearchResultEx result;
    while (results.GetAndDelete(&result) == 0) {
      std::printf("%s - %s  %5ld s  %.8s\n", result.szStartTime, result.szEndTime, result.lDuration, result.szField3);
    }
  } else {
    PrintLastError(device, "SearchOperationEx");
    status = 1;
  }

  if (device.Logout() != 0) {
    PrintLastError(device, "Logout");
    status = 1;
  }
  return status;
}
