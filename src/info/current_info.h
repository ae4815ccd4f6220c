// GetDeviceCurrentInfo and GetInfoString: the device's information and
// status pages read into the current-information store, and single keys
// looked up in it without a request.
#ifndef TARN_INFO_CURRENT_INFO_H_
#define TARN_INFO_CURRENT_INFO_H_

#include <cstdint>
#include <string>

#include "core/device_request.h"
#include "core/session_core.h"
#include "identity/device_info.h"
#include "info/info_pages.h"
#include "info/info_store.h"

namespace tarn {

class CurrentInfo {
 public:
  CurrentInfo(SessionCore& core, DeviceInfoService& identity) : core_(core), identity_(identity) {}

  // Empties the store and reads the pages of the device's family into it.
  long Refresh();
  // The value of key, zero-terminated, into buffer of size bytes.
  long GetInfoString(const char* key, char* buffer, long size);

  // The stop routine's step: the store is emptied and a refresh in progress
  // has its request cancelled and stores nothing more. Called after the
  // session has left the logged-in state, so that no refresh can begin
  // after it.
  void Stop();

 private:
  using PageReader = int (*)(std::string_view page, InfoPairs* pairs);

  // What one refresh fills before it publishes it.
  struct Refreshing {
    uint64_t generation = 0;
    InfoStore::Pending pending;
  };

  long RefreshRecorder(Refreshing& r);
  long RefreshCameraLike(Refreshing& r);
  // The identification of the device, through a channel of this call; its
  // own failure is recorded and does not end the refresh.
  long StoreIdentity(Refreshing& r);
  // One page fetched, read and stored. settings: the device's refusal of the
  // page (705, 707) ends the step without an error.
  long StorePage(Refreshing& r, const std::string& path, PageReader reader, bool settings = false);
  long Store(Refreshing& r, const InfoPairs& pairs);
  // Writes every pair to the debug trace, secrets hidden.
  void TraceAllKeys() const;

  SessionCore& core_;
  DeviceInfoService& identity_;
  InfoStore store_;
  CancelSlot requests_;
};

}  // namespace tarn

#endif  // TARN_INFO_CURRENT_INFO_H_
