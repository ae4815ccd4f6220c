// Connection options shared by the device subcommands, and their translation
// into the library's KivaraNetworkParam.
#ifndef TARN_TOOLS_OPTIONS_H_
#define TARN_TOOLS_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>

#include "kivara/kivara.h"

namespace CLI {
class App;
}

namespace tarn::tool {

// What the user typed; texts are kept as given until Resolve.
struct ConnectionOptions {
  std::string host;
  long port = 80;
  std::string type;
  std::string user;
  std::string password;  // never printed
  long timeout = 10;
  long retries = 0;
  long retry_time = 0;
  std::string access;  // empty: direct, or proxy when --proxy is given
  std::string proxy;   // "host:port"
  bool health_check = false;
};

// Adds --host, --port, --type, --user, --password (or KIVARA_PASSWORD),
// --timeout, --retries, --retry-time, --access, --proxy and --health-check.
void AddConnectionOptions(CLI::App& app, ConnectionOptions& options);

// The parameter record with the texts it points into. Not copyable: param
// points into the strings of this object.
class NetworkParams {
 public:
  NetworkParams() = default;
  NetworkParams(const NetworkParams&) = delete;
  NetworkParams& operator=(const NetworkParams&) = delete;

  // Fills the record from the options. Returns an empty text on success,
  // else what is wrong with the options (for the user).
  std::string Resolve(const ConnectionOptions& options);

  const KivaraNetworkParam& param() const { return param_; }

 private:
  std::string host_;
  std::string proxy_host_;
  std::string user_;
  std::string password_;
  KivaraNetworkParam param_{};
};

// "brisk", "cobalt", "camera", "encoder", "flint" or "0" to "4".
std::optional<long> ParseDeviceType(std::string_view text);
// "system", "direct", "proxy" or "0" to "2".
std::optional<long> ParseAccessType(std::string_view text);
// "host:port", "[v6-literal]:port"; the host is given back without brackets.
bool ParseProxy(std::string_view text, std::string* host, long* port);

const char* DeviceTypeName(long type);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_OPTIONS_H_
