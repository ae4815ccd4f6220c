// The automatic operation a camera channel reports (GetCamOperationStatus and
// OnOperationStatus), in words.
#ifndef TARN_TOOLS_OPERATION_STATUS_H_
#define TARN_TOOLS_OPERATION_STATUS_H_

#include <string>

namespace tarn::tool {

// The name of an operation status, or `unknown` for a value without one.
std::string OperationStatusName(long status, const std::string& unknown);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_OPERATION_STATUS_H_
