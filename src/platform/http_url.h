// Building the URLs the HTTP client hands to its library: host checked to a
// safe character set, IPv6 literals in brackets, the target kept as given
// except for bytes that cannot appear in a request line.
#ifndef TARN_PLATFORM_HTTP_URL_H_
#define TARN_PLATFORM_HTTP_URL_H_

#include <string>
#include <string_view>

namespace tarn {

// "host" or "[v6]" for use before ":port". False when the host is empty or
// holds a byte outside letters, digits and "-._:%" (a bracketed literal may
// also carry its brackets).
bool FormatUrlHost(const std::string& host, std::string* out);

// The target with every control byte, space, byte above 0x7E and each of
// "\"#<>\\^`{|}" percent-encoded; an existing "%xx" is left alone. A target
// that does not begin with "/" gets one.
std::string SanitizeTarget(const std::string& target);

// A query value with every byte but the unreserved ones (letters, digits
// and "-._~") percent-encoded, by the HTTP library, so that no text can
// change the query it goes into. Throws std::bad_alloc when the library
// has no memory for it.
std::string EscapeQueryValue(std::string_view value);

// A query value with every byte but an ASCII letter or digit written as
// "%XX" (upper-case hexadecimal): stricter than EscapeQueryValue, for
// devices whose rule is exactly that.
std::string PercentEncodeAllButAlnum(std::string_view value);

// "http://host:port/target". False when the host is unusable or the port is
// outside 1 to 65535.
bool FormatHttpUrl(const std::string& host, int port, const std::string& target, std::string* url);

// "host:port" of a proxy. Same rules as FormatHttpUrl.
bool FormatProxyAddress(const std::string& host, int port, std::string* out);

}  // namespace tarn

#endif  // TARN_PLATFORM_HTTP_URL_H_
