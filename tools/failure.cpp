#include "tools/failure.h"

#include <ostream>

#include "tools/device_text.h"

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
  err << "kivara: " << what << " failed: " << Printable(error.text) << " (code " << error.code << ")\n";
  return kExitDeviceError;
}

}  // namespace tarn::tool
