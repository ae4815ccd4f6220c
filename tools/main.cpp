// kivara: a command-line tool over the tarnlib public API.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "tools/commands.h"
#include "tools/failure.h"
#include "tools/reference_pages.h"
#include "tools/tool_output.h"

int main(int argc, char** argv) {
  using namespace tarn::tool;
  CLI::App app{
      "kivara: operate recorders, cameras and encoders over their HTTP interface.\n"
      "`kivara demo` shows every capability on simulated devices."};
  app.name("kivara");
  app.require_subcommand(1);
  ScanForJson(argc, argv);
  AddToolOptions(app);  // first: the subcommands inherit its settings
  int status = kExitOk;
  AddInfoCommand(app, &status);
  AddWatchCommand(app, &status);
  AddAlarmCommand(app, &status);
  AddRecCommand(app, &status);
  AddPositionCommand(app, &status);
  AddAuxCommand(app, &status);
  AddLogsCommand(app, &status);
  AddGetCommand(app, &status);
  AddCenterCommand(app, &status);
  AddPtzCommands(app, &status);
  AddSettingsCommands(app, &status);
  AddSearchCommand(app, &status);
  AddDemoCommand(app, &status);
  AddReferenceCommands(app, &status);  // last: it describes the others
  try {
    app.parse(argc, argv);
  } catch (const CLI::ExtrasError&) {
    // Not echoed: a mistyped option name would print its value, which may
    // be a password.
    return UsageError("unexpected arguments on the command line; see --help");
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    if (Options().json) return UsageError(e.what());
    app.exit(e);  // prints the complaint
    return kExitUsage;
  } catch (const std::exception& e) {
    return ToolError(e.what());
  }
  return status;
}
