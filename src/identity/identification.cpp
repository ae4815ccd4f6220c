#include "identity/identification.h"

#include <cstring>
#include <string>

#include "identity/model_table.h"

namespace tarn {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kNobr = "</NOBR>";
constexpr std::string_view kBr = "<BR>";

constexpr ErrorStage kAnswerStage{2, 2};
constexpr ErrorStage kExceptionStage{2, 3};

// Characters before a camera or encoder model text that belong to the model
// name as the device writes it.
constexpr std::size_t kModelPrefixLength = 3;

struct EndMarkers {
  std::string_view mac;
  std::string_view version;
};

EndMarkers EndMarkersFor(int32_t device_type) {
  switch (device_type) {
    case kBrisk:
      return {kNobr, kNobr};
    case kCobalt:
    case kFlint:
      return {kNobr, kBr};
    default:  // cameras and encoders write plain KEY=value lines
      return {kCrLf, kCrLf};
  }
}

IdentificationResult Fail(int detail, ErrorStage stage) { return IdentificationResult{detail, stage}; }

// Value after `key` (one leading space skipped) up to `end`. Returns false
// when the key is missing. Without the end marker the field stays empty;
// a value longer than the field is cut to fit.
bool ReadEntry(std::string_view text, std::string_view key, std::string_view end, char* field, std::size_t size) {
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return false;
  std::string_view rest = text.substr(at + key.size());
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const std::size_t stop = rest.find(end);
  if (stop != std::string_view::npos) {
    CopyTerminated(rest.substr(0, stop), field, size);
  }
  return true;
}

}  // namespace

void ClearIdentification(DeviceIdentity& identity) {
  std::memset(identity.mac_address, 0, sizeof identity.mac_address);
  std::memset(identity.version, 0, sizeof identity.version);
  std::memset(identity.model_name, 0, sizeof identity.model_name);
  identity.model_class = 0;
}

IdentificationResult IdentifyFromPage(std::string_view page, int32_t device_type, DeviceIdentity& identity) {
  ClearIdentification(identity);
  const std::string_view text = AnswerText(page);
  if (page.empty()) return Fail(639, kAnswerStage);

  const EndMarkers ends = EndMarkersFor(device_type);
  if (!ReadEntry(text, "MAC=", ends.mac, identity.mac_address, sizeof identity.mac_address)) {
    return Fail(999, kExceptionStage);
  }
  if (!ReadEntry(text, "VERSION=", ends.version, identity.version, sizeof identity.version)) {
    return Fail(999, kExceptionStage);
  }

  if (const ModelMatch match = FindModelRow(text); match.row != nullptr) {
    identity.model_id = match.row->model_id;
    identity.model_class = ModelClassOf(match.row->model_id);
    std::string_view name = match.row->text;
    if (identity.model_class >= kModelClassCamera) {
      // The prefix is the three characters before the text. A text that
      // starts closer than that to the beginning of the answer takes the
      // characters that do stand before it (none at the very start).
      const std::size_t prefix = match.position < kModelPrefixLength ? match.position : kModelPrefixLength;
      name = text.substr(match.position - prefix, prefix + std::strlen(match.row->text));
    }
    CopyTerminated(name, identity.model_name, sizeof identity.model_name);
  } else {
    const std::size_t at = text.find("NAME=");
    if (at == std::string_view::npos) return Fail(999, kExceptionStage);
    const std::string_view rest = text.substr(at + 5);
    const std::size_t stop = rest.find(kCrLf);
    // No CR LF after it: the name stays empty. Longer names are cut.
    if (stop != std::string_view::npos) {
      CopyTerminated(rest.substr(0, stop), identity.model_name, sizeof identity.model_name);
    }
    identity.model_id = kModelIdNotIdentified;
    identity.model_class = kModelClassNotIdentified;
  }

  if (const auto implied = ImpliedDeviceType(identity.model_class); implied.has_value() && *implied != device_type) {
    return Fail(615, kAnswerStage);
  }

  if (const std::size_t at = text.find("ratio="); at != std::string_view::npos) {
    const std::string_view rest = text.substr(at + 6);
    if (rest.find("4_3") != std::string_view::npos) {
      identity.wide_aspect = 0;
    } else if (rest.find("16_9") != std::string_view::npos) {
      identity.wide_aspect = 1;
    } else {
      return Fail(999, kExceptionStage);
    }
  } else {
    identity.wide_aspect = 0;
  }
  return IdentificationResult{};
}

}  // namespace tarn
