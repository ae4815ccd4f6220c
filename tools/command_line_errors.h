// A command line that does not parse, said the way people expect of a
// command-line tool: the unknown command or option named, the command it was
// given to, what that command takes, and where to read more.
#ifndef TARN_TOOLS_COMMAND_LINE_ERRORS_H_
#define TARN_TOOLS_COMMAND_LINE_ERRORS_H_

#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace tarn::tool {

// "kivara", "kivara alarm", ...: the deepest command the parse had reached.
std::string CommandPath(const CLI::App& app);
// The deepest command the parse had reached, and the path of its parents
// ("kivara alarm" for trigger, empty for app itself).
const CLI::App& ChosenCommand(const CLI::App& app);
std::string ParentsOf(const CLI::App& app);

// The visible subcommands of command, by name.
std::vector<std::string> SubcommandNames(const CLI::App& command);

// The visible subcommand of app named by words ("alarm", "trigger"), or
// nullptr with the first unknown word in *unknown.
const CLI::App* FindCommand(const CLI::App& app, const std::vector<std::string>& words, std::string* unknown);

// The name among names nearest to word when it is close (a typing error),
// else empty.
std::string Nearest(std::string_view word, const std::vector<std::string>& names);

// Reports a failed parse of app's command line (UsageError); returns
// kExitUsage.
int ReportParseError(const CLI::App& app, const CLI::ParseError& error);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_COMMAND_LINE_ERRORS_H_
