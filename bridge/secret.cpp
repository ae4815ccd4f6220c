/*
 * Fetches a password from the place a SecretSource names and keeps it in a Secret, which
 * overwrites its bytes before letting them go. ReadSecret takes the environment variable if one is
 * named, else the file, whose path ExpandCredentialsDirectory resolves first. Secret declares its
 * copy operations and destructor and so has no moves: assigning a temporary copies the value, and
 * the temporary's destructor wipes its own.
 */
#include "bridge/secret.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tarn::bridge {
namespace {

constexpr const char kCredentialsVariable[] = "${CREDENTIALS_DIRECTORY}";
// A password file is small; anything longer is not one.
constexpr std::size_t kLongestSecretFile = 4096;

}  // namespace

std::string SecretSource::Describe() const {
  if (!env.empty()) return "environment variable " + env;
  if (!file.empty()) return "file " + file;
  return "no password";
}

Secret& Secret::operator=(const Secret& other) {
  if (this != &other) {
    // Wiped before the assignment, which may free the old buffer to make room for a longer value.
    // Without the self-check, assigning a Secret to itself would erase it.
    Wipe();
    value_ = other.value_;
  }
  return *this;
}

Secret::~Secret() { Wipe(); }

void Secret::Wipe() {
  // Must run before clear(), which sets the size to zero without overwriting the bytes. Unlike a
  // plain memset, explicit_bzero is not optimised away.
  if (!value_.empty()) explicit_bzero(value_.data(), value_.size());
  value_.clear();
}

bool ExpandCredentialsDirectory(const std::string& path, std::string* expanded) {
  // Leaves out the terminating zero. With the directory /run/x, "${CREDENTIALS_DIRECTORY}/mqtt"
  // becomes "/run/x/mqtt"; elsewhere in a path the text stays as it is.
  const std::size_t n = sizeof(kCredentialsVariable) - 1;
  if (path.compare(0, n, kCredentialsVariable) != 0) {
    *expanded = path;
    return true;
  }
  const char* dir = std::getenv("CREDENTIALS_DIRECTORY");
  if (dir == nullptr || *dir == '\0') return false;
  *expanded = std::string(dir) + path.substr(n);
  return true;
}

bool ReadSecret(const SecretSource& source, Secret* secret, std::string* error, std::string* warning) {
  if (!source.env.empty()) {
    const char* value = std::getenv(source.env.c_str());
    // A variable that is set but empty passes and gives an empty password.
    if (value == nullptr) {
      *error = "the environment variable " + source.env + " is not set";
      return false;
    }
    *secret = Secret(value);
    return true;
  }
  if (source.file.empty()) {
    *secret = Secret();
    return true;
  }
  std::string path;
  if (!ExpandCredentialsDirectory(source.file, &path)) {
    *error = "CREDENTIALS_DIRECTORY is not set for the password file " + source.file;
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open the password file " + path + ": " + strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && (st.st_mode & S_IROTH) != 0) {
    *warning = "the password file " + path + " may be read by every user";
  }
  // One byte over the limit: a file of 4096 bytes is accepted, while one of 4097 fills the buffer
  // and is refused below.
  std::string text(kLongestSecretFile + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may change errno.
      const int e = errno;
      close(fd);
      explicit_bzero(text.data(), text.size());
      *error = "cannot read the password file " + path + ": " + strerror(e);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got > kLongestSecretFile) {
    explicit_bzero(text.data(), text.size());
    *error = "the password file " + path + " is longer than 4096 bytes";
    return false;
  }
  // "abc\r\nx" gives "abc". Spaces are kept, and an empty first line gives an empty password.
  std::size_t end = 0;
  while (end < got && text[end] != '\n' && text[end] != '\r') ++end;
  *secret = Secret(text.substr(0, end));
  explicit_bzero(text.data(), text.size());
  return true;
}

}  // namespace tarn::bridge
