#include <cstdio>
#include <string>

#include "sim/pages.h"

namespace tarn::sim {
namespace {

std::string ChannelKey(const char* name, int channel) {
  char key[32];
  std::snprintf(key, sizeof key, "CAM_%s_%02dCH=", name, channel);
  return key;
}

// Model classes whose network page is the detailed one.
bool HasDetailedNetworkPage(int32_t model_class) { return model_class == 2 || model_class == 5 || model_class == 6; }

}  // namespace

// Cameras take documentation addresses, one per channel.
std::string CameraAddress(const DeviceState& state, int channel) {
  if (channel < 1 || channel >= static_cast<int>(state.cameras.size())) return {};
  if (!state.cameras[channel].present) return {};
  return "192.0.2." + std::to_string(channel);
}

// Title, model ("--" for no camera) and address of every channel.
PageAnswer HeaderInfoPage(PageContext& ctx) {
  std::string body;
  for (int ch = 1; ch <= ctx.id.channel_count; ++ch) {
    const CameraSlot& cam = ctx.state.cameras[ch];
    body += ChannelKey("TITLE", ch) + cam.title + "\r\n";
    body += ChannelKey("MODEL", ch) + (cam.present ? cam.model : std::string("--")) + "\r\n";
    body += ChannelKey("ADD", ch) + CameraAddress(ctx.state, ch) + "\r\n";
  }
  return TextAnswer(std::move(body));
}

// The connected cameras' addresses, each in double quotes. Every other
// attribute of the page is written without quotes.
PageAnswer NetworkInfoPage(PageContext& ctx) {
  const char* expected = HasDetailedNetworkPage(ctx.id.model_class) ? "nwinfodetail.html" : "netinfo.html";
  if (ctx.Param("HTML") != expected) return NotFoundAnswer();
  std::string body = "<HTML>\r\n<BODY>\r\n<TABLE>\r\n";
  for (int ch = 1; ch <= ctx.id.channel_count; ++ch) {
    const CameraSlot& cam = ctx.state.cameras[ch];
    if (!cam.present || !cam.connected) continue;
    body += "<TR><TD>CH" + std::to_string(ch) + "</TD><TD><INPUT TYPE=text VALUE=\"" + CameraAddress(ctx.state, ch) +
            "\"></TD></TR>\r\n";
  }
  body += "</TABLE>\r\n</BODY>\r\n</HTML>\r\n";
  return HtmlAnswer(std::move(body));
}

}  // namespace tarn::sim
