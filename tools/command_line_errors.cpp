#include "tools/command_line_errors.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "tools/device_text.h"
#include "tools/failure.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// "; see 'kivara help alarm'" for the path "kivara alarm".
std::string HelpHint(const std::string& path) {
  const std::size_t space = path.find(' ');
  return "; see 'kivara help" + (space == std::string::npos ? std::string() : path.substr(space)) + "'";
}

// An unknown option as typed, without a value joined to it with "=".
std::string OptionName(const std::string& word) { return Printable(word.substr(0, word.find('='))); }

}  // namespace

const CLI::App& ChosenCommand(const CLI::App& app) {
  const CLI::App* command = &app;
  for (;;) {
    const std::vector<const CLI::App*> chosen =
        command->get_subcommands([](const CLI::App* sub) { return sub->parsed(); });
    if (chosen.empty()) return *command;
    command = chosen.front();
  }
}

std::string CommandPath(const CLI::App& app) {
  std::string path = app.get_name();
  const CLI::App* command = &app;
  for (;;) {
    const std::vector<const CLI::App*> chosen =
        command->get_subcommands([](const CLI::App* sub) { return sub->parsed(); });
    if (chosen.empty()) return path;
    command = chosen.front();
    path += " " + command->get_name();
  }
}

std::string ParentsOf(const CLI::App& app) {
  const std::string path = CommandPath(app);
  const std::size_t space = path.rfind(' ');
  return space == std::string::npos ? std::string() : path.substr(0, space);
}

std::vector<std::string> SubcommandNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::App* sub : command.get_subcommands([](const CLI::App* s) { return !s->get_group().empty(); })) {
    names.push_back(sub->get_name());
  }
  return names;
}

const CLI::App* FindCommand(const CLI::App& app, const std::vector<std::string>& words, std::string* unknown) {
  const CLI::App* command = &app;
  for (const std::string& word : words) {
    const std::vector<const CLI::App*> found =
        command->get_subcommands([&](const CLI::App* sub) { return sub->get_name() == word; });
    if (found.empty()) {
      *unknown = word;
      return nullptr;
    }
    command = found.front();
  }
  return command;
}

std::string Nearest(std::string_view word, const std::vector<std::string>& names) {
  // One letter off for short names, two for longer ones.
  std::string best;
  std::size_t best_distance = 3;
  for (const std::string& name : names) {
    const std::size_t distance = EditDistance(word, name);
    const std::size_t allowed = name.size() > 4 ? 2 : 1;
    if (distance <= allowed && distance < best_distance) {
      best = name;
      best_distance = distance;
    }
  }
  return best;
}

int ReportParseError(const CLI::App& app, const CLI::ParseError& error) {
  const CLI::App& command = ChosenCommand(app);
  const std::string path = CommandPath(app);
  const std::vector<std::string> actions = SubcommandNames(command);
  // Words nobody took come before a missing option or action: they are what
  // the user mistyped ("--hots"), and the complaint "--host is required"
  // follows from them. A value the parser took and found wrong comes first.
  const bool missing = dynamic_cast<const CLI::RequiredError*>(&error) != nullptr ||
                       dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr;
  const std::vector<std::string> extras = missing ? app.remaining(true) : std::vector<std::string>();
  if (!extras.empty()) {
    const std::string& word = extras.front();
    if (word.size() > 1 && word[0] == '-') {
      return UsageError("unknown option '" + OptionName(word) + "' for '" + path + "'" + HelpHint(path));
    }
    // A value that followed an unknown option is never echoed: it may be a
    // password. Here no option came before it.
    if (&command == &app) {
      const std::string near = Nearest(word, actions);
      return UsageError("unknown command '" + Printable(word) + "'" +
                        (near.empty() ? std::string() : "; did you mean '" + near + "'?") + HelpHint(path));
    }
    std::string text = "unexpected argument '" + Printable(word) + "' for '" + path + "'";
    if (!actions.empty()) text += "; it takes " + JoinNames(actions);
    return UsageError(text + HelpHint(path));
  }
  // The command's own action is missing (and perhaps more): that first.
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && !actions.empty()) {
    if (&command == &app)
      return UsageError("no command given; the commands are " + JoinNames(actions) + HelpHint(path));
    return UsageError("'" + path + "' needs one of " + JoinNames(actions) + HelpHint(path));
  }
  // Not echoed: it may hold the value of a mistyped option, a password.
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    return UsageError("unexpected arguments for '" + path + "'" + HelpHint(path));
  }
  const std::string where = &command == &app ? std::string() : path.substr(app.get_name().size() + 1) + ": ";
  return UsageError(where + error.what() + HelpHint(path));
}

}  // namespace tarn::tool
