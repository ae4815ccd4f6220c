// Identification of the device from its information page, the camera models
// behind a Cobalt recorder's channels, and the device and connected-camera
// information queries.
#ifndef TARN_IDENTITY_DEVICE_INFO_H_
#define TARN_IDENTITY_DEVICE_INFO_H_

#include <memory>
#include <string>
#include <string_view>

#include "core/device_request.h"
#include "core/session_core.h"
#include "kivara/kivara.h"
#include "transport/http_channel.h"

namespace tarn {

class DeviceInfoService {
 public:
  explicit DeviceInfoService(SessionCore& core) : core_(core) {}

  // The information page of the configured family, with the current time.
  std::string InfoPageUrl() const;

  // Reads the information page through channel (configured and opened by
  // the caller) and fills the identification fields but the channel count
  // and channel models, in a copy published at once. On failure the fields
  // stay as they were, the error is recorded with fn and -1 returned; the
  // caller destroys the channel. During login an empty page is no failure.
  // slot: where a stop from another thread can cancel the request.
  long Identify(std::unique_ptr<HttpChannel>& channel, Fn fn, bool during_login, CancelSlot* slot = nullptr);
  // Sets the channel count from the model class (and family).
  void DeriveChannelCount();
  // Cobalt recorders: the camera model of every channel from the hdrinfo
  // page. Never fails; leaves the last error at 0. With a slot, a stop can
  // cancel the request.
  void LoadChannelModels(CancelSlot* slot = nullptr);

  // Identification read again from the device; errors of the request setup
  // carry fn, those of the identification GetDeviceInfo's id. out may be
  // null (the session's own fields are the result).
  long FetchDeviceInfo(KivaraDeviceInfo* out, Fn fn);
  // slot: where the status listener thread lets its stop cancel the query.
  // With a slot the query runs on that background thread: its failures go
  // to the error listener only and the last error is left alone.
  long GetConnectedCamInfo(const char* mask, KivaraConnectedCamInfo* records, CancelSlot* slot = nullptr);

  // The connected-camera query in its steps, for a caller that fetches the
  // pages itself (the status poll, on an event loop): the checks and the
  // pages to read, then the records filled from what was read.
  struct CamQuery {
    int32_t refusal = 0;  // the error when the query cannot run (601, 310, 320)
    enum class Form { kNone, kDevice, kRecorder } form = Form::kNone;
    std::string info_url;     // kDevice: the page whose answer says "connected"
    std::string hdrinfo_url;  // kRecorder: the channel entries ...
    std::string netinfo_url;  // ... and the network page
    IdentityFields fields;
  };
  CamQuery PlanConnectedCamInfo(const char* mask, const KivaraConnectedCamInfo* records) const;
  // Fills the records of the device form: connected when the device answered.
  static void FillDeviceForm(const CamQuery& query, const char* mask, bool answered, KivaraConnectedCamInfo* records);
  // Fills the records of the recorder form from its two pages; 0 or the
  // error of the first channel whose entries could not be read.
  static int32_t FillRecorderForm(const CamQuery& query, const char* mask, std::string_view hdrinfo,
                                  std::string_view netinfo, KivaraConnectedCamInfo* records);

 private:
  SessionCore& core_;
};

}  // namespace tarn

#endif  // TARN_IDENTITY_DEVICE_INFO_H_
