/*
 * Turns a failed library call into words, a reason key and an exit status. LastErrorOf fetches the
 * code and text, ClassifyFailure sorts them by detail, stage and category, and ReportError prints
 * the outcome as a line or as JSON. The words name the host, port, timeout and user kept in
 * g_target, so SetFailureTarget has to run before the call that may fail. For a failed connection
 * ConnectionWords probes the address anew to learn the cause.
 */
#include "tools/failure.h"

#include <cstdlib>
#include <ostream>

#include "kivara/kivara_values.h"
#include "tools/connect_probe.h"
#include "tools/device_text.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

// Details and parts of the error number that kivara_values.h leaves unnamed.
constexpr long kQueryFailed = 711;  // the answer's status could not be read
constexpr long kStageExchange = 2;  // while talking to the device
constexpr long kCategoryParameter = 2;
constexpr long kCategoryArgument = 3;
constexpr long kCategoryResources = 9;

// Holds copies of the strings, so a message does not depend on the caller's pointers staying
// valid; of the password only its presence is kept.
struct Target {
  std::string host;
  long port = 80;
  long timeout_s = 10;
  long access = kivara::access_type::kDirect;
  std::string proxy_host;
  long proxy_port = 0;
  std::string user;
  bool password_given = false;
};

Target g_target;

