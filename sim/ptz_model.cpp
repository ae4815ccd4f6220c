/*
 * Works out where a simulated camera points from a stored position, a speed and a start time, so
 * no timer has to move anything. SetSpeed folds the movement made so far into the stored position
 * before it changes the speed, and Halt does the same with zero speed. PositionAt and DescribePtz
 * only read. Times passed in must come from the same clock as since_ms, which is what PtzNowMs
 * gives.
 */
#include "sim/ptz_model.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace tarn::sim {
namespace {

std::string Axes(const PtzAxes& a) {
  char text[96];
  std::snprintf(text, sizeof text, "pan %.0f, tilt %.0f, zoom %.0f, focus %.0f", std::round(a.pan), std::round(a.tilt),
                std::round(a.zoom), std::round(a.focus));
  return text;
}

bool Moving(const PtzAxes& s) { return s.pan != 0 || s.tilt != 0 || s.zoom != 0 || s.focus != 0; }

}  // namespace

int64_t PtzNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

PtzAxes PositionAt(const PtzChannel& c, int64_t now_ms) {
  // A since_ms of 0 or a now_ms that is not later counts as no elapsed time, so a position never
  // runs backwards. Zoom 2 at speed 3 is 2 + 3 x 1.5 = 6.5 after 1500 ms.
  const double seconds = c.since_ms == 0 || now_ms <= c.since_ms ? 0 : (now_ms - c.since_ms) / 1000.0;
  PtzAxes p = c.position;
  p.pan += c.speed.pan * seconds;
  p.tilt += c.speed.tilt * seconds;
  p.zoom += c.speed.zoom * seconds;
  p.focus += c.speed.focus * seconds;
  return p;
}

void SetSpeed(PtzChannel& c, const PtzAxes& speed, int64_t now_ms) {
  // This must come first: it needs the old speed and the old since_ms, which the next two lines
  // overwrite.
  c.position = PositionAt(c, now_ms);
  c.since_ms = now_ms;
  c.speed = speed;
}

void Halt(PtzChannel& c, int64_t now_ms) { SetSpeed(c, PtzAxes{}, now_ms); }

std::string DescribePtz(const PtzState& ptz, Family family, int channel) {
  const int64_t now = PtzNowMs();
  std::string text;
  for (int ch = 1; ch < static_cast<int>(ptz.channels.size()); ++ch) {
    if (channel != 0 && ch != channel) continue;
    const PtzChannel& c = ptz.channels[ch];
    // The listing of every channel leaves out those never used.
    if (channel == 0 && c.commands == 0 && c.presets.empty() && c.mode == "off" && !Moving(c.speed)) continue;
    text += "  ptz " + std::to_string(ch) + ": " + Axes(PositionAt(c, now));
    text += Moving(c.speed) ? "; moving " + Axes(c.speed) + " per second" : "; still";
    text += "; mode " + c.mode + "; iris " + std::to_string(c.iris) + "; " + std::to_string(c.commands) + " commands\n";
    std::string presets;
    for (const auto& [number, where] : c.presets) presets += " " + std::to_string(number);
    text += "    presets:" + (presets.empty() ? std::string(" none") : presets) + "\n";
  }
  if (family == Family::kCobalt) {
    std::string ports;
    for (int ch = 1; ch < static_cast<int>(ptz.forwarded_ports.size()); ++ch) {
      if (ptz.forwarded_ports[ch] > 0)
        ports += " " + std::to_string(ch) + "=" + std::to_string(ptz.forwarded_ports[ch]);
    }
    text += std::string("  port forwarding: ") + (ptz.port_forwarding ? "on" : "off") + ";" +
            (ports.empty() ? std::string(" no ports") : ports) + "\n";
  }
  return text;
}

}  // namespace tarn::sim
