#include "search/result_page.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "identity/answer_text.h"
#include "status/status_value.h"

namespace tarn {
namespace {

constexpr std::string_view kItemCountKey = "MAX_ITEM_NO";
constexpr std::string_view kItemKey = "ITEM_DATA";
constexpr std::size_t kMinLine = 30;
constexpr std::size_t kMaxShortLine = 70;
constexpr std::size_t kStartTimePos = 12;
constexpr std::size_t kWireTimeDigits = 12;
// Widths of the values read from a line and of the item count.
constexpr std::size_t kIntegerWidth = 19;
constexpr std::size_t kTextFieldWidth = 7;
constexpr std::size_t kMinutesWidth = 3;
constexpr std::size_t kSecondsWidth = 2;
constexpr std::size_t kCountWidth = 19;

int32_t ReadInteger(std::string_view field, std::size_t width = kIntegerWidth) {
  return ReadStatusInteger(field.substr(0, width));
}

// "20YY/MM/DD hh:mm:ss" from the twelve characters YYMMDDhhmmss at from; a
// line that ends early leaves "0" in the missing places.
void FormatTime(std::string_view line, std::size_t from, char (&out)[32]) {
  char digits[kWireTimeDigits];
  for (std::size_t i = 0; i < kWireTimeDigits; ++i) {
    digits[i] = from + i < line.size() ? line[from + i] : '0';
  }
  std::memset(out, 0, sizeof(out));
  const char text[] = {'2',       '0',       digits[0], digits[1],  '/',       digits[2], digits[3],
                       '/',       digits[4], digits[5], ' ',        digits[6], digits[7], ':',
                       digits[8], digits[9], ':',       digits[10], digits[11]};
  std::memcpy(out, text, sizeof(text));
}

// Minutes, ":" and two digits of seconds, as signed seconds.
int32_t ReadDuration(std::string_view field) {
  const std::size_t colon = field.find(':');
  const std::string_view minutes = field.substr(0, std::min(colon, kMinutesWidth));
  const int64_t seconds = colon == std::string_view::npos ? 0 : ReadInteger(field.substr(colon + 1), kSecondsWidth);
  return static_cast<int32_t>(static_cast<int64_t>(ReadInteger(minutes)) * 60 + seconds);
}

// The fields of a line split at ","; the last wanted field runs to the end
// of the line. False when a separator is missing.
bool SplitFields(std::string_view line, std::size_t count, std::string_view* fields) {
  std::size_t begin = 0;
  for (std::size_t k = 0; k + 1 < count; ++k) {
    const std::size_t comma = line.find(',', begin);
    if (comma == std::string_view::npos) return false;
    fields[k] = line.substr(begin, comma - begin);
    begin = comma + 1;
  }
  fields[count - 1] = line.substr(begin);
  return true;
}

// One item line; false when the line ends the page.
bool ParseItemLine(std::string_view line, KivaraSearchResultEx* item) {
  const bool long_line = line.size() > kMaxShortLine;
  std::string_view fields[10];
  if (!SplitFields(line, long_line ? 10 : 7, fields)) return false;
  // Both images start cleared: every member zero.
  KivaraSearchResultEx r;
  r.lField2 = 0;
  FormatTime(line, kStartTimePos, r.szStartTime);
  r.lField2 = ReadInteger(fields[2]);
  const std::string_view text = fields[3].substr(0, kTextFieldWidth);
  std::memcpy(r.szField3, text.data(), text.size());
  r.lField6 = ReadInteger(fields[6]);
  if (long_line) {
    const std::size_t end_time_pos = static_cast<std::size_t>(fields[7].data() - line.data());
    FormatTime(line, end_time_pos, r.szEndTime);
    r.lDuration = ReadDuration(fields[8]);
    r.lField9 = ReadInteger(fields[9]);
  } else {
    std::memcpy(r.szEndTime, r.szStartTime, sizeof(r.szEndTime));
  }
  *item = r;
  return true;
}

ResultPage Unreadable() {
  ResultPage page;
  page.detail = 709;
  return page;
}

// The item count after MAX_ITEM_NO: from one character after the key to
// one character before the next line feed.
ResultPage ReadItemCount(std::string_view answer) {
  ResultPage page;
  const std::size_t key = answer.find(kItemCountKey);
  if (key == std::string_view::npos) return Unreadable();
  const std::size_t value_begin = key + kItemCountKey.size() + 1;
  const std::size_t lf = answer.find('\n', key + kItemCountKey.size());
  // The value must hold at least one character between its separator and
  // the CR before the line feed.
  if (lf == std::string_view::npos || lf < value_begin + 2) return Unreadable();
  const std::string_view value = answer.substr(value_begin, lf - 1 - value_begin);
  if (value.find('*') != std::string_view::npos) {
    page.not_ready = true;
    return page;
  }
  if (value.size() > kCountWidth) return Unreadable();
  int64_t count = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return Unreadable();
    count = std::min<int64_t>(count * 10 + (c - '0'), kMaxSearchItems);
  }
  page.has_total = true;
  page.total = static_cast<int32_t>(count);
  return page;
}

}  // namespace

SearchState ReadSearchState(std::string_view answer) {
  answer = AnswerText(answer);
  if (answer.find("STATUS:0") != std::string_view::npos) return SearchState::kFinished;
  if (answer.find("STATUS:1") != std::string_view::npos) return SearchState::kRunning;
  return SearchState::kUnknown;
}

ResultPage ParseResultPage(std::string_view answer, int32_t items_to_read, int32_t items_read) {
  answer = AnswerText(answer);
  ResultPage page;
  if (items_to_read == 0) {
    page = ReadItemCount(answer);
    if (page.detail != 0 || page.not_ready) return page;
    if (page.total == 0) return page;
    items_to_read = page.total;
  }
  std::size_t from = answer.find(kItemKey);
  if (from == std::string_view::npos) return Unreadable();
  int32_t read = items_read;
  while (static_cast<int>(page.items.size()) < kItemsPerPage && read < items_to_read) {
    const std::size_t start = answer.find(kItemKey, from);
    if (start == std::string_view::npos) break;
    const std::size_t crlf = answer.find("\r\n", start);
    if (crlf == std::string_view::npos) break;
    const std::string_view line = answer.substr(start, crlf - start);
    if (line.size() < kMinLine) break;
    KivaraSearchResultEx item;
    if (!ParseItemLine(line, &item)) break;
    page.items.push_back(item);
    ++read;
    from = start + 1;
  }
  return page;
}

KivaraSearchResult PlainResult(const KivaraSearchResultEx& item) {
  KivaraSearchResult r;
  r.lField2 = item.lField2;
  std::memcpy(r.szStartTime, item.szStartTime, sizeof(r.szStartTime));
  std::memcpy(r.szEndTime, item.szEndTime, sizeof(r.szEndTime));
  std::memcpy(r.szField3, item.szField3, sizeof(r.szField3));
  r.lField9 = item.lField9;
  return r;
}

}  // namespace tarn
