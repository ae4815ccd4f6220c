// Whole texts onto one stream from several threads: the tool's own output
// and the notifications that arrive on the library's threads never cut into
// each other's lines.
#ifndef TARN_TOOLS_LINE_WRITER_H_
#define TARN_TOOLS_LINE_WRITER_H_

#include <mutex>
#include <ostream>
#include <string>

namespace tarn::tool {

class LineWriter {
 public:
  explicit LineWriter(std::ostream& out) : out_(out) {}
  void Write(const std::string& text) {
    std::lock_guard<std::mutex> lock(mu_);
    out_ << text << std::flush;
  }

 private:
  std::mutex mu_;
  std::ostream& out_;
};

}  // namespace tarn::tool

#endif  // TARN_TOOLS_LINE_WRITER_H_
