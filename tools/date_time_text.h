// The "YYYY/MM/DD hh:mm:ss" texts the tool hands to the library, checked
// first: the library takes any digits (month 13, February 30) and sends the
// date they carry over to, so an impossible date is refused here, before
// anything is sent.
#ifndef TARN_TOOLS_DATE_TIME_TEXT_H_
#define TARN_TOOLS_DATE_TIME_TEXT_H_

#include <string>
#include <string_view>

namespace tarn::tool {

// Empty when text is a date and time of the calendar in that form, else
// what is wrong with it (for the user).
std::string CheckDateTime(std::string_view text);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_DATE_TIME_TEXT_H_
