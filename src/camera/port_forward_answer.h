// The port-forwarding page of a Cobalt recorder: whether forwarding is on
// ("PORTFWSWITCH=") and the forwarded port of each channel's camera
// ("PORTFW001=" for channel 1), each value ended by CR LF. The answer ends
// at its first NUL byte.
#ifndef TARN_CAMERA_PORT_FORWARD_ANSWER_H_
#define TARN_CAMERA_PORT_FORWARD_ANSWER_H_

#include <cstdint>
#include <string_view>

namespace tarn {

struct PortForwardAnswer {
  // 0; 620 forwarding switched off; 709 a key or its CR LF missing, or a
  // port no connection can use (above 65535). Stage 2, leading 2.
  uint32_t detail = 0;
  // The channel's forwarded port; 0 or less: the camera is not forwarded.
  int64_t port = 0;
};

// The switch is the decimal number of the (at most) two characters after
// its key; the port the decimal number of (at most) the first ten characters
// of its value. Both are read as far as they are digits, after an optional
// sign for the port. channel outside 0..999 gives 709.
PortForwardAnswer ParsePortForwardAnswer(std::string_view body, long channel);

}  // namespace tarn

#endif  // TARN_CAMERA_PORT_FORWARD_ANSWER_H_
