#include <CLI/CLI.hpp>

#include "tools/commands.h"

namespace tarn::tool {
void AddDemoCommand(CLI::App& app, int* status) {
  CLI::App* demo = app.add_subcommand("demo", "Walk through the library on simulated devices");
  demo->callback([status] { *status = 1; });
}
}  // namespace tarn::tool
