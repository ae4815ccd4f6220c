// Absolute position and auxiliary outputs of simulated cameras and encoders.
#include <optional>
#include <string>

#include "sim/pages.h"

namespace tarn::sim {

// pan, tilt, zoom and focus, all four, as the camera's own units.
PageAnswer AbsoluteControlPage(PageContext& ctx) {
  const std::optional<int> pan = ctx.SignedParam("pan");
  const std::optional<int> tilt = ctx.SignedParam("tilt");
  const std::optional<int> zoom = ctx.SignedParam("zoom");
  const std::optional<int> focus = ctx.SignedParam("focus");
  if (!pan || !tilt || !zoom || !focus) return BadRequestAnswer();
  ctx.state.camera_setup.position = CameraPositionState{*pan, *tilt, *zoom, *focus};
  return DoneAnswer();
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
  return DoneAnswer();
}

// Centering on a camera or encoder: a point of the 640-wide reference frame
// (center_x, center_y with resolution=640) or step counts (pan, tilt); an
// encoder names the channel with ch.
PageAnswer CameraControlPage(PageContext& ctx) {
  if (std::optional<PageAnswer> answer = CameraPtzCommand(ctx)) return *answer;
  std::string channel;
  if (ctx.id.family == Family::kEncoder) {
    const std::optional<int> ch = ctx.IntParam("ch", ctx.id.channel_count);
    if (!ch || *ch == 0) return BadRequestAnswer();
    channel = " on channel " + std::to_string(*ch);
  }
  std::string& last = ctx.state.camera_setup.last_move;
  if (ctx.request.HasQueryKey("center_x")) {
    const std::optional<int> x = ctx.IntParam("center_x", 639);
    const std::optional<int> y = ctx.IntParam("center_y", 479);
    if (!x || !y || ctx.Param("resolution") != "640") return BadRequestAnswer();
    last = "point " + std::to_string(*x) + "," + std::to_string(*y) + channel;
    return DoneAnswer();
  }
  const std::optional<int> pan = ctx.SignedParam("pan");
  const std::optional<int> tilt = ctx.SignedParam("tilt");
  if (!pan || !tilt || *pan < -5 || *pan > 5 || *tilt < -4 || *tilt > 4) return BadRequestAnswer();
  last = "steps " + std::to_string(*pan) + "," + std::to_string(*tilt) + channel;
  return DoneAnswer();
}

// Centering on a recorder's camera: CMD=PT with CTRL=START and a grid cell
// (X, Y, 00 to 32) or CTRL=END; CMD=SCREENPT with a direction or END.
PageAnswer RecorderCameraPage(PageContext& ctx) {
  if (std::optional<PageAnswer> answer = RecorderPtzCommand(ctx)) return *answer;
  const std::optional<int> ch = ctx.IntParam("CH", ctx.id.channel_count);
  if (!ch || *ch == 0) return BadRequestAnswer();
  const std::string on = " on channel " + std::to_string(*ch);
  const std::string cmd = ctx.Param("CMD");
  const std::string ctrl = ctx.Param("CTRL");
  std::string& last = ctx.state.camera_setup.last_move;
  if ((cmd == "PT" || cmd == "SCREENPT") && ctrl == "END") {
    last = "stop" + on;
    return DoneAnswer();
  }
  if (cmd == "PT" && ctrl == "START") {
    const std::optional<int> x = ctx.IntParam("X", 32);
    const std::optional<int> y = ctx.IntParam("Y", 32);
    if (!x || !y) return BadRequestAnswer();
    last = "grid " + std::to_string(*x) + "," + std::to_string(*y) + on;
    return DoneAnswer();
  }
  static constexpr const char* kDirections[] = {"LEFT", "RIGHT", "UP", "DOWN", "LU", "LD", "RU", "RD"};
  if (cmd == "SCREENPT") {
    for (const char* d : kDirections) {
      if (ctrl == d) {
        last = "screen " + ctrl + on;
        return DoneAnswer();
      }
    }
  }
  return BadRequestAnswer();
}

// multicast_auto=0|1 on one of the video-settings pages, named by the path.
PageAnswer MulticastPage(PageContext& ctx) {
  const std::optional<int> on = ctx.IntParam("multicast_auto", 1);
  if (!on) return BadRequestAnswer();
  const std::string& path = ctx.request.path;
  ctx.state.camera_setup.multicast[path.substr(path.rfind('/') + 1)] = *on;
  return DoneAnswer();
}

// The camera clock on a 12-hour clock, and the summer-time flag that the
// settings page then shows; set_time=1 applies it.
PageAnswer CameraClockPage(PageContext& ctx) {
  const std::optional<int> year = ctx.IntParam("set_year", 9999);
  const std::optional<int> month = ctx.IntParam("set_month", 12);
  const std::optional<int> day = ctx.IntParam("set_day", 31);
  const std::optional<int> hour = ctx.IntParam("set_hour", 11);
  const std::optional<int> minute = ctx.IntParam("set_min", 59);
  const std::optional<int> second = ctx.IntParam("set_sec", 59);
  const std::optional<int> summer = ctx.IntParam("summer_time", 1);
  const std::string ampm = ctx.Param("set_ampm");
  if (!year || *year < 1000 || !month || *month == 0 || !day || *day == 0 || !hour || !minute || !second || !summer ||
      (ampm != "am" && ampm != "pm") || ctx.Param("set_time") != "1") {
    return BadRequestAnswer();
  }
  ctx.state.camera_setup.clock = SimClock{*year, *month, *day, *hour + (ampm == "pm" ? 12 : 0), *minute, *second};
  ctx.state.settings.summer_time = *summer;
  return DoneAnswer();
}

// name: the user the camera serves now, at most 64 characters.
PageAnswer SelectUserPage(PageContext& ctx) {
  if (!ctx.request.HasQueryKey("name")) return BadRequestAnswer();
  const std::string name = ctx.Param("name");
  if (name.size() > 64) return BadRequestAnswer();
  ctx.state.camera_setup.user = name;
  return DoneAnswer();
}

PageAnswer LedPage(PageContext& ctx) {
  const std::optional<int> mode = ctx.IntParam("mode", 13);
  if (!mode) return BadRequestAnswer();
  ctx.state.camera_setup.led_mode = *mode;
  return DoneAnswer();
}

std::string AuxInfoText(const CameraSetupState& setup, Family family) {
  if (!setup.aux_text.empty()) return setup.aux_text;
  // The page reports the output an output number 0 addresses: the camera's
  // only one, the encoder's output 3 of channel 1.
  const auto found = setup.aux.find({1, family == Family::kEncoder ? 3 : 1});
  return found != setup.aux.end() && found->second == "no" ? "open" : "close";
}

}  // namespace tarn::sim
