/*
 * Both builders start from a value-initialised record, so no field is left indeterminate, and
 * point the text fields at literals that last as long as the program.
 */
#include "support/search_requests.h"

namespace tarn::testing {

KivaraSearchCtlInfo BasicSearch() {
  KivaraSearchCtlInfo info{};
  info.pszCamera = "1";
  info.pszStartTime = "2009/03/15 08:05:59";
  info.pszEndTime = "2009/03/16 00:00:00";
  info.lManual = 1;
  return info;
}

KivaraVMDSearchCtlInfo BasicVmdSearch() {
  KivaraVMDSearchCtlInfo info{};
  info.pszCamera = "1";
  info.pszStartTime = "2009/03/15 08:05:59";
  info.pszEndTime = "2009/03/16 00:00:00";
  info.lSensitive1 = 2;
  info.lEndH1 = 320;
  info.lEndV1 = 240;
  info.lHSize = 640;
  info.lVSize = 480;
  return info;
}

}  // namespace tarn::testing
