// kivara help [command...]: the help of the tool or of one of its commands,
// also as JSON.
#ifndef TARN_TOOLS_HELP_COMMAND_H_
#define TARN_TOOLS_HELP_COMMAND_H_

#include <string>

namespace CLI {
class App;
}

namespace tarn::tool {

// Prints the help of command, whose parents are named by path ("kivara
// alarm" for trigger): text, or under --json {"command": ..., "help": ...}.
void PrintHelp(const CLI::App& command, const std::string& parents);

// Adds the help subcommand; call after every other subcommand.
void AddHelpCommand(CLI::App& app, int* status);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_HELP_COMMAND_H_
