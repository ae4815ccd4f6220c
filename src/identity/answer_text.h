// Small helpers shared by the parsers of device answers. A device answer is
// used as a zero-terminated text: whatever follows a NUL byte in the body is
// not part of it.
#ifndef TARN_IDENTITY_ANSWER_TEXT_H_
#define TARN_IDENTITY_ANSWER_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarn {

// The body up to (not including) its first NUL byte.
inline std::string_view AnswerText(std::string_view body) { return body.substr(0, body.find('\0')); }

inline std::string_view AnswerText(const char* body, std::size_t length) {
  if (body == nullptr) return {};
  return AnswerText(std::string_view(body, length));
}

// The leading and stage digits of an error number, for parsers whose failures
// differ in them (e.g. 2,1 for a malformed answer, 2,2 for a refusal).
struct ErrorStage {
  int leading = 0;
  int stage = 0;
  friend bool operator==(const ErrorStage&, const ErrorStage&) = default;
};

// Copies `value` into field[0..size) as a zero-terminated text, cut to
// size - 1 characters; the rest of the field is zero-filled.
void CopyTerminated(std::string_view value, char* field, std::size_t size);

// Copies `value` into field[0..size), cut to `size` characters; when the value
// fills the field no terminator is written, otherwise the rest is zero-filled.
void CopyUnterminated(std::string_view value, char* field, std::size_t size);

// A signed decimal integer at the start of `text`: leading white space and one
// sign allowed, reading stops at the first non-digit, no digits give 0.
// Values beyond the 32-bit range saturate at its limits.
int32_t ParseDecimal(std::string_view text);

}  // namespace tarn

#endif  // TARN_IDENTITY_ANSWER_TEXT_H_
