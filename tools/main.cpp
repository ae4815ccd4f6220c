// kivara: a command-line tool over the tarnlib public API.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "tools/command_line_errors.h"
#include "tools/commands.h"
#include "tools/failure.h"
#include "tools/help_command.h"
#include "tools/reference_pages.h"
#include "tools/tool_output.h"

// Commands are registered first, each with a pointer to the same status; the chosen one runs
// inside app.parse and leaves its exit status there. Help, version, usage errors and exceptions
// leave through the catch blocks instead.
int main(int argc, char** argv) {
  using namespace tarn::tool;
  CLI::App app{
      "kivara: operate recorders, cameras and encoders over their HTTP interface.\n"
      "`kivara demo` shows every capability on simulated devices."};
  app.footer("Run 'kivara help COMMAND' for the options of a command; kivara(1) has examples and the exit statuses.");
  app.name("kivara");
  // Exactly one subcommand: a bare kivara ends as a parse error.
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
  AddHelpCommand(app, &status);
  AddReferenceCommands(app, &status);  // last: it describes the others
  // CLI11 reports help and version requests as exceptions derived from CLI::ParseError, which
  // itself derives from std::exception. The handlers therefore go from specific to general; with
  // ParseError first, --help would be reported as a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    PrintHelp(ChosenCommand(app), ParentsOf(app));
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    PrintHelp(ChosenCommand(app), ParentsOf(app));
    return kExitOk;
  } catch (const CLI::CallForVersion&) {
    PrintVersion();
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    return ReportParseError(app, e);
  } catch (const std::exception& e) {
    return ToolError(e.what());
  }
  return status;
}
