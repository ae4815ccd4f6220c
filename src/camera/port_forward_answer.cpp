#include "camera/port_forward_answer.h"

#include <cstdio>
#include <string>

#include "identity/answer_text.h"

namespace tarn {
namespace {

constexpr std::string_view kSwitchKey = "PORTFWSWITCH=";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kSwitchDigits = 2;
constexpr std::size_t kPortChars = 10;
constexpr int64_t kHighestPort = 65535;

// The value after the first occurrence of key, up to the next CR LF; false
// when either is missing.
bool ValueOf(std::string_view body, std::string_view key, std::string_view* value) {
  const std::size_t at = body.find(key);
  if (at == std::string_view::npos) return false;
  const std::size_t start = at + key.size();
  const std::size_t end = body.find(kLineEnd, start);
  if (end == std::string_view::npos) return false;
  *value = body.substr(start, end - start);
  return true;
}

// Leading blanks, an optional sign, then digits up to the first other
// character; a text without digits is 0.
int64_t ReadDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
  return negative ? -v : v;
}

}  // namespace

PortForwardAnswer ParsePortForwardAnswer(std::string_view body, long channel) {
  body = AnswerText(body);
  PortForwardAnswer answer;
  std::string_view value;
  if (!ValueOf(body, kSwitchKey, &value)) {
    answer.detail = 709;
    return answer;
  }
  if (ReadDecimal(value.substr(0, kSwitchDigits)) == 0) {
    answer.detail = 620;
    return answer;
  }
  if (channel < 0 || channel > 999) {
    answer.detail = 709;
    return answer;
  }
  char key[16];
  std::snprintf(key, sizeof(key), "PORTFW%03ld=", channel);
  if (!ValueOf(body, key, &value)) {
    answer.detail = 709;
    return answer;
  }
  const int64_t port = ReadDecimal(value.substr(0, kPortChars));
  if (port > kHighestPort) {
    answer.detail = 709;
    return answer;
  }
  answer.port = port;
  return answer;
}

}  // namespace tarn
