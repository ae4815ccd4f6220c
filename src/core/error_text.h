// The message table, the function-name table and the text of an error number.
#ifndef TARN_CORE_ERROR_TEXT_H_
#define TARN_CORE_ERROR_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarn {

struct MessageRow {
  uint32_t detail;
  const char* text;
};

constexpr std::size_t kMessageRows = 140;
constexpr std::size_t kFunctionNameEntries = 100;

// The rows in search order (121 messages, then 19 empty rows of detail 0).
const MessageRow* MessageTable();
// Entry id of the function-name table ("" for unused entries).
const char* FunctionName(std::size_t id);

// The text of code: the message of (code mod 1000) followed by the function
// name of ((code mod 100000) div 1000), or "Error message is not defined.".
std::string ErrorText(int32_t code);

// Writes ErrorText(code) with its terminating zero into text when it fits in
// size bytes; otherwise writes nothing. Returns whether it wrote.
bool FormatErrorText(int32_t code, char* text, long size);

}  // namespace tarn

#endif  // TARN_CORE_ERROR_TEXT_H_
