/*
 * Decides by device type and model which control values go on to the request builder, and in what
 * form. A table row holds one rule for pan and tilt together, one for zoom and one for focus; the
 * rules are applied in that order to a copy of the values, and refused ones are zeroed with an
 * error recorded. Iris has no rule and is zeroed only for a Cobalt channel without a camera.
 */
#include "camera/control_rules.h"

#include "core/device_type.h"
#include "identity/model_table.h"

namespace tarn {
namespace {

bool In(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

enum class Rule {
  kUnchanged,
  kSixteenStep,
  kSignCode,
  kRefuse606,
  kRefuse607,
  kPriority,  // focus only: refused (608) while pan, tilt or zoom moves
};

struct RuleRow {
  Rule pan_tilt;
  Rule zoom;
  Rule focus;
};

constexpr RuleRow kUnchangedRow{Rule::kUnchanged, Rule::kUnchanged, Rule::kUnchanged};

// The first row's models get zoom as code 1 or 2, because BuildControlRequests sends their zoom as
// a word. Its own model list must stay equal to this one.
RuleRow CameraRules(int32_t m) {
  if (In(m, 101, 103) || m == 105 || m == 106) return {Rule::kRefuse606, Rule::kSignCode, Rule::kRefuse607};
  if (m == 104) return {Rule::kSixteenStep, Rule::kUnchanged, Rule::kPriority};
  if (m == 107 || m == 117) return {Rule::kSixteenStep, Rule::kUnchanged, Rule::kRefuse607};
  if (In(m, 108, 112) || In(m, 129, 131)) return {Rule::kUnchanged, Rule::kUnchanged, Rule::kPriority};
  if (In(m, 113, 116) || In(m, 118, 128) || In(m, 132, 136)) {
    return {Rule::kRefuse606, Rule::kRefuse606, Rule::kRefuse607};
  }
  return kUnchangedRow;  // 999 and any other identifier
}

// Chosen by the model on the channel, not by the recorder. Zoom is never converted to a sign code
// here, since the recorder's move request carries the signed number.
RuleRow CobaltChannelRules(int32_t c) {
  if (In(c, 101, 103) || c == 105 || c == 106) return {Rule::kRefuse606, Rule::kUnchanged, Rule::kRefuse607};
  if (In(c, 113, 116) || In(c, 118, 128) || In(c, 132, 136)) {
    return {Rule::kRefuse606, Rule::kRefuse606, Rule::kRefuse607};
  }
  if (c == 107 || c == 117) return {Rule::kUnchanged, Rule::kUnchanged, Rule::kRefuse607};
  if (c == 104 || In(c, 108, 112) || In(c, 129, 131) || In(c, 201, 203) || c == kModelIdNotIdentified) {
    return {Rule::kUnchanged, Rule::kUnchanged, Rule::kPriority};
  }
  return kUnchangedRow;
}

RuleRow RulesOf(int32_t device_type, int32_t model_id, int32_t channel_model) {
  switch (device_type) {
    case kBrisk:
      // Every Brisk recorder, identified or not, takes pan and tilt in
      // sixteen steps. The scaling is symmetric: truncating negative values
      // toward zero would make slow movement left or up impossible on an
      // unidentified recorder while right and down work.
      return {Rule::kSixteenStep, Rule::kSignCode, Rule::kSignCode};
    case kCamera:
      return CameraRules(model_id);
    case kEncoder:
      return In(model_id, 201, 203) ? RuleRow{Rule::kUnchanged, Rule::kUnchanged, Rule::kPriority} : kUnchangedRow;
    case kCobalt:
      return CobaltChannelRules(channel_model);
    default:  // Flint
      return kUnchangedRow;
  }
}

// Applies rule to the values pointed to; returns the error detail to record
// (0 for none).
uint32_t Apply(Rule rule, std::initializer_list<int32_t*> values) {
  bool any = false;
  for (int32_t* v : values) any = any || *v != 0;
  switch (rule) {
    case Rule::kSixteenStep:
      for (int32_t* v : values) *v = SixteenStep(*v);
      return 0;
    case Rule::kSignCode:
      for (int32_t* v : values) *v = SignCode(*v);
      return 0;
    case Rule::kRefuse606:
    case Rule::kRefuse607:
      // Zero values are not an error, so a call that only stops movement passes on a model that
      // refuses the control. Pan and tilt share one error: pan 10 with tilt 0 records a single
      // 606.
      if (!any) return 0;
      for (int32_t* v : values) *v = 0;
      return rule == Rule::kRefuse606 ? 606 : 607;
    // kPriority also ends here unchanged: it needs the other controls' values, so
    // ApplyControlRules handles it.
    default:
      return 0;
  }
}

}  // namespace

int32_t SixteenStep(int32_t v) {
  // Rounds away from zero, so the slowest movement still gives a step: 1 gives 1, -20 gives -(35 /
  // 16) = -2. Inputs within -256..256 stay within -16..16.
  if (v > 0) return (v + 15) / 16;
  if (v < 0) return -((-v + 15) / 16);
  return 0;
}

int32_t SignCode(int32_t v) { return v < 0 ? 1 : (v > 0 ? 2 : 0); }

RuleOutcome ApplyControlRules(int32_t device_type, int32_t model_id, int32_t channel_model, ControlValues values) {
  RuleOutcome out;
  if (device_type == kCobalt && channel_model == kModelIdNoCamera) {
    out.errors.push_back(609);
    return out;  // every value 0
  }
  const RuleRow row = RulesOf(device_type, model_id, channel_model);
  // v refers to the outcome's own copy, so each rule's change is both the result and what later
  // rules see.
  ControlValues& v = out.values = values;
  if (uint32_t e = Apply(row.pan_tilt, {&v.pan, &v.tilt}); e != 0) out.errors.push_back(e);
  if (uint32_t e = Apply(row.zoom, {&v.zoom}); e != 0) out.errors.push_back(e);
  if (row.focus == Rule::kPriority) {
    if (v.focus != 0 && (v.pan != 0 || v.tilt != 0 || v.zoom != 0)) {
      v.focus = 0;
      out.errors.push_back(608);
    }
  } else if (uint32_t e = Apply(row.focus, {&v.focus}); e != 0) {
    out.errors.push_back(e);
  }
  return out;
}

}  // namespace tarn
