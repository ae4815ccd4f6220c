// What a simulated device is: its family, model, fixed identification texts,
// credentials and the login behaviour it starts with. DeviceIdentity is the
// resolved, validated form that the pages are written from.
#ifndef TARN_SIM_DEVICE_CONFIG_H_
#define TARN_SIM_DEVICE_CONFIG_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn::sim {

// Values are the DeviceType numbers of the connection parameters.
enum class Family : int32_t { kBrisk = 0, kCobalt = 1, kCamera = 2, kEncoder = 3, kFlint = 4 };

// How a recorder answers the first login request: with a login key to encode
// the credentials with, or with a UID straight away.
enum class LoginMode { kLoginKey, kDirectUid };

struct DeviceConfig {
  Family family = Family::kBrisk;
  std::string model_text;    // a model-table text; empty: the family's default
  std::string mac;           // empty: a default that differs by family
  std::string version;       // empty: a default per family
  bool wide_aspect = false;  // cameras and encoders: 16:9 instead of 4:3
  std::string user = "admin";
  std::string password = "admin";
  LoginMode login_mode = LoginMode::kLoginKey;
  std::string control_address = "1";  // recorders: the SYSPSDADDR value
};

struct DeviceIdentity {
  Family family = Family::kBrisk;
  std::string model_text;     // as configured, e.g. "CM-104"
  std::string written_model;  // as the pages write it, e.g. "KV-CM-104"
  int32_t model_id = 999;     // 999 when no model-table row matches
  int32_t model_class = 999;
  int channel_count = 1;
  std::string mac;
  std::string version;
  bool wide_aspect = false;
  std::string user;
  std::string password;
  std::string control_address;
};

// Cameras and encoders write their model with this prefix in front.
inline constexpr std::string_view kCameraModelPrefix = "KV-";

// Checks the configuration and derives the rest. Throws std::invalid_argument
// with a readable reason for a model of another family, or a text that the
// pages could not carry safely.
DeviceIdentity ResolveIdentity(const DeviceConfig& config);

bool IsRecorder(Family family);
const char* FamilyName(Family family);  // "brisk", "cobalt", ...
std::optional<Family> ParseFamily(std::string_view name);
const char* DefaultModelText(Family family);

}  // namespace tarn::sim

#endif  // TARN_SIM_DEVICE_CONFIG_H_
