// Absolute position and auxiliary outputs of simulated cameras and encoders.
#include <charconv>
#include <optional>
#include <string>

#include "sim/pages.h"

namespace tarn::sim {
namespace {

PageAnswer DonePage() { return HtmlAnswer("<HTML>\r\n<BODY>\r\nOK\r\n</BODY>\r\n</HTML>\r\n"); }

// A query value as a signed decimal of at most six characters.
std::optional<int> SignedParam(const PageContext& ctx, const std::string& key) {
  const std::string text = ctx.Param(key);
  if (text.empty() || text.size() > 6) return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

// pan, tilt, zoom and focus, all four, as the camera's own units.
PageAnswer AbsoluteControlPage(PageContext& ctx) {
  const std::optional<int> pan = SignedParam(ctx, "pan");
  const std::optional<int> tilt = SignedParam(ctx, "tilt");
  const std::optional<int> zoom = SignedParam(ctx, "zoom");
  const std::optional<int> focus = SignedParam(ctx, "focus");
  if (!pan || !tilt || !zoom || !focus) return BadRequestAnswer();
  ctx.state.camera_setup.position = CameraPositionState{*pan, *tilt, *zoom, *focus};
  return DonePage();
}

// Every value ended by "&".
PageAnswer AbsoluteGetPage(PageContext& ctx) {
  const CameraPositionState& p = ctx.state.camera_setup.position;
  return TextAnswer("PAN=" + std::to_string(p.pan) + "&TILT=" + std::to_string(p.tilt) +
                    "&ZOOM=" + std::to_string(p.zoom) + "&FOCUS=" + std::to_string(p.focus) + "&\r\n");
}

// almtrm=no|nc; a camera has one output, an encoder outputs 1 to 3 on each
// channel, given by almtrmno and ch.
PageAnswer AuxControlPage(PageContext& ctx) {
  const std::string value = ctx.Param("almtrm");
  if (value != "no" && value != "nc") return BadRequestAnswer();
  int channel = 1;
  int output = 1;
  if (ctx.id.family == Family::kEncoder) {
    const std::optional<int> no = ctx.IntParam("almtrmno", 3);
    const std::optional<int> ch = ctx.IntParam("ch", ctx.id.channel_count);
    if (!no || *no == 0 || !ch || *ch == 0) return BadRequestAnswer();
    channel = *ch;
    output = *no;
  }
  ctx.state.camera_setup.aux[{channel, output}] = value;
  return DonePage();
}

std::string AuxInfoText(const CameraSetupState& setup, Family family) {
  if (!setup.aux_text.empty()) return setup.aux_text;
  // The page reports the output an output number 0 addresses: the camera's
  // only one, the encoder's output 3 of channel 1.
  const auto found = setup.aux.find({1, family == Family::kEncoder ? 3 : 1});
  return found != setup.aux.end() && found->second == "no" ? "open" : "close";
}

}  // namespace tarn::sim
