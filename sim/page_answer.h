// The answer of a simulated device to one request, independent of the HTTP
// server that sends it.
#ifndef TARN_SIM_PAGE_ANSWER_H_
#define TARN_SIM_PAGE_ANSWER_H_

#include <string>
#include <utility>
#include <vector>

namespace tarn::sim {

struct PageAnswer {
  int status = 200;
  std::string content_type = "text/html";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

inline PageAnswer HtmlAnswer(std::string body) { return {200, "text/html", std::move(body), {}}; }
inline PageAnswer TextAnswer(std::string body) { return {200, "text/plain", std::move(body), {}}; }
inline PageAnswer StatusAnswer(int status, std::string text) {
  return {status, "text/plain", std::move(text) + "\r\n", {}};
}
// What a device answers a command it has carried out.
inline PageAnswer DoneAnswer() { return HtmlAnswer("<HTML>\r\n<BODY>\r\nOK\r\n</BODY>\r\n</HTML>\r\n"); }
inline PageAnswer NotFoundAnswer() { return StatusAnswer(404, "Not Found"); }
inline PageAnswer BadRequestAnswer() { return StatusAnswer(400, "Bad Request"); }

}  // namespace tarn::sim

#endif  // TARN_SIM_PAGE_ANSWER_H_
