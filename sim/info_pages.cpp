#include <string>

#include "sim/pages.h"

namespace tarn::sim {

// Recorder pages end their entries with HTML markers: "</NOBR>" after the MAC
// address on every family; after the version "</NOBR>" on Brisk and "<BR>" on
// Cobalt and Flint. The other marker follows later on the same line, so a
// reader that stops at the wrong one gets a visibly wrong value.
PageAnswer RecorderInfoPage(PageContext& ctx) {
  const DeviceIdentity& id = ctx.id;
  std::string version_line = id.family == Family::kBrisk ? "<NOBR>VERSION=" + id.version + "</NOBR><BR>\r\n"
                                                         : "<NOBR>VERSION=" + id.version + "<BR></NOBR>\r\n";
  std::string body =
      "<HTML>\r\n<HEAD><TITLE>Device information</TITLE></HEAD>\r\n<BODY>\r\n"
      "NAME=" +
      id.written_model +
      "\r\n"
      "<NOBR>MAC= " +
      id.mac + "</NOBR><BR>\r\n" + version_line + "</BODY>\r\n</HTML>\r\n";
  return HtmlAnswer(std::move(body));
}

// Camera and encoder pages are KEY=value lines ended by CR LF, the model with
// its three-character prefix, the auxiliary output, and the aspect ratio last.
PageAnswer CameraInfoPage(PageContext& ctx) {
  const DeviceIdentity& id = ctx.id;
  if (ctx.Param("FILE") != "1") return NotFoundAnswer();
  std::string body = "NAME=" + id.written_model + "\r\n" + "MAC=" + id.mac + "\r\n" + "VERSION=" + id.version + "\r\n" +
                     "sAUX=" + AuxInfoText(ctx.state.camera_setup, id.family) + "\r\n" +
                     "ratio=" + (id.wide_aspect ? "16_9" : "4_3") + "\r\n";
  return TextAnswer(std::move(body));
}

}  // namespace tarn::sim
