// Reporting a failed library call: the library's message and code.
#ifndef TARN_TOOLS_FAILURE_H_
#define TARN_TOOLS_FAILURE_H_

#include <iosfwd>
#include <string>
#include <string_view>

#include "kivara/kivara.h"

namespace tarn::tool {

// Exit statuses of kivara.
constexpr int kExitOk = 0;
constexpr int kExitDeviceError = 1;  // a library call failed
constexpr int kExitUsage = 2;        // the command line was wrong

struct LibraryError {
  long code = 0;     // minus the error number, 0 when none
  std::string text;  // the library's message
  // The three-digit detail of the error number (e.g. 603), 0 when none.
  long detail() const { return code < 0 ? (-code) % 1000 : 0; }
};

LibraryError LastErrorOf(CKivara& device);

// "kivara: <what> failed: <message> (code <code>)" on err, or under --json
// {"error": message, "code": code, "call": what} on the standard output;
// returns kExitDeviceError.
int ReportFailure(CKivara& device, std::string_view what, std::ostream& err);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_FAILURE_H_
