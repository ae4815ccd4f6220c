// The tool's reference texts, generated from its own command-line
// definitions so that they never fall behind: a bash completion script and
// a manual page (roff). The build writes both with the hidden subcommands
// "completion" and "manpage" and installs them.
#ifndef TARN_TOOLS_REFERENCE_PAGES_H_
#define TARN_TOOLS_REFERENCE_PAGES_H_

#include <string>

namespace CLI {
class App;
}

namespace tarn::tool {

std::string BashCompletion(const CLI::App& app);
std::string ManualPage(const CLI::App& app);

// Adds the two hidden subcommands; call after every other subcommand.
void AddReferenceCommands(CLI::App& app, int* status);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_REFERENCE_PAGES_H_
