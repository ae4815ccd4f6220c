#include "tools/option_values.h"

#include <CLI/CLI.hpp>
#include <map>

namespace tarn::tool {
namespace {

// Filled while the command line is defined, before it is parsed; read-only
// afterwards.
std::map<const CLI::Option*, std::vector<std::string>>& Registry() {
  static std::map<const CLI::Option*, std::vector<std::string>> registry;
  return registry;
}

}  // namespace

CLI::Option* WithValues(CLI::Option* option, std::vector<std::string> values, bool check) {
  if (check) option->check(CLI::IsMember(values));
  Registry()[option] = std::move(values);
  return option;
}

const std::vector<std::string>* ValuesOf(const CLI::Option* option) {
  const auto found = Registry().find(option);
  return found == Registry().end() ? nullptr : &found->second;
}

}  // namespace tarn::tool
