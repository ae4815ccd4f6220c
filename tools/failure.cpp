#include "tools/failure.h"

#include <ostream>

#include "tools/device_text.h"
#include "tools/tool_output.h"

namespace tarn::tool {

LibraryError LastErrorOf(CKivara& device) {
  LibraryError error;
  char text[1024] = {};
  device.GetLastError(&error.code, text, sizeof(text));
  error.text = FieldText(text);
  return error;
}

int ReportFailure(CKivara& device, std::string_view what, std::ostream& err) {
  const LibraryError error = LastErrorOf(device);
  if (Options().json) {
    PrintError(error.text, error.code, what);
    return kExitDeviceError;
  }
  err << "kivara: " << what << " failed: " << Printable(error.text) << " (code " << error.code << ")\n";
  return kExitDeviceError;
}

}  // namespace tarn::tool
