/*
 * Finds the command named by the words after help and prints its help text, or a usage error with
 * the nearest known name. The callback shares the word list with the parser, which fills it before
 * the callback runs.
 */
#include "tools/help_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tools/command_line_errors.h"
#include "tools/device_text.h"
#include "tools/failure.h"
#include "tools/option_values.h"
#include "tools/tool_output.h"

namespace tarn::tool {

void PrintHelp(const CLI::App& command, const std::string& parents) {
  const std::string path = parents.empty() ? command.get_name() : parents + " " + command.get_name();
  // The formatter directly: App::help would describe the chosen subcommand
  // (help itself) instead.
  const std::string text = command.get_formatter()->make_help(&command, path, CLI::AppFormatMode::Normal);
  PrintResult({{"command", path}, {"help", text}}, text);
}

void AddHelpCommand(CLI::App& app, int* status) {
  auto words = std::make_shared<std::vector<std::string>>();
  CLI::App* help = app.add_subcommand("help", "Show the options of kivara or of one of its commands");
  // SubcommandNames is read once here, so a subcommand added later is missing from these values.
  WithValues(help->add_option("command", *words, "The command, and its action where it has some (e.g. alarm trigger)"),
             SubcommandNames(app), false);
  help->callback([&app, words, status] {
    std::string unknown;
    const CLI::App* command = FindCommand(app, *words, &unknown);
    if (command == nullptr) {
      // The index of the unknown word is also the number of good words before it: for "alarm
      // triger" it is 1, so the nearest name is sought among the actions of alarm.
      const std::size_t depth =
          static_cast<std::size_t>(std::find(words->begin(), words->end(), unknown) - words->begin());
      std::string none;
      const CLI::App* parent =
          FindCommand(app, std::vector<std::string>(words->begin(), words->begin() + depth), &none);
      const std::string near = parent != nullptr ? Nearest(unknown, SubcommandNames(*parent)) : std::string();
      *status = UsageError("unknown command '" + Printable(unknown) + "'" +
                           (near.empty() ? std::string() : "; did you mean '" + near + "'?") + "; see 'kivara help'");
      return;
    }
    std::string parents;
    if (!words->empty()) {
      parents = app.get_name();
      // The last word is left out, as PrintHelp appends the command's own name: "alarm trigger"
      // gives "kivara alarm".
      for (std::size_t i = 0; i + 1 < words->size(); ++i) parents += " " + (*words)[i];
    }
    PrintHelp(*command, parents);
    *status = kExitOk;
  });
}

}  // namespace tarn::tool
