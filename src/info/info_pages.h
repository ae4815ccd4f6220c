// Readers of the pages whose keys and values fill the current-information
// store: KEY=value pages (the information page of cameras and encoders, the
// recorder's extended-information page), the recorder's status page with
// its clock, and the KEY="value" settings page of cameras and encoders with
// its list of preset names. Pure functions of the answer text; the text ends
// at its first NUL byte.
#ifndef TARN_INFO_INFO_PAGES_H_
#define TARN_INFO_INFO_PAGES_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn {

// Pairs in page order; a key may occur more than once (the store keeps the
// first).
using InfoPairs = std::vector<std::pair<std::string, std::string>>;

// Detail of a page without the markers it needs; reported with leading 1,
// stage 2.
inline constexpr int kDetailInfoPageMalformed = 999;

// Where a KEY=value page's first pair begins.
enum class PairsStart {
  kAfterHtmlTag,  // after "<HTML>" and the two characters after it, else at the start
  kAtSecondLine,  // after the first CR LF, else at the start
};

// KEY=value pairs, each value ended by CR LF. Appends to *pairs and returns
// 0, or kDetailInfoPageMalformed when the page has no "=" at all or a value
// without its CR LF (the pairs read before it stay appended).
int ReadInfoPairs(std::string_view page, PairsStart start, InfoPairs* pairs);

// The status page: "CUR_TIME" as "hh:mm:ss" from its HH=, MM= and SS=
// entries (in that order, from the second line on), then its pairs from the
// second line without "HH" and "SS".
int ReadStatusPage(std::string_view page, InfoPairs* pairs);

// The settings page: KEY="value" lines from the second line on. The value
// of "PREPOSINAME" is a list of quoted names, stored as "PREPOSINAME_01",
// "PREPOSINAME_02" ... in list order.
int ReadSettingsPage(std::string_view page, InfoPairs* pairs);

}  // namespace tarn

#endif  // TARN_INFO_INFO_PAGES_H_
