/*
 * Finds where a value stands in a JSON text by walking the text itself. LocateJsonValue follows
 * the path step by step: it moves a Scanner to the value found last and looks there for the next
 * member or element, skipping the values in between without storing them. PositionOfOffset turns
 * such an offset into a line and column.
 */
#include "sim/json_locator.h"

namespace tarn::sim {
namespace {

// A cursor over a text that a parser has accepted; it still stops at the
// end of the text on anything else, so that no input reads beyond it.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::size_t pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // At the end this gives a NUL, so comparisons with a JSON character fail there without a check
  // of their own.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++pos_;
  }
  bool Take(char c) {
    SkipSpace();
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }

  // A string at the cursor, decoded; the cursor ends after its quote.
  std::string String() {
    std::string out;
    if (Peek() != '"') return out;
    ++pos_;
    while (!AtEnd() && Peek() != '"') {
      char c = text_[pos_++];
      // A backslash that ends the text is kept as it is, since no character follows it to decode.
      if (c != '\\' || AtEnd()) {
        out += c;
        continue;
      }
      c = text_[pos_++];
      switch (c) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u':
          AppendUtf8(out, Hex4());
          break;
        default:
          out += c;  // '"', '\\', '/'
      }
    }
    if (!AtEnd()) ++pos_;
    return out;
  }

  // Skips the value at the cursor.
  void SkipValue() {
    SkipSpace();
    const char c = Peek();
    if (c == '"') {
      String();
    } else if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++pos_;
      // An empty container has to be left here, because the loop below expects at least one value.
      if (Take(close)) return;
      // Each further round needs a comma taken from the text, so the loop ends on malformed text
      // too.
      do {
        if (c == '{') {
          SkipSpace();
          String();
          Take(':');
        }
        SkipValue();
      } while (Take(','));
      Take(close);
    } else {
      // Numbers, true, false and null end before the delimiter, which stays in place for the
      // caller's Take.
      while (!AtEnd() && Peek() != ',' && Peek() != '}' && Peek() != ']' && Peek() != ' ' && Peek() != '\n' &&
             Peek() != '\r' && Peek() != '\t') {
        ++pos_;
      }
    }
  }

  void Seek(std::size_t pos) { pos_ = pos; }

 private:
  unsigned Hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4 && !AtEnd(); ++i) {
      const char c = text_[pos_++];
      // Setting bit 0x20 turns 'A' to 'F' into lower case, so "00E9" gives 233.
      value = value * 16 + (c >= '0' && c <= '9'                     ? c - '0'
                            : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                                     : 0);
    }
    return value;
  }

  // Three bytes are enough for any value of four hex digits; 0xE9 takes two and becomes C3 A9.
  static void AppendUtf8(std::string& out, unsigned cp) {
    // Surrogate halves come out as they are: names here are compared with
    // plain ASCII ones only.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The start of the member's value in the object at the cursor (the last
// member of that name), or npos.
std::size_t FindMember(Scanner& s, const std::string& name) {
  std::size_t found = std::string::npos;
  if (!s.Take('{') || s.Take('}')) return found;
  do {
    s.SkipSpace();
    const std::string key = s.String();
    s.Take(':');
    s.SkipSpace();
    // The scan goes on after a match, so a later duplicate replaces the earlier one.
    if (key == name) found = s.pos();
    s.SkipValue();
  } while (s.Take(','));
  return found;
}

std::size_t FindElement(Scanner& s, std::size_t index) {
  if (!s.Take('[') || s.Take(']')) return std::string::npos;
  std::size_t i = 0;
  do {
    s.SkipSpace();
    if (i++ == index) return s.pos();
    s.SkipValue();
  } while (s.Take(','));
  return std::string::npos;
}

}  // namespace

TextPosition PositionOfOffset(std::string_view text, std::size_t offset) {
  TextPosition where{1, 1};
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and add no column: in "é=1" the '=' at
    // offset 2 is in column 2, not 3.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++where.line;
      where.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++where.column;
    }
  }
  return where;
}

std::size_t LocateJsonValue(std::string_view text, const std::vector<JsonPathStep>& path) {
  Scanner s(text);
  s.SkipSpace();
  std::size_t at = s.pos();
  // In {"a": [10, 20]} the path "a", 1 moves from offset 0 to the array at 6 and then to the 20 at
  // 11. With index 5 the second step finds nothing and the result stays 6. A name applied to an
  // array, or an index to an object, ends the walk in the same way.
  for (const JsonPathStep& step : path) {
    s.Seek(at);
    const std::size_t next = std::holds_alternative<std::string>(step) ? FindMember(s, std::get<std::string>(step))
                                                                       : FindElement(s, std::get<std::size_t>(step));
    if (next == std::string::npos) break;
    at = next;
  }
  return at;
}

}  // namespace tarn::sim
