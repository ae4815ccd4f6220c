#include <cstddef>
#include <cstdint>
#include <string_view>

#include "camera/port_forward_answer.h"
#include "fuzz_check.h"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the channel, the rest is the page.
  const long channel = data[0] % 70;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const PortForwardAnswer a = ParsePortForwardAnswer(text, channel);
  FUZZ_CHECK(a.detail == 0 || a.detail == 620 || a.detail == 709);
  if (a.detail != 0) FUZZ_CHECK(a.port == 0);
  // Ten characters hold at most a sign and nine digits.
  FUZZ_CHECK(a.port <= 65535 && a.port > -1000000000);
  return 0;
}
