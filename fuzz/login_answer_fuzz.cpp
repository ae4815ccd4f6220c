/*
 * Gives the same bytes to the first and the second login examiner and checks each answer by its
 * outcome: a session id, a key or a failure code.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "identity/credential_encoding.h"
#include "identity/login_answer.h"

using namespace tarn;

namespace {

void CheckAnswer(const LoginAnswer& a) {
  switch (a.outcome) {
    case LoginOutcome::kUid:
      FUZZ_CHECK(!a.value.empty() && a.value.size() <= kMaxUidLength);
      FUZZ_CHECK(IsSafeSessionText(a.value));
      break;
    case LoginOutcome::kKey:
      // Unlike a uid, a key may be empty.
      FUZZ_CHECK(a.value.size() <= kMaxLoginKeyLength);
      FUZZ_CHECK(IsSafeSessionText(a.value));
      // The encoded credential has a fixed size: 64 characters for a key of any other length, none
      // for an empty key.
      FUZZ_CHECK(EncodeCredential("user", a.value).size() == (a.value.empty() ? 0u : 64u));
      break;
    case LoginOutcome::kFailed:
      FUZZ_CHECK(a.detail == 602 || a.detail == 603 || (a.detail >= 624 && a.detail <= 638));
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  CheckAnswer(ExamineFirstLoginAnswer(answer));
  CheckAnswer(ExamineSecondLoginAnswer(answer));
  return 0;
}