// A colon in the host marks an IPv6 address, which needs brackets to keep its colons apart from
// the port's: ::1 and 80 give [::1]:80.
std::string Where(const std::string& host, long port) {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool ProxyFromEnvironment() {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as no proxy, and the search goes on.
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// What the tool finds when it connects to the device (or its proxy) itself.
std::string ConnectionWords() {
  // A direct probe would say nothing about the route through the environment's proxy, so none is
  // made here.
  if (g_target.access == kivara::access_type::kSystem && ProxyFromEnvironment()) {
    return "cannot connect to " + Where(g_target.host, g_target.port) + " through the proxy of the environment";
  }
  const bool proxy = g_target.access == kivara::access_type::kProxy;
  const std::string& host = proxy ? g_target.proxy_host : g_target.host;
  const long port = proxy ? g_target.proxy_port : g_target.port;
  const std::string where = (proxy ? "proxy " : "") + Where(host, port);
  // Seconds become milliseconds, 10 giving 10000; zero or a negative value gives the probe 1000.
  const int timeout_ms = static_cast<int>(g_target.timeout_s > 0 ? g_target.timeout_s * 1000 : 1000);
  switch (ProbeConnection(host, port, timeout_ms)) {
    case ConnectOutcome::kRefused:
      return "connection refused by " + where;
    case ConnectOutcome::kNotFound:
      return (proxy ? "proxy host '" : "host '") + host + "' not found";
    case ConnectOutcome::kUnreachable:
      return where + " is unreachable";
    case ConnectOutcome::kTimedOut:
      return "connection to " + where + " timed out";
    // The address accepts connections now, so the words blame a connection lost during the call.
    case ConnectOutcome::kConnected:
      return "the connection to " + where + " broke off before an answer";
    case ConnectOutcome::kOther:
      break;
  }
  return "cannot connect to " + where;
}

// Missing input is ruled out first, the user before the password, so the last line appears only
// when both were given.
std::string LoginWords() {
  if (g_target.user.empty()) return "login refused: no user name was given (use --user)";
  if (!g_target.password_given) {
    return "login refused: no password was given (set KIVARA_PASSWORD, or use --password)";
  }
  return "login refused: wrong user name or password for user '" + Printable(g_target.user) + "'";
}

FailureKind Kind(int exit_status, const char* reason, std::string words) {
  return FailureKind{exit_status, reason, std::move(words)};
}

}  // namespace

// Error numbers arrive negated; a code of 0 or above holds no failure and yields 0.
long LibraryError::detail() const { return code < 0 ? kivara::error_detail(code) : 0; }

long LibraryError::stage() const { return code < 0 ? kivara::error_stage(code) : 0; }

LibraryError LastErrorOf(CKivara& device) {
  LibraryError error;
  char text[1024] = {};
  device.GetLastError(&error.code, text, sizeof(text));
  error.text = FieldText(text);
  return error;
}

// Null pointers become empty strings, since building a std::string from null is undefined.
void SetFailureTarget(const KivaraNetworkParam& param) {
  g_target.host = param.HttpURL != nullptr ? param.HttpURL : "";
  g_target.port = param.HttpPort;
  g_target.timeout_s = param.HttpTimeOut;
  g_target.access = param.AccessType;
  g_target.proxy_host = param.ProxyName != nullptr ? param.ProxyName : "";
  g_target.proxy_port = param.ProxyPort;
  g_target.user = param.UserName != nullptr ? param.UserName : "";
  g_target.password_given = param.Password != nullptr && *param.Password != '\0';
}

// The order of the tests decides. Connection, timeout and credential details count for every call
// and stage, then come the rules for Login alone, then the exchange stage, and what remains gets
// exit status 1. For example, access denied at the exchange stage gives 5 for Login but 6 for
// another call.
FailureKind ClassifyFailure(std::string_view call, const LibraryError& error) {
  namespace e = kivara::error;
  const long detail = error.detail();
  const bool login = call == "Login";
  // What went wrong on the way to the device.
  switch (detail) {
    case e::kConnectionFailed:
    case e::kSendFailed:
      // Building these words may make a new connection attempt, so this case can block for a
      // while.
      return Kind(kExitConnection, "connection_failed", ConnectionWords());
    case kQueryFailed:
    case e::kReadFailed:
      return Kind(kExitConnection, "connection_failed",
                  "the connection to " + Where(g_target.host, g_target.port) + " broke while the answer was read");
    case e::kTimedOut:
      return Kind(kExitTimedOut, "timed_out",
                  "timed out: no answer from " + Where(g_target.host, g_target.port) + " within " +
                      std::to_string(g_target.timeout_s) + " s");
    case e::kWrongCredentials:
    case e::kAuthentication:
      return Kind(kExitLoginRefused, "login_refused", LoginWords());
    default:
      break;
  }
  if (login && detail == e::kAccessDenied) {
    return Kind(kExitLoginRefused, "login_refused", "login refused: access denied (HTTP 403)");
  }
  if (login && detail >= e::kFirstLoginRefusal && detail <= e::kLastLoginRefusal) {
    return Kind(kExitLoginRefused, "login_refused", "login refused by the device");
  }
  if (login && detail == e::kWrongFamily) {
    return Kind(kExitLoginRefused, "login_refused", "login refused: the device is not of the family given with --type");
  }
  // Each case returns, the default too, so the tests below see only errors from other stages.
  if (error.stage() == kStageExchange) {
    switch (detail) {
      case e::kNoSuchPage:
        return Kind(kExitDeviceRefused, "device_refused", "refused by the device: no such page (HTTP 404)");
      case e::kAccessDenied:
        return Kind(kExitDeviceRefused, "device_refused", "refused by the device: access denied (HTTP 403)");
      case e::kDeviceError:
        return Kind(kExitDeviceRefused, "device_refused", "failed on the device: internal error (HTTP 500)");
      case e::kUnexpectedAnswer:
        return Kind(kExitDeviceRefused, "device_refused", "the device gave an unexpected answer");
      case e::kEmptyAnswer:
        return Kind(kExitDeviceRefused, "device_refused", "the device answered without content");
      default:
        return Kind(kExitDeviceRefused, "device_refused", "refused by the device");
    }
  }
  const long category = kivara::error_category(error.code);
  // Tested ahead of the rest because a resource failure is no refusal, so its reason is "failed",
  // not "refused".
  if (category == kCategoryResources) return Kind(kExitFailed, "failed", "failed in the library");
  if (detail == e::kNoSuchKey) return Kind(kExitFailed, "refused", "the device did not report this key");
  if (detail == e::kNoCurrentInfo) return Kind(kExitFailed, "refused", "no current information was read");
  if (detail == e::kSearchTooLate || detail == e::kCameraTimeTooLate || detail == e::kCameraTimeTooEarly) {
    return Kind(kExitFailed, "refused", "refused before anything was sent: the date is out of the devices' range");
  }
  if (detail == e::kBadTimeOrder) {
    return Kind(kExitFailed, "refused", "refused before anything was sent: the end is not after the start");
  }
  if (detail == e::kNotLoggedIn) return Kind(kExitFailed, "refused", "refused before anything was sent: not logged in");
  if (detail == e::kNotSupported) {
    return Kind(kExitFailed, "refused", "refused before anything was sent: not supported by this device family");
  }
  // Broad category words come after the single details, so a detail with words of its own keeps
  // them.
  if (category == kCategoryParameter) {
    return Kind(kExitFailed, "refused", "refused before anything was sent: a connection option is out of range");
  }
  if (category == kCategoryArgument) {
    return Kind(kExitFailed, "refused", "refused before anything was sent: an argument is out of range");
  }
  return Kind(kExitFailed, "refused", "refused before anything was sent");
}

// The name in what also steers the sorting: the login rules apply only when it is exactly "Login".
int ReportError(const LibraryError& error, std::string_view what, std::ostream& err) {
  return ReportError(error, what, ClassifyFailure(what, error), err);
}

int ReportError(const LibraryError& error, std::string_view what, const FailureKind& kind, std::ostream& err) {
  if (Options().json) {
    PrintError(error.text, error.code, what, kind.reason, kind.words);
  } else {
    err << "kivara: " << what << " failed: " << kind.words << ": " << Printable(error.text) << " (code " << error.code
        << ")\n";
  }
  return kind.exit_status;
}

// Reads the device's last error, so call it before a further library call, such as Logout, can
// replace it.
int ReportFailure(CKivara& device, std::string_view what, std::ostream& err) {
  return ReportError(LastErrorOf(device), what, err);
}

}  // namespace tarn::tool
