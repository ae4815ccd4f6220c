// What a page of a simulated device is rendered from: the request, the
// device's identity and its state. Built by the device model under its lock.
#ifndef TARN_SIM_PAGE_CONTEXT_H_
#define TARN_SIM_PAGE_CONTEXT_H_

#include <optional>
#include <string>

#include "sim/device_config.h"
#include "sim/device_state.h"
#include "sim/http_server.h"
#include "sim/session_table.h"

namespace tarn::sim {

struct PageContext {
  const ReceivedRequest& request;
  const DeviceIdentity& id;
  DeviceState& state;
  SessionTable& sessions;
  std::string uid;  // the request's UID once the route has checked it

  // Value of a query key with percent-escapes decoded; empty when absent.
  std::string Param(const std::string& key) const;
  // Value of a query key as a decimal number without sign; nothing when it
  // is absent, empty, not all digits or above `max`.
  std::optional<int> IntParam(const std::string& key, int max) const;
  // Value of a query key as a signed decimal of at most six characters;
  // nothing when it is absent, empty or not a number.
  std::optional<int> SignedParam(const std::string& key) const;
};

std::string PercentDecode(const std::string& text);

}  // namespace tarn::sim

#endif  // TARN_SIM_PAGE_CONTEXT_H_
