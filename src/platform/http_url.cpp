/*
 * Builds the URL strings from three parts that are treated differently: a host or port that cannot
 * be used is rejected, a target is repaired byte by byte, and query values are escaped whole.
 * Server and proxy addresses go through the same authority check, which runs before any output is
 * written, so a failed call leaves the caller's string as it was.
 */
#include "platform/http_url.h"

#include <curl/curl.h>

#include <climits>
#include <cstring>
#include <new>

namespace tarn {

namespace {

// Leaving out '/', '?', '#' and '@' keeps a host from spilling into another part of the URL.
bool IsHostByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == ':' || c == '%';
}

// '%' is not in the list, so existing escapes are not encoded twice. Zero is caught by the first
// test; strchr would also match it, at the terminator.
bool NeedsEncoding(unsigned char c) { return c <= 0x20 || c >= 0x7F || std::strchr("\"#<>\\^`{|}", c) != nullptr; }

// Port 0 stands for the service's default port, 80, as the connection
// parameters allow it.
constexpr int kDefaultHttpPort = 80;

bool FormatAuthority(const std::string& host, int port, std::string* out) {
  if (port == 0) port = kDefaultHttpPort;
  if (port < 1 || port > 65535) return false;
  std::string h;
  if (!FormatUrlHost(host, &h)) return false;
  *out = h + ":" + std::to_string(port);
  return true;
}

}  // namespace

bool FormatUrlHost(const std::string& host, std::string* out) {
  std::string inner = host;
  // A lone "[" is too short to count as bracketed and then fails the byte check; "[]" fails as
  // empty.
  bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) inner = host.substr(1, host.size() - 2);
  if (inner.empty()) return false;
  for (char c : inner) {
    if (!IsHostByte(c)) return false;
  }
  // A colon is taken as the sign of an IPv6 literal: "::1" becomes "[::1]", and "name:81" would be
  // bracketed too.
  if (bracketed || inner.find(':') != std::string::npos) {
    *out = "[" + inner + "]";
  } else {
    *out = inner;
  }
  return true;
}

namespace {

void AppendSanitizedTarget(const std::string& target, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  // "a b" becomes "/a%20b", and an empty target becomes "/".
  if (target.empty() || target.front() != '/') out->push_back('/');
  for (char ch : target) {
    // A signed char above 0x7F would be negative and index outside kHex.
    auto c = static_cast<unsigned char>(ch);
    if (NeedsEncoding(c)) {
      out->push_back('%');
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 0x0F]);
    } else {
      out->push_back(ch);
    }
  }
}

}  // namespace

std::string SanitizeTarget(const std::string& target) {
  std::string out;
  out.reserve(target.size() + 1);
  AppendSanitizedTarget(target, &out);
  return out;
}

bool FormatHttpUrl(const std::string& host, int port, const std::string& target, std::string* url) {
  std::string authority;
  if (!FormatAuthority(host, port, &authority)) return false;
  // Written into url in place: a caller that formats a URL for every
  // exchange into the same string allocates nothing once it is long enough.
  url->assign("http://");
  url->append(authority);
  AppendSanitizedTarget(target, url);
  return true;
}

bool FormatProxyAddress(const std::string& host, int port, std::string* out) {
  return FormatAuthority(host, port, out);
}

std::string PercentEncodeAllButAlnum(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string EscapeQueryValue(std::string_view value) {
  // The library takes length 0 to mean strlen, which a view without a terminator cannot bear.
  if (value.empty()) return {};
  if (value.size() > static_cast<std::size_t>(INT_MAX)) throw std::bad_alloc();
  // The handle argument is not used by this call.
  char* escaped = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
  if (escaped == nullptr) throw std::bad_alloc();
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

}  // namespace tarn
