// Encoding of a user name or password with the login key that a recorder
// hands out in its first login answer.
#ifndef TARN_IDENTITY_CREDENTIAL_ENCODING_H_
#define TARN_IDENTITY_CREDENTIAL_ENCODING_H_

#include <string>
#include <string_view>

namespace tarn {

// Returns 64 lowercase hexadecimal digits (32 encoded bytes), or an empty
// text when `text` or `key` is empty. Only the first 32 bytes of `text`
// count; both are read as C texts, so they end at a NUL byte.
std::string EncodeCredential(std::string_view text, std::string_view key);

}  // namespace tarn

#endif  // TARN_IDENTITY_CREDENTIAL_ENCODING_H_
