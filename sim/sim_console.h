// The commands with which a person or a script changes the state of running
// simulated devices (kivara-sim's standard input), one line at a time.
#ifndef TARN_SIM_SIM_CONSOLE_H_
#define TARN_SIM_SIM_CONSOLE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_device.h"

namespace tarn::sim {

class SimConsole {
 public:
  // The devices are numbered from 1 in this order; they must outlive the
  // console.
  explicit SimConsole(std::vector<SimDevice*> devices);

  struct Reply {
    std::string text;   // what to print, ending in a line feed (or empty)
    bool ok = true;     // false: the command was not understood or refused
    bool quit = false;  // "quit" or "exit"
  };
  Reply Execute(std::string_view line);

  // The device a command names: a number from 1, or a family name for the
  // first device of that family; null when there is none.
  SimDevice* FindDevice(const std::string& name) const;
  const std::vector<SimDevice*>& devices() const { return devices_; }

  static std::string Help();
  // Where a device listens and what to give a client, one device per block.
  static std::string Listing(int number, const SimDevice& device);

 private:
  static Reply RequestLogText(const SimDevice& device, std::optional<int> count);

  std::vector<SimDevice*> devices_;
};

}  // namespace tarn::sim

#endif  // TARN_SIM_SIM_CONSOLE_H_
