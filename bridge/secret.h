// Passwords of the devices and of the broker. They come from an environment
// variable or from a file that the configuration names, never from the
// command line or the configuration file itself, and are never logged or
// published. The memory that held one is cleared when it is given up.
#ifndef TARN_BRIDGE_SECRET_H_
#define TARN_BRIDGE_SECRET_H_

#include <string>

namespace tarn::bridge {

// Where a password comes from: at most one of the two is set.
struct SecretSource {
  std::string env;   // name of an environment variable
  std::string file;  // path of a file; its first line is the password
  bool empty() const { return env.empty() && file.empty(); }
  // "environment variable NAME" or "file PATH", for messages.
  std::string Describe() const;
  bool operator==(const SecretSource&) const = default;
};

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) : value_(std::move(value)) {}
  Secret(const Secret& other) = default;
  Secret& operator=(const Secret& other);
  ~Secret();

  const std::string& value() const { return value_; }
  bool operator==(const Secret& other) const { return value_ == other.value_; }

 private:
  void Wipe();
  std::string value_;
};

// Reads the password of source: the variable's value, or the file's first
// line without its line end. An empty source gives an empty password. On
// failure returns false with the reason (never the value) in *error. A file
// that others may read gives a warning in *warning.
bool ReadSecret(const SecretSource& source, Secret* secret, std::string* error, std::string* warning);

// "${CREDENTIALS_DIRECTORY}" at the start of a path becomes the folder
// systemd gives a service for the credentials of its LoadCredential= lines.
// Returns false when the path needs it and it is not set.
bool ExpandCredentialsDirectory(const std::string& path, std::string* expanded);

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_SECRET_H_
