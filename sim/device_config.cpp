#include "sim/device_config.h"

#include <stdexcept>

#include "identity/model_table.h"

namespace tarn::sim {
namespace {

struct FamilyDefaults {
  Family family;
  const char* name;
  const char* model;
  const char* mac;
  const char* version;
};

// Locally administered MAC addresses, one per family, so that devices of
// different families never share one.
constexpr FamilyDefaults kDefaults[] = {
    {Family::kBrisk, "brisk", "BRK-1650", "02:00:5E:10:00:01", "2.10"},
    {Family::kCobalt, "cobalt", "CBT-1604", "02:00:5E:10:01:01", "3.20"},
    {Family::kCamera, "camera", "CM-104", "02:00:5E:10:02:01", "1.40"},
    {Family::kEncoder, "encoder", "EN-202", "02:00:5E:10:03:01", "1.50"},
    {Family::kFlint, "flint", "FLT-1600", "02:00:5E:10:04:01", "1.30"},
};

const FamilyDefaults& DefaultsOf(Family family) {
  for (const auto& d : kDefaults) {
    if (d.family == family) return d;
  }
  throw std::invalid_argument("unknown device family");
}

bool IsAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Every check keeps the texts free of CR, LF, quotes, markup and of anything
// that could look like another entry of the pages they are written into.
void Require(bool ok, const std::string& what) {
  if (!ok) throw std::invalid_argument(what);
}

bool AllOf(std::string_view s, bool (*pred)(char)) {
  for (char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}

}  // namespace

bool IsRecorder(Family family) {
  return family == Family::kBrisk || family == Family::kCobalt || family == Family::kFlint;
}

const char* FamilyName(Family family) { return DefaultsOf(family).name; }

std::optional<Family> ParseFamily(std::string_view name) {
  for (const auto& d : kDefaults) {
    if (name == d.name) return d.family;
  }
  return std::nullopt;
}

const char* DefaultModelText(Family family) { return DefaultsOf(family).model; }

DeviceIdentity ResolveIdentity(const DeviceConfig& config) {
  const FamilyDefaults& defaults = DefaultsOf(config.family);
  DeviceIdentity id;
  id.family = config.family;
  id.model_text = config.model_text.empty() ? defaults.model : config.model_text;
  id.mac = config.mac.empty() ? defaults.mac : config.mac;
  id.version = config.version.empty() ? defaults.version : config.version;
  id.wide_aspect = config.wide_aspect;
  id.user = config.user;
  id.password = config.password;
  id.control_address = config.control_address;

  // Model texts are short codes; with the camera prefix they still fit the
  // 15 characters of a model name.
  Require(!id.model_text.empty() && id.model_text.size() <= 12 &&
              AllOf(id.model_text, [](char c) { return IsAlnum(c) || c == '-'; }),
          "model text must be 1 to 12 letters, digits or '-': " + id.model_text);
  Require(id.mac.size() <= 19 && AllOf(id.mac, [](char c) { return IsHex(c) || c == ':'; }),
          "MAC address must be hexadecimal digits and ':' (at most 19): " + id.mac);
  Require(!id.version.empty() && id.version.size() <= 15 &&
              AllOf(id.version, [](char c) { return IsAlnum(c) || c == '.'; }),
          "version must be 1 to 15 letters, digits or '.': " + id.version);
  Require(id.control_address.size() <= 62 && AllOf(id.control_address, IsAlnum),
          "control address must be letters or digits (at most 62)");
  auto printable = [](char c) { return c > ' ' && c < 0x7f; };
  Require(id.user.size() <= 255 && AllOf(id.user, printable), "user name must be printable characters without blanks");
  Require(id.password.size() <= 255 && AllOf(id.password, printable),
          "password must be printable characters without blanks");

  const bool camera_like = !IsRecorder(config.family);
  id.written_model = camera_like ? std::string(kCameraModelPrefix) + id.model_text : id.model_text;

  // The device is identified the way a client identifies it: the first
  // model-table row whose text occurs in what the page writes.
  const ModelMatch match = FindModelRow(id.written_model);
  id.model_id = match.row ? match.row->model_id : kModelIdNotIdentified;
  id.model_class = ModelClassOf(id.model_id);
  const std::optional<int32_t> implied = ImpliedDeviceType(id.model_class);
  Require(!implied || *implied == static_cast<int32_t>(config.family),
          "model " + id.model_text + " is not of the " + defaults.name + " family");
  id.channel_count = DeriveChannelCount(id.model_class, static_cast<int32_t>(config.family), 1);
  return id;
}

}  // namespace tarn::sim
