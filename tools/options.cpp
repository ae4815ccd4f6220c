/*
 * Defines the connection options on a subcommand and turns the typed values into a
 * KivaraNetworkParam. The same parsers serve twice: AddConnectionOptions wraps them in validators,
 * so a bad word is a usage error at parse time, and Resolve calls them again to get the numbers.
 * Resolve copies the texts into the object first and then points param_ at those copies, so the
 * record is usable only while that NetworkParams lives and is not resolved again.
 */
#include "tools/options.h"

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>

#include "kivara/kivara_values.h"
#include "tools/option_values.h"

namespace tarn::tool {
namespace {

// By device type and by access type.
constexpr std::array<const char*, 5> kTypeNames = {"brisk", "cobalt", "camera", "encoder", "flint"};
// The index of a name is used directly as the device type. The assertion catches a change of the
// library's constants, not a reordering of the names.
static_assert(kivara::device_type::kBrisk == 0 && kivara::device_type::kCobalt == 1 &&
              kivara::device_type::kCamera == 2 && kivara::device_type::kEncoder == 3 &&
              kivara::device_type::kFlint == 4);
constexpr std::array<const char*, 3> kAccessNames = {"system", "direct", "proxy"};
static_assert(kivara::access_type::kSystem == 0 && kivara::access_type::kDirect == 1 &&
              kivara::access_type::kProxy == 2);

// Takes an exact, case-sensitive name or a single digit below N. With the five type names,
// "camera" and "2" both give 2, while "5", "02" and an empty text give nullopt.
template <std::size_t N>
std::optional<long> ParseNameOrNumber(std::string_view text, const std::array<const char*, N>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (text == names[i]) return static_cast<long>(i);
  }
  if (text.size() == 1 && text[0] >= '0' && text[0] < static_cast<char>('0' + N)) return text[0] - '0';
  return std::nullopt;
}

std::string NameList(const char* const* names, std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) list += "|";
    list += names[i];
  }
  return list;
}

}  // namespace

std::optional<long> ParseDeviceType(std::string_view text) { return ParseNameOrNumber(text, kTypeNames); }

std::optional<long> ParseAccessType(std::string_view text) { return ParseNameOrNumber(text, kAccessNames); }

const char* DeviceTypeName(long type) {
  return type >= 0 && type < static_cast<long>(kTypeNames.size()) ? kTypeNames[type] : "unknown";
}

// Splits at the last colon, so "[::1]:8080" gives host "::1" and port 8080, while "::1:8080" is
// refused for its missing brackets. host and port are written only on success.
bool ParseProxy(std::string_view text, std::string* host, long* port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
  std::string_view name = text.substr(0, colon);
  if (name.front() == '[') {
    // Under three characters there is nothing between the brackets: "[]:80" is refused.
    if (name.size() < 3 || name.back() != ']') return false;
    name = name.substr(1, name.size() - 2);
  } else if (name.find(':') != std::string_view::npos) {
    return false;  // an IPv6 literal needs its brackets here
  }
  const std::string_view digits = text.substr(colon + 1);
  long value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character that is no digit, so end must reach the end of the
  // text: "80x" fails here. It accepts a minus sign, hence the lower bound; port 0 passes.
  if (ec != std::errc() || end != digits.data() + digits.size() || value < 0 || value > 65535) return false;
  *host = std::string(name);
  *port = value;
  return true;
}

