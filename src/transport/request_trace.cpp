/*
 * Builds the text traced after each attempt of a blocking channel or a loop request.
 * RequestTraceLine passes the target through RedactTarget, which asks IsSecretName about each
 * named query parameter, then appends the status or a phrase from FailureText. No state is kept
 * between calls.
 */
#include "transport/request_trace.h"

#include <algorithm>
#include <cctype>

namespace tarn {
bool IsSecretName(std::string_view name) {
  std::string upper(name);
  // The parameter is unsigned char because toupper is undefined for negative values other than
  // EOF, which a plain char above 127 can be.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper.find("PASS") != std::string::npos || upper.find("PWD") != std::string::npos;
}

namespace {

const char* FailureText(HttpFailure failure) {
  switch (failure) {
    case HttpFailure::kNone:
      return "answered";
    case HttpFailure::kTimeout:
      return "timed out";
    case HttpFailure::kAborted:
      return "cancelled";
    case HttpFailure::kConnect:
      return "no connection";
    case HttpFailure::kBodyRead:
      return "answer cut off";
    case HttpFailure::kInit:
      return "not sent";
  }
  return "failed";
}

}  // namespace

std::string RedactTarget(std::string_view target) {
  const std::size_t query = target.find('?');
  if (query == std::string_view::npos) return std::string(target);
  std::string out(target.substr(0, query + 1));
  std::size_t start = query + 1;
  while (start <= target.size()) {
    std::size_t end = target.find('&', start);
    if (end == std::string_view::npos) end = target.size();
    const std::string_view pair = target.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    // The name ends at the first '=', so "PWD=a=b" becomes "PWD=***"; a piece without '=' is
    // copied unchanged.
    if (equals != std::string_view::npos && IsSecretName(pair.substr(0, equals))) {
      out.append(pair.substr(0, equals + 1));
      out.append("***");
    } else {
      out.append(pair);
    }
    if (end == target.size()) break;
    out.push_back('&');
    start = end + 1;
  }
  return out;
}

std::string RequestTraceLine(std::string_view target, const HttpResult& result, int attempt) {
  std::string line = "GET " + RedactTarget(target) + " -> ";
  // A body that broke off after status 200 gives "200 (answer cut off)"; with status 0 only
  // FailureText's phrase is shown.
  if (result.failure == HttpFailure::kNone || (result.failure == HttpFailure::kBodyRead && result.status > 0)) {
    line += std::to_string(result.status);
    if (result.failure == HttpFailure::kBodyRead) line += " (answer cut off)";
    if (result.truncated) line += " (body cut at the limit)";
  } else {
    line += FailureText(result.failure);
  }
  if (attempt > 1) line += " (attempt " + std::to_string(attempt) + ")";
  return line;
}

}  // namespace tarn
