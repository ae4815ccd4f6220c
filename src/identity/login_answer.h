// Examination of the two answers of the recorder login exchange: the answer
// of start.cgi (first) and the answer of ulogin.cgi (second).
#ifndef TARN_IDENTITY_LOGIN_ANSWER_H_
#define TARN_IDENTITY_LOGIN_ANSWER_H_

#include <string>
#include <string_view>

#include "identity/answer_text.h"

namespace tarn {

// Longest UID a session holds, and longest login key (16-byte field).
inline constexpr std::size_t kMaxUidLength = 16;
inline constexpr std::size_t kMaxLoginKeyLength = 15;

enum class LoginOutcome {
  kFailed,  // detail and stage say why
  kUid,     // value holds the UID: the login is complete
  kKey,     // value holds the login key (first answer only)
};

struct LoginAnswer {
  LoginOutcome outcome = LoginOutcome::kFailed;
  // Error detail when failed: a refusal by the device (603, 624..638) has
  // stage {2, 2}; a malformed answer 602 has stage {2, 1}.
  int detail = 0;
  ErrorStage stage;
  std::string value;
};

// Error detail of a "QT84_ERR=" code, or 0 when the code is not listed.
// "99" is listed only in the second answer.
int LoginErrorDetail(std::string_view code, bool second_answer);

// First answer: a refusal, a UID (no second request needed) or a login key.
LoginAnswer ExamineFirstLoginAnswer(std::string_view answer);

// Second answer: a refusal or the UID.
LoginAnswer ExamineSecondLoginAnswer(std::string_view answer);

// True when a UID or key holds only letters, digits, "-", "." and ":".
bool IsSafeSessionText(std::string_view text);

}  // namespace tarn

#endif  // TARN_IDENTITY_LOGIN_ANSWER_H_
