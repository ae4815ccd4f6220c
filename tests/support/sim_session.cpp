/*
 * Builds the simulated device, then logs in with parameters taken from that device's own
 * connection.
 */
#include "support/sim_session.h"

#include "support/kivara_test_util.h"

namespace tarn::testing {

sim::DeviceConfig SimConfig(sim::Family family, const std::string& model) {
  sim::DeviceConfig config;
  config.family = family;
  config.model_text = model;
  return config;
}

SimSession::SimSession(sim::Family family, const std::string& model) : device(SimConfig(family, model)) {
  // Kept as a named local through SetParameter and Login, because the c_str() pointers below are
  // valid only while its strings live.
  const sim::ConnectionParams c = device.connection();
  KivaraNetworkParam p = DefaultParams(c.device_type, c.http_port);
  p.HttpURL = c.http_url.c_str();
  p.UserName = c.user_name.c_str();
  p.Password = c.password.c_str();
  kivara.SetParameter(p);
  ok = kivara.Login() == 0;
}

}  // namespace tarn::testing
