/*
 * Turns a text into a JsonValue tree by recursive descent, in one forward pass with a cursor that
 * the methods share. Document reads one value and then insists that only white space is left.
 * Value picks the kind from the next character and calls itself for members and elements. A syntax
 * error makes Value return false and each caller passes that up, so ParseJson gives nullopt
 * instead of a half-filled tree.
 */
#include "tools/json_reader.h"

#include <cctype>

namespace tarn::testing {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool Document(JsonValue* out) {
    if (!Value(out, 0)) return false;
    Space();
    return pos_ == text_.size();
  }

 private:
  void Space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
  }
  bool Take(char c) {
    Space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Needs pos_ inside the text. Near the end substr gives a shorter piece, which compares unequal,
  // so a cut-off "tru" is no match.
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool String(std::string* out) {
    if (!Take('"')) return false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      // Raw control bytes are never valid; raw bytes from 0x80 up would
      // have to be UTF-8, and kivara promises plain ASCII.
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80) return false;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      switch (e) {
        case '"':
          *out += '"';
          break;
        case '\\':
          *out += '\\';
          break;
        case '/':
          *out += '/';
          break;
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'r':
          *out += '\r';
          break;
        case 't':
          *out += '\t';
          break;
        case 'u': {
          if (pos_ + 4 > text_.size()) return false;
          unsigned value = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = text_[pos_++];
            if (!std::isxdigit(static_cast<unsigned char>(h))) return false;
            value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                                           ? h - '0'
                                                           : (std::tolower(h) - 'a' + 10));
          }
          if (value > 0xff) return false;  // kivara writes single bytes only
          *out += static_cast<char>(value);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  bool Value(JsonValue* out, int depth) {
    // The outermost value has depth 0, so 33 nested levels pass and the next one is refused.
    if (depth > 32) return false;
    Space();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '{') {
      ++pos_;
      out->type = JsonValue::Type::kObject;
      // The empty object is settled here, so in the loop a key must follow each comma and {"a":1,}
      // fails in String.
      if (Take('}')) return true;
      do {
        std::string key;
        if (!String(&key) || !Take(':')) return false;
        JsonValue member;
        if (!Value(&member, depth + 1)) return false;
        if (!out->object.emplace(key, std::move(member)).second) return false;  // duplicate key
      } while (Take(','));
      return Take('}');
    }
    if (c == '[') {
      ++pos_;
      out->type = JsonValue::Type::kArray;
      if (Take(']')) return true;
      do {
        JsonValue element;
        if (!Value(&element, depth + 1)) return false;
        out->array.push_back(std::move(element));
      } while (Take(','));
      return Take(']');
    }
    if (c == '"') {
      out->type = JsonValue::Type::kString;
      return String(&out->string);
    }
    if (Word("true")) {
      out->type = JsonValue::Type::kBool;
      out->boolean = true;
      return true;
    }
    if (Word("false")) {
      // boolean keeps its default false, which relies on each caller passing a fresh JsonValue.
      out->type = JsonValue::Type::kBool;
      return true;
    }
    if (Word("null")) return true;
    const std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    const std::size_t digits = pos_;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    // A lone minus sign, or a character that starts no known value, ends here. Of 1.5 only the 1
    // is consumed, and the caller then refuses the rest.
    if (pos_ == digits) return false;
    out->type = JsonValue::Type::kNumber;
    out->number = std::stoll(std::string(text_.substr(start, pos_ - start)));
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
  // Static, so the returned reference stays valid and lookups can be chained through absent
  // members; they read as 0, false or empty.
  static const JsonValue kNull;
  const auto it = object.find(key);
  return it == object.end() ? kNull : it->second;
}

std::optional<JsonValue> ParseJson(std::string_view text) {
  JsonValue value;
  if (!Reader(text).Document(&value)) return std::nullopt;
  return value;
}

}  // namespace tarn::testing
