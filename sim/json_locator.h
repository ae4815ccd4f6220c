// Where a value stands in a JSON text, for messages that name the line and
// column of a fault in a file that a JSON parser has already accepted.
#ifndef TARN_SIM_JSON_LOCATOR_H_
#define TARN_SIM_JSON_LOCATOR_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarn::sim {

// Line and column, both from 1; the column counts characters (UTF-8 code
// points), a tab as one. 0 and 0: unknown.
struct TextPosition {
  int line = 0;
  int column = 0;
};

TextPosition PositionOfOffset(std::string_view text, std::size_t offset);

// A member name or an array index.
using JsonPathStep = std::variant<std::string, std::size_t>;

// The offset of the first character of the value at path in a well-formed
// JSON text (of the last member of a name, as parsers keep the last one);
// for a path that leads nowhere, that of the deepest value found on the way.
std::size_t LocateJsonValue(std::string_view text, const std::vector<JsonPathStep>& path);

}  // namespace tarn::sim

#endif  // TARN_SIM_JSON_LOCATOR_H_
