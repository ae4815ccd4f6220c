#include "tools/operation_status.h"

namespace tarn::tool {

std::string OperationStatusName(long status, const std::string& unknown) {
  switch (status) {
    case 0:
      return "none";
    case 1:
      return "auto track";
    case 2:
      return "auto pan";
    case 9:
      return "preset sequence";
    case 10:
      return "auto sort";
    case 11:
      return "patrol";
    default:
      return unknown;
  }
}

}  // namespace tarn::tool
