// The words an option or argument takes (device families, log names,
// actions), kept with the option when it is added, so that the bash
// completion offers exactly what the command line accepts.
#ifndef TARN_TOOLS_OPTION_VALUES_H_
#define TARN_TOOLS_OPTION_VALUES_H_

#include <string>
#include <vector>

namespace CLI {
class Option;
}

namespace tarn::tool {

// Records values for option and, with check, lets the option take only them
// (a usage error names the allowed words). Returns option.
CLI::Option* WithValues(CLI::Option* option, std::vector<std::string> values, bool check = true);

// The values recorded for option, or nullptr.
const std::vector<std::string>* ValuesOf(const CLI::Option* option);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_OPTION_VALUES_H_
