// The tool's own text handling: JSON strings and terminal-safe device texts.
#include "tools/json.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/device_text.h"
#include "tools/json_reader.h"

namespace tarn::tool {
namespace {

struct TextCase {
  std::string input;
  std::string json;
  std::string printable;
};

TEST(ToolText, EscapesEveryByteThatCouldBreakTheOutput) {
  // The explicit lengths keep an embedded NUL in the input, where a plain literal would end at it.
  // Printable also turns the backslash itself into \x5c, so a \x in its result can only be an
  // escape it wrote.
  const TextCase cases[] = {
      {"plain CM-104", "\"plain CM-104\"", "plain CM-104"},
      {"", "\"\"", ""},
      {"say \"hi\"", "\"say \\\"hi\\\"\"", "say \"hi\""},
      {"a\\b", "\"a\\\\b\"", "a\\x5cb"},
      {"\r\n\t\b\f", "\"\\r\\n\\t\\b\\f\"", "\\x0d\\x0a\\x09\\x08\\x0c"},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\"", "\\x01\\x1f\\x7f"},
      {std::string("nul\0byte", 8), "\"nul\\u0000byte\"", "nul\\x00byte"},
      {"\x1b[2J", "\"\\u001b[2J\"", "\\x1b[2J"},
      {"caf\xe9\xff", "\"caf\\u00e9\\u00ff\"", "caf\\xe9\\xff"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(JsonString(c.input), c.json);
    EXPECT_EQ(Printable(c.input), c.printable);
    // What a JSON reader gets back is the original bytes.
    const auto parsed = testing::ParseJson(JsonString(c.input));
    // Has to be an ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->string, c.input);
  }
}

TEST(ToolText, FieldTextStopsAtTheFieldEndWithoutTerminator) {
  // next follows field directly, so a read past the four unterminated bytes would show up as
  // "abcdXYZ".
  struct Record {
    char field[4];
    char next[4];
  } record = {{'a', 'b', 'c', 'd'}, {'X', 'Y', 'Z', '\0'}};
  EXPECT_EQ(FieldText(record.field), "abcd");
  char shorter[8] = {'h', 'i', '\0', 'j', 'u', 'n', 'k', '\0'};
  EXPECT_EQ(FieldText(shorter), "hi");
}

TEST(ToolJson, WriterPlacesCommasInNestedContainers) {
  JsonWriter json;
  json.BeginObject();
  json.Key("a").Number(-1);
  // Covers a comma after a number, a string and an empty object, and none before the first element
  // or after the last.
  json.Key("b").BeginArray().Number(1).String("x").BeginObject().EndObject().BeginArray().EndArray().EndArray();
  json.Key("c").Bool(true);
  json.Key("d").BeginObject().Key("e").Bool(false).EndObject();
  json.EndObject();
  EXPECT_EQ(json.text(), R"({"a":-1,"b":[1,"x",{},[]],"c":true,"d":{"e":false}})");
  // The exact text is compared above; this also shows that the strict reader accepts it.
  EXPECT_TRUE(testing::ParseJson(json.text()).has_value());
}

}  // namespace
}  // namespace tarn::tool