// CLI11 keeps references to the fields of o and writes to them during the parse, so o must outlive
// the parsing.
void AddConnectionOptions(CLI::App& app, ConnectionOptions& o) {
  const auto type_check = [](const std::string& text) -> std::string {
    if (ParseDeviceType(text)) return {};
    return "expected " + NameList(kTypeNames.data(), kTypeNames.size()) + " or 0-4";
  };
  const auto access_check = [](const std::string& text) -> std::string {
    if (ParseAccessType(text)) return {};
    return "expected " + NameList(kAccessNames.data(), kAccessNames.size()) + " or 0-2";
  };
  const auto proxy_check = [](const std::string& text) -> std::string {
    std::string host;
    long port = 0;
    return ParseProxy(text, &host, &port) ? std::string() : "expected host:port";
  };

  app.add_option("--host", o.host, "Host name or address of the device")->required()->group("Connection");
  app.add_option("--port", o.port, "HTTP port of the device (0-65535)")
      ->capture_default_str()
      ->check(CLI::Range(0L, kivara::param_limit::kMaxPort))
      ->group("Connection");
  // The last argument is false because IsMember would refuse the digits 0-4 that type_check
  // accepts; the names are only recorded for ValuesOf.
  WithValues(app.add_option("--type", o.type, "Device family: brisk|cobalt|camera|encoder|flint or 0-4")
                 ->required()
                 ->check(CLI::Validator(type_check, "TYPE"))
                 ->group("Connection"),
             {kTypeNames.begin(), kTypeNames.end()}, false);
  app.add_option("--user", o.user, "User name")->group("Connection");
  // No default is captured, so --help never shows a password.
  app.add_option("--password", o.password, "Password (better given in KIVARA_PASSWORD)")
      ->envname("KIVARA_PASSWORD")
      ->group("Connection");
  // The ranges the library takes, checked here so that a value out of range
  // is a usage error that names the option.
  app.add_option("--timeout", o.timeout, "Time-out of one HTTP exchange in seconds (1-60)")
      ->capture_default_str()
      ->check(CLI::Range(kivara::param_limit::kMinTimeOut, kivara::param_limit::kMaxTimeOut))
      ->group("Connection");
  app.add_option("--retries", o.retries, "Extra attempts of a failed exchange (0-255)")
      ->capture_default_str()
      ->check(CLI::Range(0L, kivara::param_limit::kMaxRetryCount))
      ->group("Connection");
  app.add_option("--retry-time", o.retry_time, "Seconds before each extra attempt (0-600)")
      ->capture_default_str()
      ->check(CLI::Range(0L, kivara::param_limit::kMaxRetryTime))
      ->group("Connection");
  WithValues(app.add_option("--access", o.access,
                            "How to reach the device: system (proxy environment variables), direct, proxy; "
                            "default direct, or proxy when --proxy is given")
                 ->check(CLI::Validator(access_check, "ACCESS"))
                 ->group("Connection"),
             {kAccessNames.begin(), kAccessNames.end()}, false);
  app.add_option("--proxy", o.proxy, "Proxy as host:port (for --access proxy)")
      ->check(CLI::Validator(proxy_check, "HOST:PORT"))
      ->group("Connection");
  app.add_flag("--health-check", o.health_check, "Watch the session's status after login")->group("Connection");
}

// Checks everything before filling param_: the first problem found is returned as text, and the
// fields of param_ are not assigned.
std::string NetworkParams::Resolve(const ConnectionOptions& o) {
  const std::optional<long> type = ParseDeviceType(o.type);
  if (!type) return "unknown device type '" + o.type + "'";

  // --proxy alone means "through this proxy"; without either, go direct.
  long access = o.proxy.empty() ? kivara::access_type::kDirect : kivara::access_type::kProxy;
  if (!o.access.empty()) {
    const std::optional<long> given = ParseAccessType(o.access);
    if (!given) return "unknown access type '" + o.access + "'";
    access = *given;
  }
  long proxy_port = 0;
  // The object may be resolved more than once; a proxy host from an earlier call must not satisfy
  // the check for --access proxy below.
  proxy_host_.clear();
  if (!o.proxy.empty() && !ParseProxy(o.proxy, &proxy_host_, &proxy_port)) {
    return "--proxy expects host:port";
  }
  // An explicit --access wins over --proxy: with direct, a valid proxy is still copied into the
  // record, but AccessType stays direct.
  if (access == kivara::access_type::kProxy && proxy_host_.empty()) return "--access proxy needs --proxy host:port";

  host_ = o.host;
  user_ = o.user;
  password_ = o.password;
  param_ = KivaraNetworkParam{};
  param_.DeviceType = *type;
  param_.AccessType = access;
  // The pointers are taken from this object's strings, assigned just above, and not from o, so o
  // need not outlive the record.
  param_.HttpURL = host_.c_str();
  param_.HttpPort = o.port;
  param_.HttpTimeOut = o.timeout;
  param_.ProxyName = proxy_host_.c_str();
  param_.ProxyPort = proxy_port;
  param_.RetryCount = o.retries;
  param_.RetryTime = o.retry_time;
  param_.UserName = user_.c_str();
  param_.Password = password_.c_str();
  param_.lHealthCheck = o.health_check ? kivara::health_check::kOn : kivara::health_check::kOff;
  return {};
}

}  // namespace tarn::tool
