/*
 * Turns device pages into key and value pairs by moving a cursor through the text, without
 * building intermediate lines. Each public reader cuts the page with AnswerText, picks a starting
 * point and appends to the caller's vector as it goes, so pairs found before a malformed part
 * survive the error return. The plain and status pages share ReadPairsFrom, while the settings
 * page has its own loop because its values are quoted and one of them is a list.
 */
#include "info/info_pages.h"

#include <cstdio>

#include "identity/answer_text.h"

namespace tarn {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kHtmlTag = "<HTML>";
constexpr std::string_view kPresetNamesKey = "PREPOSINAME";

constexpr int kMalformed = kDetailInfoPageMalformed;

std::size_t SecondLine(std::string_view text) {
  const std::size_t at = text.find(kCrLf);
  // Without a CR LF the whole text counts as data and reading starts at 0.
  return at == std::string_view::npos ? 0 : at + kCrLf.size();
}

std::size_t StartOf(std::string_view text, PairsStart start) {
  if (start == PairsStart::kAtSecondLine) return SecondLine(text);
  const std::size_t at = text.find(kHtmlTag);
  if (at == std::string_view::npos) return 0;
  // The two characters are skipped without being checked. A tag at the very end would put the
  // cursor past the text, so it is held at the end, where no "=" is found and the page counts as
  // malformed.
  const std::size_t cursor = at + kHtmlTag.size() + 2;  // the line end after the tag
  return cursor < text.size() ? cursor : text.size();
}

bool Excluded(std::string_view key, std::initializer_list<std::string_view> excluded) {
  for (std::string_view k : excluded) {
    if (key == k) return true;
  }
  return false;
}

// The key runs from the cursor to the next "=", the value from there to the next CR LF. In
// "A=1\r\nB=x=y\r\n" the first pair is A and 1, the cursor moves to 5, and the second is B and
// "x=y", since a later "=" belongs to the value. Once one pair has been read, text without a
// further "=" is a normal end.
int ReadPairsFrom(std::string_view text, std::size_t cursor, InfoPairs* pairs,
                  std::initializer_list<std::string_view> excluded = {}) {
  std::size_t equals = text.find('=', cursor);
  if (equals == std::string_view::npos) return kMalformed;
  while (true) {
    const std::size_t end = text.find(kCrLf, equals + 1);
    if (end == std::string_view::npos) return kMalformed;
    const std::string_view key = text.substr(cursor, equals - cursor);
    if (!Excluded(key, excluded)) pairs->emplace_back(key, text.substr(equals + 1, end - equals - 1));
    cursor = end + kCrLf.size();
    equals = text.find('=', cursor);
    if (equals == std::string_view::npos) return 0;
  }
}

// The two characters after `marker`, searched from `from`; *next is set just
// past the CR LF that follows the marker.
bool ClockField(std::string_view text, std::string_view marker, std::size_t from, int* value, std::size_t* next) {
  const std::size_t at = text.find(marker, from);
  if (at == std::string_view::npos) return false;
  const std::size_t digits = at + marker.size();
  const std::size_t end = text.find(kCrLf, digits);
  if (end == std::string_view::npos) return false;
  *value = ParseDecimal(text.substr(digits, 2));
  *next = end + kCrLf.size();
  return true;
}

// The names of a preset-name list: each in its own double quotes, separated
// by commas. A last name without its closing quote runs to the end of the
// list; a list without any quote holds no names.
void AddPresetNames(std::string_view list, InfoPairs* pairs) {
  // Numbers start at 01 and advance for an empty name too, so a key's number gives the name's
  // place in the list. The list "Door","Gate" gives PREPOSINAME_01 = Door and PREPOSINAME_02 =
  // Gate; the search for the next opening quote steps over the comma.
  int number = 0;
  std::size_t open = list.find('"');
  while (open != std::string_view::npos) {
    const std::size_t close = list.find('"', open + 1);
    const std::size_t end = close == std::string_view::npos ? list.size() : close;
    char key[32];
    std::snprintf(key, sizeof key, "PREPOSINAME_%02d", ++number);
    pairs->emplace_back(key, list.substr(open + 1, end - open - 1));
    if (close == std::string_view::npos) return;
    open = list.find('"', close + 1);
  }
}

}  // namespace

int ReadInfoPairs(std::string_view page, PairsStart start, InfoPairs* pairs) {
  const std::string_view text = AnswerText(page);
  return ReadPairsFrom(text, StartOf(text, start), pairs);
}

int ReadStatusPage(std::string_view page, InfoPairs* pairs) {
  const std::string_view text = AnswerText(page);
  const std::size_t start = SecondLine(text);
  int hours = 0, minutes = 0, seconds = 0;
  std::size_t next = start;
  // Each search starts after the line where the previous one ended, so the three entries must come
  // in this order. If one is missing, nothing has been appended yet.
  if (!ClockField(text, "HH=", next, &hours, &next) || !ClockField(text, "MM=", next, &minutes, &next) ||
      !ClockField(text, "SS=", next, &seconds, &next)) {
    return kMalformed;
  }
  char clock[48];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", hours, minutes, seconds);
  // Added ahead of the page's own pairs because the store keeps the first value of a key. The
  // pairs are then read from the second line again, not from where the clock ended.
  pairs->emplace_back("CUR_TIME", clock);
  return ReadPairsFrom(text, start, pairs, {"HH", "SS"});
}

int ReadSettingsPage(std::string_view page, InfoPairs* pairs) {
  const std::string_view text = AnswerText(page);
  std::size_t cursor = SecondLine(text);
  std::size_t open = text.find('"', cursor);
  if (open == std::string_view::npos) return kMalformed;
  while (true) {
    // The character before the opening quote is the "=".
    const std::string_view key = open > cursor ? text.substr(cursor, open - 1 - cursor) : std::string_view();
    std::string_view value;
    // The line end, not the next quote, bounds the value, so quotes inside it survive for
    // AddPresetNames. For NAME="cam" with the cursor at 0, the opening quote is at 5 and the CR LF
    // at 10, giving a three-character value from 6.
    const std::size_t end = text.find(kCrLf, open + 1);
    if (end != std::string_view::npos) {
      // The closing quote stands just before the CR LF.
      value = end > open + 1 ? text.substr(open + 1, end - 1 - (open + 1)) : std::string_view();
    } else {
      // A last line without CR LF can only be bounded by its next quote.
      const std::size_t close = text.find('"', open + 1);
      if (close == std::string_view::npos) return kMalformed;
      value = text.substr(open + 1, close - open - 1);
    }
    if (key == kPresetNamesKey) {
      AddPresetNames(value, pairs);
    } else {
      pairs->emplace_back(key, value);
    }
    if (end == std::string_view::npos) return 0;  // no line after this one
    cursor = end + kCrLf.size();
    open = text.find('"', cursor);
    if (open == std::string_view::npos) return 0;
  }
}

}  // namespace tarn
