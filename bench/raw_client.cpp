/*
 * Wraps one libcurl easy handle that is configured once in the constructor and then used for one
 * blocking GET after another. Each call changes only the URL and the destination of the body; the
 * other options persist on the handle. The object owns the handle and its header list until it is
 * destroyed.
 */
#include "raw_client.h"

#include <curl/curl.h>

namespace tarn::bench {
namespace {

// libcurl treats any return value other than the size it passed as a write error and aborts the
// transfer.
size_t Append(char* bytes, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(bytes, size * count);
  return size * count;
}

}  // namespace

RawClient::RawClient(const std::string& host, int port, const std::string& user, const std::string& password)
    : base_("http://" + host + ":" + std::to_string(port)) {
  CURL* easy = curl_easy_init();
  // libcurl does not copy this list, so it is kept in a member for as long as the handle may use
  // it.
  auto* headers = curl_slist_append(nullptr, "Connection: Close");
  easy_ = easy;
  headers_ = headers;
  // Keeps libcurl from using signals for timeouts, which matters in a process with many threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Vudovazur-Avu");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  curl_easy_setopt(easy, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
}

RawClient::~RawClient() {
  curl_easy_cleanup(static_cast<CURL*>(easy_));
  curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

bool RawClient::Get(const std::string& target, std::string* body) {
  auto* easy = static_cast<CURL*>(easy_);
  url_ = base_;
  url_ += target;
  body->clear();
  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, body);
  if (curl_easy_perform(easy) != CURLE_OK) return false;
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return status == 200;
}

}  // namespace tarn::bench
