/*
 * Builds the argument list for one run of the program. Each Command overload supplies the address,
 * port and user for its kind of device and leaves the common layout to ToolCommand.
 */
#include "support/kivara_tool.h"

namespace tarn::testing {

#ifdef KIVARA_TOOL_PATH
const char* const kTool = KIVARA_TOOL_PATH;
#else
const char* const kTool = nullptr;
#endif

namespace {

std::vector<std::string> ToolCommand(const std::vector<std::string>& words, const std::string& host, int port,
                                     const char* type, const std::string& user) {
  // The plain name is used when kTool is null, since a std::string cannot be built from a null
  // pointer.
  std::vector<std::string> args = {kTool == nullptr ? "kivara" : kTool};
  args.insert(args.end(), words.begin(), words.end());
  const std::vector<std::string> connection = {"--host", host,     "--port", std::to_string(port), "--type",
                                               type,     "--user", user,     "--timeout",          "5"};
  args.insert(args.end(), connection.begin(), connection.end());
  return args;
}

}  // namespace

std::vector<std::string> Command(ScriptedRecorder& device, const char* type, const std::vector<std::string>& words) {
  // The address and user are the ones DefaultParams sets for sessions within the process.
  return ToolCommand(words, "127.0.0.1", device.device().port(), type, "admin");
}

std::vector<std::string> Command(const sim::SimDevice& device, const char* type,
                                 const std::vector<std::string>& words) {
  const sim::ConnectionParams c = device.connection();
  return ToolCommand(words, c.http_url, c.http_port, type, c.user_name);
}

}  // namespace tarn::testing
