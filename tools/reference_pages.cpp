/*
 * Walks a CLI11 command tree and turns it into two texts: a bash completion script and a roff
 * manual page. For the script, a recursive pass first gathers words, paths and option values into
 * plain collections, and the shell code is then assembled from them. For the manual page, the
 * helpers append to one output string while they walk the tree, so the order of the calls is the
 * order of the sections. Both read the same filtered views of the tree, in which an empty group
 * name means hidden. The prose sections of the manual are fixed text with roff escapes already
 * written in, and only text taken from the tree is escaped at run time.
 */
#include "tools/reference_pages.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kivara/kivara.h"
#include "tools/failure.h"
#include "tools/option_values.h"

namespace tarn::tool {
namespace {

// Compared as text with each option's group, so it has to equal the group name the connection
// options are registered under; otherwise they would be listed under every command.
constexpr const char* kConnectionGroup = "Connection";

// The subcommands shown in --help (hidden ones have no group).
std::vector<const CLI::App*> VisibleSubcommands(const CLI::App& app) {
  // The overload with a filter goes through the defined subcommands; the one without arguments
  // would give only those parsed on the current command line.
  return app.get_subcommands([](const CLI::App* sub) { return !sub->get_group().empty(); });
}

// Positional arguments are included, in the order they were defined, which CollectCompletion
// relies on to number them.
std::vector<const CLI::Option*> VisibleOptions(const CLI::App& app) {
  return app.get_options([](const CLI::Option* opt) { return !opt->get_group().empty(); });
}

// Short names come before long ones, so the last entry is a long name whenever there is one;
// ManDefaults relies on that. A purely positional argument yields an empty list.
std::vector<std::string> NamesOf(const CLI::Option& opt) {
  std::vector<std::string> names;
  for (const std::string& name : opt.get_snames()) names.push_back("-" + name);
  for (const std::string& name : opt.get_lnames()) names.push_back("--" + name);
  return names;
}

// A flag expects at most 0 values, so it is not counted. The answer decides whether the script
// skips the word after an option.
bool TakesValue(const CLI::Option& opt) { return !opt.get_positional() && opt.get_expected_max() != 0; }

// A set iterates in sorted order without duplicates, so the generated word lists stay the same
// from run to run.
std::string Join(const std::set<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Keeps the order given; the separator goes only between words, so an empty list gives an empty
// string.
std::string Join(const std::vector<std::string>& words, const char* separator = " ") {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : separator) + word;
  return out;
}

// One command of the completion: its path, the words it offers, and the
// words of its positional arguments by position.
struct CompletionCommand {
  std::string path;  // "" for kivara itself, "alarm trigger"
  std::set<std::string> words;
  // Positions count from 0 and match the script's counter n. Only arguments with a known word list
  // are stored, so the numbers may have gaps.
  std::vector<std::pair<std::size_t, std::vector<std::string>>> positionals;
  // Kept apart from words, which mixes them with options, because the script needs them alone to
  // recognise a step down the command path.
  std::vector<std::string> subcommands;
};

// Adds one entry for app and then recurses into its visible subcommands. The set inherited is
// taken by value, so each command extends its own copy and siblings do not see each other's
// options. The two option collections are shared by the whole walk and keyed by name alone, so an
// option name has to mean the same in every command: a later word list replaces an earlier one.
void CollectCompletion(const CLI::App& app, const std::string& path, std::set<std::string> inherited,
                       std::vector<CompletionCommand>* commands,
                       std::map<std::string, std::vector<std::string>>* values, std::set<std::string>* valued) {
  CompletionCommand command;
  command.path = path;
  std::size_t position = 0;
  for (const CLI::Option* opt : VisibleOptions(app)) {
    if (opt->get_positional()) {
      if (const std::vector<std::string>* words = ValuesOf(opt)) command.positionals.emplace_back(position, *words);
      // Counted even when the argument has no word list, or the arguments after it would be
      // offered at the wrong position.
      ++position;
      continue;
    }
    for (const std::string& name : NamesOf(*opt)) {
      inherited.insert(name);
      if (TakesValue(*opt)) valued->insert(name);
      if (const std::vector<std::string>* words = ValuesOf(opt)) (*values)[name] = *words;
    }
  }
  // Copied before the subcommand names go in: those belong to this command only, while the
  // recursion below passes on inherited, which holds just options.
  command.words = inherited;
  for (const CLI::App* sub : VisibleSubcommands(app)) {
    command.words.insert(sub->get_name());
    command.subcommands.push_back(sub->get_name());
  }
  commands->push_back(command);
  for (const CLI::App* sub : VisibleSubcommands(app)) {
    // Below the top level the options of the parents stay valid (they fall
    // through); the top level's own are valid everywhere.
    CollectCompletion(*sub, path.empty() ? sub->get_name() : path + " " + sub->get_name(), inherited, commands, values,
                      valued);
  }
}

// Text for roff: backslashes escaped, minus signs as such, and no line that
// starts with a control character.
std::string Roff(const std::string& text) {
  std::string out;
  // Starts true because the text may be placed at the beginning of an output line. A description
  // ".5 s" becomes "\&.5 s", where the zero-width \& keeps roff from reading the dot as a request.
  bool line_start = true;
  for (const char c : text) {
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    line_start = c == '\n';
  }
  return out;
}

// The value's placeholder: the checked form where it has a name of its own
// ("TYPE", "{on,off}"), else the plain type ("INT", not "INT:INT in [0 -
// 600000]").
std::string ManTypeName(const std::string& type) {
  // Only the first colon splits the type from its check: "TEXT:TYPE" gives "TYPE" and
  // "TEXT:{on,off}" gives "{on,off}". In "INT:INT in [0 - 600000]" the lower-case letters and
  // spaces rule out a name, so "INT" remains.
  const std::size_t colon = type.find(':');
  if (colon == std::string::npos) return type;
  const std::string checked = type.substr(colon + 1);
  const bool named = !checked.empty() && std::all_of(checked.begin(), checked.end(),
                                                     [](char c) { return (c >= 'A' && c <= 'Z') || c == ':'; });
  return named || checked.front() == '{' ? checked : type.substr(0, colon);
}

// The options of app; the connection options only when connection is true,
// else every other one. The help flag (which every command has) is left out
// with skip_help.
void ManOptions(const CLI::App& app, bool connection, bool skip_help, std::string* out) {
  for (const CLI::Option* opt : VisibleOptions(app)) {
    if (skip_help && opt->check_lname("help")) continue;
    // Keeps an option only when its membership in the connection group equals the flag, so two
    // calls with opposite flags split the options without overlap.
    if ((opt->get_group() == kConnectionGroup) != connection) continue;
    std::string names = Join(NamesOf(*opt), ", ");
    // A positional argument has no dashed names, so its positional name stands in.
    if (names.empty()) names = opt->get_name(true);
    // An option "--duration" of type "INT" becomes the tag line ".B \-\-duration \fIINT\fR", with
    // the description on the next line as the .TP body. With an empty type the italic part is
    // dropped.
    const std::string type = ManTypeName(opt->get_type_name());
    *out += ".TP\n.B " + Roff(names) + (type.empty() ? "" : " \\fI" + Roff(type) + "\\fR") + "\n" +
            Roff(opt->get_description()) + "\n";
  }
}

bool HasConnectionOptions(const CLI::App& app) {
  return !app.get_options([](const CLI::Option* opt) { return opt->get_group() == kConnectionGroup; }).empty();
}

// Depth first: a command's heading, description and options come before those of its actions, and
// prefix carries the path, so "trigger" under "alarm" is headed "alarm trigger".
void ManCommands(const CLI::App& app, const std::string& prefix, std::string* out) {
  for (const CLI::App* sub : VisibleSubcommands(app)) {
    const std::string path = prefix.empty() ? sub->get_name() : prefix + " " + sub->get_name();
    *out += ".SS " + Roff(path) + "\n" + Roff(sub->get_description()) + "\n";
    if (HasConnectionOptions(*sub)) *out += ".br\nTakes the connection options.\n";
    // Connection options are left to their shared section, and help is skipped because the global
    // options already list it.
    ManOptions(*sub, false, true, out);
    ManCommands(*sub, path, out);
  }
}

// The connection options are the same for every command: those of the first
// command that has them.
const CLI::App* ConnectionCommand(const CLI::App& app) {
  for (const CLI::App* sub : VisibleSubcommands(app)) {
    if (HasConnectionOptions(*sub)) return sub;
  }
  return nullptr;
}

// "--name value" of every option of app with a default, and of the commands
// below it, under the command's name.
void ManDefaults(const CLI::App& app, const std::string& prefix, std::string* out) {
  for (const CLI::App* sub : VisibleSubcommands(app)) {
    const std::string path = prefix.empty() ? sub->get_name() : prefix + " " + sub->get_name();
    std::vector<std::string> defaults;
    for (const CLI::Option* opt : VisibleOptions(*sub)) {
      // Connection defaults have a fixed entry of their own in ManualPage. An option without a
      // recorded default text has nothing to show.
      if (opt->get_group() == kConnectionGroup || opt->get_default_str().empty()) continue;
      const std::vector<std::string> names = NamesOf(*opt);
      // An option "-n, --count" with default 5 is shown as "--count 5", since the last name is the
      // long one.
      defaults.push_back((names.empty() ? opt->get_name(true) : names.back()) + " " + opt->get_default_str());
    }
    // A command without defaults gets no entry, but the walk still goes on to its actions.
    if (!defaults.empty()) *out += ".TP\n.B " + Roff(path) + "\n" + Roff(Join(defaults, ", ")) + "\n";
    ManDefaults(*sub, path, out);
  }
}

// Goes into the page without passing through Roff, so minus signs and font changes must be written
// as escapes here. The numbers are typed in rather than taken from kExitOk and the like, so a
// changed exit status must be changed here too.
constexpr const char* kExitStatusSection =
    ".SH EXIT STATUS\n"
    ".TP\n.B 0\nsuccess\n"
    ".TP\n.B 1\nthe library refused the call before anything was sent (an argument out of range, a capability "
    "that the device family lacks, a date out of the devices' range), or the command failed otherwise\n"
    ".TP\n.B 2\nthe command line was wrong (unknown command or option, missing or malformed argument, an "
    "impossible date); nothing was sent\n"
    ".TP\n.B 3\nthe device could not be reached: connection refused, host not found or unreachable, or the "
    "connection broke\n"
    ".TP\n.B 4\nthe device did not answer within \\fB\\-\\-timeout\\fR seconds\n"
    ".TP\n.B 5\nthe device refused the login (wrong user name or password, none given, or a login refusal of "
    "the device)\n"
    ".TP\n.B 6\nthe device refused or failed the operation (an HTTP error status, an unexpected answer)\n"
    ".TP\n.B 130\ninterrupted with Ctrl\\-C or SIGTERM: a search was cancelled, a movement stopped early "
    "(\\fBwatch\\fR runs until it is interrupted and then exits with 0)\n"
    ".PP\n"
    "A failure is one line on the standard error: what failed and why in words, then the library's message "
    "and error number, as in\n"
    ".PP\n.RS\n.nf\n"
    "kivara: Login failed: connection refused by 192.0.2.7:80: [Kivara] Failed to HttpSendRequest.(Login) "
    "(code \\-32202704)\n"
    ".fi\n.RE\n.PP\n"
    "Under \\fB\\-\\-json\\fR it is one object on the standard output instead, with the members \\fBerror\\fR "
    "(the library's message), \\fBcode\\fR (the error number below 0, or the exit status), \\fBcall\\fR (the "
    "library call), \\fBreason\\fR (usage, refused, failed, connection_failed, timed_out, login_refused or "
    "device_refused) and \\fBmessage\\fR (the words).\n";

// Also inserted as it stands. The commands sit between .nf and .fi so that roff keeps their line
// breaks.
constexpr const char* kExamplesSection =
    ".SH EXAMPLES\n"
    "Simulated devices to try the commands on without hardware (a recorder on port 8080, a camera on 8081):\n"
    ".PP\n.RS\n.nf\n"
    "kivara\\-sim \\-\\-port 8080 \\-\\-device cobalt:CBT\\-6407 \\-\\-device camera:CM\\-110 \\-\\-no\\-input &\n"
    "export KIVARA_PASSWORD=admin\n"
    ".fi\n.RE\n.PP\n"
    "Identify a recorder and its cameras, as text and as JSON:\n"
    ".PP\n.RS\n.nf\n"
    "kivara info \\-\\-host 127.0.0.1 \\-\\-port 8080 \\-\\-type cobalt \\-\\-user admin\n"
    "kivara info \\-\\-json \\-\\-host 127.0.0.1 \\-\\-port 8080 \\-\\-type cobalt \\-\\-user admin\n"
    ".fi\n.RE\n.PP\n"
    "Pan a camera right for one and a half seconds, then stop it; go to preset 2:\n"
    ".PP\n.RS\n.nf\n"
    "kivara ptz \\-\\-pan 40 \\-\\-duration 1500 \\-\\-host 127.0.0.1 \\-\\-port 8081 \\-\\-type camera \\-\\-user "
    "admin\n"
    "kivara preset go 2 \\-\\-host 127.0.0.1 \\-\\-port 8081 \\-\\-type camera \\-\\-user admin\n"
    ".fi\n.RE\n.PP\n"
    "Set a camera's clock; start recording on channel 3 of a recorder:\n"
    ".PP\n.RS\n.nf\n"
    "kivara time set 2026/03/14 09:30:00 \\-\\-host 127.0.0.1 \\-\\-port 8081 \\-\\-type camera \\-\\-user admin\n"
    "kivara rec on 3 \\-\\-host 127.0.0.1 \\-\\-port 8080 \\-\\-type cobalt \\-\\-user admin\n"
    ".fi\n.RE\n.PP\n"
    "Search a day of recordings for manual and motion events on channels 1 to 4:\n"
    ".PP\n.RS\n.nf\n"
    "kivara search \\-\\-from \"2026/01/10 00:00:00\" \\-\\-to \"2026/01/10 23:59:59\" \\\\\n"
    "    \\-\\-channels 1\\-4 \\-\\-kinds manual,vmd \\-\\-host 127.0.0.1 \\-\\-port 8080 \\-\\-type cobalt \\-\\-user "
    "admin\n"
    ".fi\n.RE\n.PP\n"
    "Print every notification of a recorder as one JSON object a line until Ctrl\\-C:\n"
    ".PP\n.RS\n.nf\n"
    "kivara watch \\-\\-json \\-\\-host 127.0.0.1 \\-\\-port 8080 \\-\\-type cobalt \\-\\-user admin\n"
    ".fi\n.RE\n.PP\n"
    "Tell the failures apart in a script:\n"
    ".PP\n.RS\n.nf\n"
    "kivara alarm reset \\-\\-host 127.0.0.1 \\-\\-port 8080 \\-\\-type cobalt \\-\\-user admin\n"
    "case $? in\n"
    "  0) ;;\n"
    "  3|4) echo \"recorder not reachable\" ;;\n"
    "  5) echo \"check the user name and KIVARA_PASSWORD\" ;;\n"
    "  *) echo \"alarm not reset\" ;;\n"
    "esac\n"
    ".fi\n.RE\n";

}  // namespace

// Collects the whole tree first, because the word loop at the top of the script already needs the
// options and steps of every command.
std::string BashCompletion(const CLI::App& app) {
  std::vector<CompletionCommand> commands;
  std::map<std::string, std::vector<std::string>> values;
  std::set<std::string> valued;
  CollectCompletion(app, "", {}, &commands, &values, &valued);

  // The loop replays the words before the cursor. "--*=*" is tested first, since such a word
  // carries its value and the next one must not be skipped. The spaces around the option list and
  // around $word make the match cover whole names only. For "kivara alarm trigger 3" with the
  // cursor after it, path ends as "alarm trigger" and n as 1.
  std::string script =
      "# bash completion for kivara, generated by `kivara completion`.\n"
      "_kivara() {\n"
      "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"\" path=\"\" word i n=0 words=\"\" values=\"\"\n"
      "  ((COMP_CWORD > 1)) && prev=\"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
      "  # The command and its action so far, and how many arguments follow them.\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    word=\"${COMP_WORDS[i]}\"\n"
      "    case \"$word\" in\n"
      "      --*=*) ;;\n"
      "      -*) case \" " +
      Join(valued) +
      " \" in *\" $word \"*) ((i++)) ;; esac ;;\n"
      "      *)\n"
      "        case \"$path/$word\" in\n";
  // Each step is a quoted pattern "path/sub", such as "/alarm" from the top level and
  // "alarm/trigger" below it. A word extends the path only where it is a subcommand of the current
  // one; elsewhere it counts as an argument.
  std::vector<std::string> steps;
  for (const CompletionCommand& command : commands) {
    for (const std::string& sub : command.subcommands) steps.push_back("\"" + command.path + "/" + sub + "\"");
  }
  // The patterns form one case arm, which needs at least one visible subcommand to be valid bash.
  // Entering a command sets n back to 0, so its arguments are numbered from there.
  script += "          " + Join(steps, " | ") +
            ") path=\"${path:+$path }$word\"; n=0 ;;\n"
            "          *) ((n++)) ;;\n"
            "        esac ;;\n"
            "    esac\n"
            "  done\n"
            "  # The value of an option.\n"
            "  case \"$prev\" in\n"
            "    --host | --proxy) COMPREPLY=($(compgen -A hostname -- \"$cur\")); return ;;\n";
  // Starts from every option that takes a value and ends as those for which nothing can be
  // suggested.
  std::set<std::string> without_words = valued;
  for (const auto& [name, words] : values) {
    // This arm only sets values; the completion itself happens after the esac and returns before
    // any command words are considered.
    script += "    " + name + ") values=\"" + Join(words) + "\" ;;\n";
    without_words.erase(name);
  }
  // These two have the host name arm written above, and bash takes the first arm that matches.
  without_words.erase("--host");
  without_words.erase("--proxy");
  // An empty list would leave an arm without a pattern, a bash syntax error. The arm switches off
  // the fallback to file names that "complete -o default" gives, so no files are offered where,
  // say, a number is due.
  if (!without_words.empty()) {
    std::vector<std::string> names(without_words.begin(), without_words.end());
    script += "    " + Join(names, " | ") + ") compopt +o default 2>/dev/null; COMPREPLY=(); return ;;\n";
  }
  script +=
      "  esac\n"
      "  if [[ -n \"$values\" ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$values\" -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  case \"$path\" in\n";
  // The quotes matter for the top level, whose path is empty: its arm becomes "" and matches
  // before any command has been typed.
  for (const CompletionCommand& command : commands) {
    script += "    \"" + command.path + "\") words=\"" + Join(command.words) + "\" ;;\n";
  }
  script += "  esac\n";
  // Built separately so that the whole case is left out when no argument has a word list. The keys
  // join path and position, as in "alarm trigger:0" for the first argument. The script gets here
  // only with values still empty, because an option's values have already returned.
  std::string positionals;
  for (const CompletionCommand& command : commands) {
    for (const auto& [position, words] : command.positionals) {
      positionals +=
          "    \"" + command.path + ":" + std::to_string(position) + "\") values=\"" + Join(words) + "\" ;;\n";
    }
  }
  if (!positionals.empty()) {
    script += "  # The words of an argument.\n  case \"$path:$n\" in\n" + positionals + "  esac\n";
  }
  // Argument words replace the command's words unless the current word starts with a dash, so
  // options can still be completed where an argument is expected.
  script +=
      "  [[ \"$cur\" != -* && -n \"$values\" ]] && words=\"$values\"\n"
      "  COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
      "}\n"
      "complete -o default -F _kivara kivara\n";
  return script;
}

// Builds the page from top to bottom in one string. The literal parts carry their own escapes, and
// only the description of app goes through Roff here.
std::string ManualPage(const CLI::App& app) {
  std::string page = ".TH KIVARA 1 \"\" \"tarnlib " + std::string(TARNLIB_VERSION) +
                     "\" \"User Commands\"\n"
                     ".SH NAME\n"
                     "kivara \\- operate recorders, cameras and encoders over their HTTP interface\n"
                     ".SH SYNOPSIS\n"
                     ".B kivara\n"
                     "[\\fIGLOBAL OPTIONS\\fR] \\fICOMMAND\\fR [\\fIACTION\\fR] [\\fIARGUMENTS\\fR] "
                     "[\\fICONNECTION OPTIONS\\fR] [\\fIOPTIONS\\fR]\n"
                     ".br\n"
                     ".B kivara help\n"
                     "[\\fICOMMAND\\fR [\\fIACTION\\fR]]\n"
                     ".br\n"
                     ".B kivara demo\n"
                     ".SH DESCRIPTION\n" +
                     Roff(app.get_description()) +
                     "\n"
                     ".PP\n"
                     "Each command that talks to a device logs in with the connection options, does its work, and "
                     "logs out again. The password comes from the environment variable \\fBKIVARA_PASSWORD\\fR (or "
                     "\\fB\\-\\-password\\fR); the tool never prints it. Options may stand anywhere after the "
                     "command.\n"
                     ".SH GLOBAL OPTIONS\n"
                     "They may stand anywhere on the command line.\n";
  // Help is kept in this one call, so it is documented once, among the global options.
  ManOptions(app, false, false, &page);
  if (const CLI::App* command = ConnectionCommand(app)) {
    page += ".SH CONNECTION OPTIONS\nEvery command that talks to a device takes them.\n";
    ManOptions(*command, true, true, &page);
  }
  page += ".SH COMMANDS\n";
  ManCommands(app, "", &page);
  // The connection and output entries are fixed text, so a changed connection default has to be
  // changed here as well; ManDefaults adds only the defaults of the commands.
  page +=
      ".SH DEFAULTS\n"
      ".TP\n.B connection\n"
      "\\-\\-port 80, \\-\\-timeout 10 (seconds), \\-\\-retries 0, \\-\\-retry\\-time 0 (seconds); "
      "\\-\\-access direct, or proxy when \\-\\-proxy is given; no user name and no password unless given; "
      "no health check.\n"
      ".TP\n.B output\n"
      "text on the standard output, failures on the standard error; \\fB\\-\\-json\\fR for JSON.\n";
  ManDefaults(app, "", &page);
  page += kExitStatusSection;
  // On the proxy line .B starts in bold, and the \fR and \fB pairs set just the commas in roman.
  page +=
      ".SH ENVIRONMENT\n"
      ".TP\n.B KIVARA_PASSWORD\n"
      "The password of the device user, when \\fB\\-\\-password\\fR is not given.\n"
      ".TP\n.B http_proxy\\fR, \\fBHTTP_PROXY\\fR, \\fBall_proxy\\fR, \\fBno_proxy\n"
      "The proxy for \\fB\\-\\-access system\\fR.\n";
  page += kExamplesSection;
  // .BR alternates bold and roman without a space between, giving a bold name followed directly by
  // "(1)".
  page +=
      ".SH SEE ALSO\n"
      ".BR kivara\\-sim (1)\n";
  return page;
}

// The texts are generated when a callback runs, not here. The callbacks hold app by reference and
// status as a pointer, so both must still exist when the command line is parsed.
void AddReferenceCommands(CLI::App& app, int* status) {
  CLI::App* completion = app.add_subcommand("completion", "Print the bash completion script");
  // The empty group also makes the filters above skip the command, so neither generated text
  // mentions it.
  completion->group("");
  completion->callback([&app, status] {
    std::cout << BashCompletion(app);
    *status = kExitOk;
  });
  CLI::App* manpage = app.add_subcommand("manpage", "Print the manual page (roff)");
  manpage->group("");
  manpage->callback([&app, status] {
    std::cout << ManualPage(app);
    *status = kExitOk;
  });
}

}  // namespace tarn::tool
