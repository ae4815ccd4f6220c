// Running the kivara program from a test: where the build put it, and its
// command line for one call against a device in this process.
#ifndef TARN_TESTS_SUPPORT_KIVARA_TOOL_H_
#define TARN_TESTS_SUPPORT_KIVARA_TOOL_H_

#include <string>
#include <vector>

#include "sim/sim_device.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {

// The built kivara program, or nullptr when the tools are not built.
extern const char* const kTool;

// kTool, the words, then the options that reach the device as the given
// type ("cobalt", "camera", ...) with its user and a 5 s time-out. The
// password goes in KIVARA_PASSWORD.
std::vector<std::string> Command(ScriptedRecorder& device, const char* type, const std::vector<std::string>& words);
std::vector<std::string> Command(const sim::SimDevice& device, const char* type, const std::vector<std::string>& words);

}  // namespace tarn::testing

#endif  // TARN_TESTS_SUPPORT_KIVARA_TOOL_H_
