// A stateful simulated device of one family and model, and a session logged
// in to it with the device's own user and password.
#ifndef TARN_TESTS_SUPPORT_SIM_SESSION_H_
#define TARN_TESTS_SUPPORT_SIM_SESSION_H_

#include <string>

#include "kivara/kivara.h"
#include "sim/sim_device.h"

namespace tarn::testing {

// A device of the family; an empty model is the family's default.
sim::DeviceConfig SimConfig(sim::Family family, const std::string& model = {});

struct SimSession {
  explicit SimSession(sim::Family family, const std::string& model = {});
  sim::SimDevice device;
  CKivara kivara;
  bool ok = false;  // the login succeeded
};

}  // namespace tarn::testing

#endif  // TARN_TESTS_SUPPORT_SIM_SESSION_H_
