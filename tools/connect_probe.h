// Why a connection to a device failed, in words: the library reports every
// failed connection the same way, so after one the tool tries the address
// itself and says what it met (refused, not found, unreachable).
#ifndef TARN_TOOLS_CONNECT_PROBE_H_
#define TARN_TOOLS_CONNECT_PROBE_H_

#include <string>

namespace tarn::tool {

enum class ConnectOutcome {
  kConnected,    // the address takes connections (the exchange failed later)
  kRefused,      // nothing listens on the port
  kNotFound,     // the host name does not resolve
  kUnreachable,  // no route to the host or its network
  kTimedOut,     // no answer to the connection attempt within the time
  kOther,        // any other failure
};

// Resolves host and connects to port once, for at most timeout_ms; closes
// the connection again at once.
ConnectOutcome ProbeConnection(const std::string& host, long port, int timeout_ms);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_CONNECT_PROBE_H_
