// kivara: a command-line tool over the tarnlib public API.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "tools/commands.h"
#include "tools/failure.h"

int main(int argc, char** argv) {
  CLI::App app{
      "kivara: operate recorders, cameras and encoders over their HTTP interface.\n"
      "`kivara demo` shows every capability on simulated devices."};
  app.name("kivara");
  app.require_subcommand(1);
  int status = tarn::tool::kExitOk;
  tarn::tool::AddInfoCommand(app, &status);
  tarn::tool::AddWatchCommand(app, &status);
  tarn::tool::AddAlarmCommand(app, &status);
  tarn::tool::AddRecCommand(app, &status);
  tarn::tool::AddDemoCommand(app, &status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ExtrasError&) {
    // Not echoed: a mistyped option name would print its value, which may
    // be a password.
    std::cerr << "kivara: unexpected arguments on the command line; see --help\n";
    return tarn::tool::kExitUsage;
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);  // prints the help or the complaint
    return code == 0 ? tarn::tool::kExitOk : tarn::tool::kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "kivara: " << e.what() << "\n";
    return tarn::tool::kExitDeviceError;
  }
  return status;
}
