/*
 * Maps model texts found in device answers to numeric ids, and from there to a class, a device
 * family and a channel count. FindModelRow searches a device's own page, ModelClassOf reduces the
 * id to a class, and ImpliedDeviceType and DeriveChannelCount work from that class.
 * LookupChannelModelId is a separate path with its own table, for the texts a recorder gives for
 * its cameras.
 */
#include "identity/model_table.h"

namespace tarn {

// Row order matters, because the first row contained in the text wins. A longer name must stand
// before its own beginning: with BRK-1650 ahead of BRK-1650H, the H variant would be given the
// shorter name. The array size must follow the number of rows, since default rows left at the end
// would be searched too.
const ModelRow kModelTable[56] = {
    // Brisk recorders: three variants of model 0, two of model 1.
    {"BRK-1650H", 0},
    {"BRK-1650", 0},
    {"BRK-1640", 0},
    {"BRK-0950H", 1},
    {"BRK-0950", 1},
    // Flint recorders.
    {"FLT-1600", 9},
    {"FLT-1610", 10},
    // Cobalt recorders.
    {"CBT-1603", 3},
    {"CBT-1604", 4},
    {"CBT-3205", 5},
    {"CBT-3206", 6},
    {"CBT-3202", 2},
    {"CBT-6407", 7},
    {"CBT-6408", 8},
    {"CBT-1612", 12},
    {"CBT-1613", 13},
    // Cameras.
    {"CM-101", 101},
    {"CM-102", 102},
    {"CM-103W", 103},
    {"CM-103", 103},
    {"CM-105", 105},
    {"CM-106", 106},
    {"CM-107", 107},
    {"CM-117", 117},
    {"CM-113", 113},
    {"CM-114", 114},
    {"CM-115", 115},
    {"CM-118", 118},
    {"CM-116", 116},
    {"CM-108", 108},
    {"CM-104", 104},
    {"CM-109", 109},
    {"CM-110", 110},
    {"CM-111", 111},
    {"CM-112", 112},
    // Encoders.
    {"EN-201", 201},
    {"EN-202", 202},
    {"EN-203", 203},
    // Later cameras.
    {"CM-119", 119},
    {"CM-120", 120},
    {"CM-121", 121},
    {"CM-122", 122},
    {"CM-123", 123},
    {"CM-124", 124},
    {"CM-125", 125},
    {"CM-126", 126},
    {"CM-127", 127},
    {"CM-128", 128},
    {"CM-129", 129},
    {"CM-130", 130},
    {"CM-131", 131},
    {"CM-132", 132},
    {"CM-133", 133},
    {"CM-134", 134},
    {"CM-135", 135},
    {"CM-136", 136},
};

// The x and * are literal characters that must appear in the text, not wildcards. A text standing
// for two models yields one id, so CM-10x gives 101 for a 102 as well.
const ModelRow kChannelModelTable[41] = {
    {"CM-10x", 101},  // the recorder reports 101 and 102 so
    {"CM-103Wx", 103}, {"CM-103x", 103}, {"CM-105", 105},  {"CM-106x", 106},         {"CM-106", 106}, {"CM-107", 107},
    {"CM-117", 117},   {"CM-113", 113},  {"CM-114", 114},  {"CM-115", 115},          {"CM-118", 118}, {"CM-116", 116},
    {"CM-108", 108},   {"CM-104", 104},  {"CM-109x", 109}, {"CM-109*", 109},  // 109 and 110
    {"CM-111x", 111},  {"CM-111*", 111},                                      // 111 and 112
    {"EN-201", 201},   {"EN-202", 202},  {"EN-203", 203},  {"CM-119", 119},          {"CM-120", 120}, {"CM-121", 121},
    {"CM-122", 122},   {"CM-123", 123},  {"CM-124", 124},  {"CM-125", 125},          {"CM-126", 126}, {"CM-127", 127},
    {"CM-128", 128},   {"CM-129", 129},  {"CM-130", 130},  {"CM-131", 131},          {"CM-132", 132}, {"CM-133", 133},
    {"CM-134", 134},   {"CM-135", 135},  {"CM-136", 136},  {"--", kModelIdNoCamera},
};

ModelMatch FindModelRow(std::string_view text) {
  for (const ModelRow& row : kModelTable) {
    // Table order decides, not the place in the text: if two models appear, the earlier row is
    // taken even when it stands later. The position lets IdentifyFromPage fetch the characters
    // before the match.
    const std::size_t at = text.find(row.text);
    if (at != std::string_view::npos) return ModelMatch{&row, at};
  }
  return ModelMatch{};
}

int32_t ModelClassOf(int32_t model_id) {
  // Tested first, as the range tests below would otherwise give this id an ordinary class.
  // Recorder ids are their own class (9 stays 9), while 117 becomes the camera class and 202 the
  // encoder class.
  if (model_id == kModelIdNotIdentified) return kModelClassNotIdentified;
  if (model_id < 100) return model_id;
  if (model_id < 200) return kModelClassCamera;
  return kModelClassEncoder;
}

std::optional<int32_t> ImpliedDeviceType(int32_t model_class) {
  switch (model_class) {
    case 0:
    case 1:
      return kBrisk;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 12:
    case 13:
      return kCobalt;
    case 9:
    case 10:
      return kFlint;
    case kModelClassCamera:
      return kCamera;
    case kModelClassEncoder:
      return kEncoder;
    default:
      // With no family implied, IdentifyFromPage skips its comparison with the configured type.
      return std::nullopt;
  }
}

int32_t DeriveChannelCount(int32_t model_class, int32_t device_type, int32_t current) {
  switch (model_class) {
    case 0:
    case 3:
    case 4:
    case 9:
    case 10:
    case 12:
    case 13:
      return 16;
    case 1:
      return 9;
    case 2:
    case 5:
    case 6:
      return 32;
    case 7:
    case 8:
      return 64;
    case kModelClassCamera:
      return 1;
    case kModelClassEncoder:
      return 4;
    // Only here does the configured device type count; an unidentified recorder of any of the
    // three families gets 16.
    case kModelClassNotIdentified:
      switch (device_type) {
        case kBrisk:
        case kCobalt:
        case kFlint:
          return 16;
        case kCamera:
          return 1;
        case kEncoder:
          return 4;
        default:
          return current;
      }
    default:
      return current;
  }
}

int32_t LookupChannelModelId(std::string_view channel_model_text) {
  if (channel_model_text.empty()) return kModelIdNotIdentified;
  for (const ModelRow& row : kChannelModelTable) {
    // A match anywhere in the text is enough. The row of two dashes comes last, so a text that
    // also holds a listed model yields that model.
    if (channel_model_text.find(row.text) != std::string_view::npos) {
      return row.model_id;
    }
  }
  return kModelIdNotIdentified;
}

}  // namespace tarn
