#include "identity/login_answer.h"

#include <utility>

namespace tarn {
namespace {

constexpr std::string_view kErrorMarker = "QT84_ERR=";
constexpr std::string_view kLoginErrorMarker = "Login Error";
constexpr std::string_view kUidMarker = "?UID=";
constexpr std::string_view kKeyMarker = "strKey = \"";

constexpr ErrorStage kRefused{2, 2};
constexpr ErrorStage kMalformed{2, 1};

constexpr int kDetailMalformed = 602;
constexpr int kDetailLoginError = 638;

LoginAnswer Failed(int detail, ErrorStage stage) {
  LoginAnswer a;
  a.detail = detail;
  a.stage = stage;
  return a;
}

LoginAnswer Found(LoginOutcome outcome, std::string_view value) {
  LoginAnswer a;
  a.outcome = outcome;
  a.value = std::string(value);
  return a;
}

// The two characters after "QT84_ERR=", one leading double quote skipped.
std::string_view ErrorCodeAfter(std::string_view answer, std::size_t marker) {
  std::string_view rest = answer.substr(marker + kErrorMarker.size());
  if (!rest.empty() && rest.front() == '"') rest.remove_prefix(1);
  return rest.substr(0, 2);
}

// UID and key go into later request URLs: anything too long, empty or with
// other characters than the safe set makes the answer malformed.
LoginAnswer CheckedUid(std::string_view uid) {
  if (uid.empty() || uid.size() > kMaxUidLength || !IsSafeSessionText(uid)) {
    return Failed(kDetailMalformed, kMalformed);
  }
  return Found(LoginOutcome::kUid, uid);
}

// The UID between "?UID=" and the next "&"; without an "&" the answer is
// malformed.
LoginAnswer UidAfter(std::string_view answer, std::size_t marker) {
  const std::size_t begin = marker + kUidMarker.size();
  const std::size_t end = answer.find('&', begin);
  if (end == std::string_view::npos) {
    return Failed(kDetailMalformed, kMalformed);
  }
  return CheckedUid(answer.substr(begin, end - begin));
}

}  // namespace

int LoginErrorDetail(std::string_view code, bool second_answer) {
  static constexpr std::pair<std::string_view, int> kCodes[] = {
      {"01", 624}, {"02", 603}, {"03", 625}, {"04", 626}, {"06", 627}, {"07", 628}, {"09", 629},
      {"10", 630}, {"11", 631}, {"12", 632}, {"13", 633}, {"14", 634}, {"15", 635}, {"16", 636},
  };
  for (const auto& [text, detail] : kCodes) {
    if (code == text) return detail;
  }
  if (second_answer && code == "99") return 637;
  return 0;
}

bool IsSafeSessionText(std::string_view text) {
  for (char c : text) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    if (!ok) return false;
  }
  return true;
}

LoginAnswer ExamineFirstLoginAnswer(std::string_view answer) {
  answer = AnswerText(answer);
  if (const std::size_t at = answer.find(kErrorMarker); at != std::string_view::npos) {
    // An unlisted code is no refusal here; the later tests decide.
    if (const int detail = LoginErrorDetail(ErrorCodeAfter(answer, at), false)) {
      return Failed(detail, kRefused);
    }
  }
  if (answer.find(kLoginErrorMarker) != std::string_view::npos) {
    return Failed(kDetailLoginError, kRefused);
  }
  if (const std::size_t at = answer.find(kUidMarker); at != std::string_view::npos) {
    return UidAfter(answer, at);
  }
  if (const std::size_t at = answer.find(kKeyMarker); at != std::string_view::npos) {
    const std::size_t begin = at + kKeyMarker.size();
    const std::size_t end = answer.find('"', begin);
    if (end == std::string_view::npos) {
      return Failed(kDetailMalformed, kMalformed);
    }
    const std::string_view key = answer.substr(begin, end - begin);
    // The key is sent back as KEY= and must fit its 16-byte field. An empty
    // key is passed on: the device then refuses the second request itself.
    if (key.size() > kMaxLoginKeyLength || !IsSafeSessionText(key)) {
      return Failed(kDetailMalformed, kMalformed);
    }
    return Found(LoginOutcome::kKey, key);
  }
  return Failed(kDetailMalformed, kMalformed);
}

LoginAnswer ExamineSecondLoginAnswer(std::string_view answer) {
  answer = AnswerText(answer);
  if (const std::size_t at = answer.find(kErrorMarker); at != std::string_view::npos) {
    const int detail = LoginErrorDetail(ErrorCodeAfter(answer, at), true);
    return Failed(detail != 0 ? detail : kDetailLoginError, kRefused);
  }
  if (answer.find(kLoginErrorMarker) != std::string_view::npos) {
    return Failed(kDetailLoginError, kRefused);
  }
  if (const std::size_t at = answer.find(kUidMarker); at != std::string_view::npos) {
    return UidAfter(answer, at);
  }
  return Failed(kDetailMalformed, kMalformed);
}

}  // namespace tarn
