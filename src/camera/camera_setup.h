// Positioning and settings of cameras: absolute position, centering on a
// clicked point, auxiliary outputs, the camera settings and the device's
// clock and time zone. Every operation runs on the caller's thread with a
// channel of its own; Stop cancels those in progress.
#ifndef TARN_CAMERA_CAMERA_SETUP_H_
#define TARN_CAMERA_CAMERA_SETUP_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "camera/camera_exchange.h"
#include "core/session_core.h"
#include "kivara/kivara.h"

namespace tarn {

class CameraSetup {
 public:
  // report_status receives (channel, operation status) changes.
  using StatusReporter = std::function<void(int32_t channel, int32_t status)>;
  CameraSetup(SessionCore& core, StatusReporter report_status)
      : core_(core), report_status_(std::move(report_status)) {}

  long SetCamPosition(const KivaraCamPosInfo& pos);
  long GetCamPosition(KivaraCamPosInfo* pos);

  // Both block the caller for the whole of a timed sequence.
  long CamCentering(const KivaraCamCenterInfo& info);
  long CamCentering2(const KivaraCamCenterInfo& info);

  long CamAuxControl(const KivaraCamAuxInfo& info);
  long GetCamAuxStatus(long channel, long aux_no, long* status);

  long GetCamAspectRatio(long channel, long* ratio);
  long SetMultiAutoStMode(long channel, long multicast_auto, long codec, long stream);
  long SetCameraTime(const char* date_time, long summer_time);
  long SetPersonalID(const char* name);
  long CameraLEDControl(long mode);

  long GetDevTimeZone(KivaraTimezoneInfo* info);

  // The stop routine's step: requests and waits in progress end at once.
  void Stop() { running_.StopAll(); }
  // Before a logout: waits, up to timeout_ms, for the timed centering
  // sequences in progress on other threads to end, their stop requests
  // included, so that a camera is not left moving.
  void FinishTimedMoves(int timeout_ms);

 private:
  // 903 (leading 1, stage 1) when no channel can be created.
  static int32_t NoChannel(Fn fn) { return ErrorCodeOf(Lead::k1, Stage::k1, fn, 903); }
  // The checks both centering operations share; stores the accepted record.
  long CheckCentering(const KivaraCamCenterInfo& info, bool wide);
  // The Brisk and Flint sequences of start, wait and stop requests.
  long RunTimedMoves(CameraExchange& exchange, int32_t device_type, long channel, int32_t h, int32_t v);
  bool ChannelInRange(long channel) const { return channel >= 1 && channel <= core_.Identity().channel_count; }

  SessionCore& core_;
  StatusReporter report_status_;
  ExchangeRegistry running_;

  // The timed sequences in progress (RunTimedMoves).
  std::mutex timed_mu_;
  std::condition_variable timed_cv_;
  int timed_running_ = 0;

  // The last accepted requests, from which the requests are built.
  std::mutex requests_mu_;
  KivaraCamPosInfo last_position_{0, 0, 0, 0, 0};
  KivaraCamCenterInfo last_centering_{1, 0, 0, 640, 480};
};

}  // namespace tarn

#endif  // TARN_CAMERA_CAMERA_SETUP_H_
