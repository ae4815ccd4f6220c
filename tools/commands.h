// The subcommands of kivara. Each Add* function adds its subcommand to the
// application; when the user chooses it, the subcommand runs while the
// command line is parsed and stores its exit status in *status.
#ifndef TARN_TOOLS_COMMANDS_H_
#define TARN_TOOLS_COMMANDS_H_

namespace CLI {
class App;
}

namespace tarn::tool {

void AddInfoCommand(CLI::App& app, int* status);
void AddWatchCommand(CLI::App& app, int* status);
void AddAlarmCommand(CLI::App& app, int* status);
void AddRecCommand(CLI::App& app, int* status);
void AddDemoCommand(CLI::App& app, int* status);
// Camera positioning and settings (camera_setup_commands.cpp).
void AddPositionCommand(CLI::App& app, int* status);
void AddAuxCommand(CLI::App& app, int* status);
// Logs and current information (info_commands.cpp).
void AddLogsCommand(CLI::App& app, int* status);
void AddGetCommand(CLI::App& app, int* status);
void AddCenterCommand(CLI::App& app, int* status);
// time, tz, led, multicast, user and aspect (settings_commands.cpp).
void AddSettingsCommands(CLI::App& app, int* status);
// ptz, preset, auto and opstatus (ptz_commands.cpp).
void AddPtzCommands(CLI::App& app, int* status);
// Recorded-event and motion searches (search_command.cpp).
void AddSearchCommand(CLI::App& app, int* status);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_COMMANDS_H_
