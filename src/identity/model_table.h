// The model tables that map the model texts written by the devices to model
// identifiers, and the values derived from an identifier: model class, the
// device family the class implies and the number of camera channels.
//
// Every comparison is a plain, case-sensitive substring test; the characters
// "x" and "*" in channel-table texts are ordinary characters.
#ifndef TARN_IDENTITY_MODEL_TABLE_H_
#define TARN_IDENTITY_MODEL_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/device_type.h"

namespace tarn {

// Model identifiers with a meaning of their own.
inline constexpr int32_t kModelIdNoCamera = 998;       // channel reports "--"
inline constexpr int32_t kModelIdNotIdentified = 999;  // no row matched

// ModelClass values of cameras, encoders and unknown models.
inline constexpr int32_t kModelClassCamera = 100;
inline constexpr int32_t kModelClassEncoder = 200;
inline constexpr int32_t kModelClassNotIdentified = 999;

struct ModelRow {
  const char* text;
  int32_t model_id;
};

// Device model table, searched in row order. Where one text begins with
// another, the longer text stands first.
extern const ModelRow kModelTable[56];

// Models of the cameras behind a Cobalt recorder, as the recorder reports
// them per channel, searched in row order. The last row is "--" (no camera).
extern const ModelRow kChannelModelTable[41];

// A model-table row found in a text, and where its text first occurs.
struct ModelMatch {
  const ModelRow* row = nullptr;
  std::size_t position = 0;
};

// First row of kModelTable whose text occurs anywhere in `text`; row is null
// when none does.
ModelMatch FindModelRow(std::string_view text);

// ModelClass of a model identifier: the identifier itself below 100, 100 for
// 100 to 199, 200 from 200 on; 999 (not identified) stays 999.
int32_t ModelClassOf(int32_t model_id);

// The DeviceType a ModelClass implies, or nothing for a class that implies
// none (999, and values that no row produces): such a class fits every family.
std::optional<int32_t> ImpliedDeviceType(int32_t model_class);

// ChannelCount of a model: from ModelClass, for 999 from the DeviceType;
// any other class (or an unknown DeviceType with 999) keeps `current`.
int32_t DeriveChannelCount(int32_t model_class, int32_t device_type, int32_t current);

// ModelId of a camera behind a Cobalt recorder from the channel's model text:
// the first channel-table row whose text occurs in it ("--" gives 998);
// an empty text or a text that no row matches gives 999.
int32_t LookupChannelModelId(std::string_view channel_model_text);

}  // namespace tarn

#endif  // TARN_IDENTITY_MODEL_TABLE_H_
