// The argument checks of the event search and of the motion-detection
// search, as pure functions of the caller's record and the session's
// identification. They return the detail of the first failing check.
#ifndef TARN_SEARCH_SEARCH_CONDITIONS_H_
#define TARN_SEARCH_SEARCH_CONDITIONS_H_

#include <cstdint>

#include "kivara/kivara.h"

namespace tarn {

// What the checks need of the session.
struct SearchTarget {
  int32_t device_type = 0;
  int32_t model_id = 0;
  int32_t channel_count = 0;
};

struct ConditionCheck {
  uint32_t detail = 0;  // 0 when every check passed
  // A Cobalt search selected both event kinds and the SD backup: 617 is
  // reported before the checks go on, and the backup selection is ignored.
  bool sd_backup_ignored = false;
};

// The checks of SearchOperation and SearchOperationEx, in their order:
// 604, 311, 312/313, 653/618/619, 314 to 319, 320/330, 614, (617), 340.
ConditionCheck CheckEventSearch(const KivaraSearchCtlInfo& info, int async, const IAppDeviceCB* callback,
                                bool has_container, const SearchTarget& target);

// The checks of VMDSearchOperationEx, in their order: 604, 311/646,
// 312/313, 653/618/619, 314, 315 to 318, 320/330, 340.
uint32_t CheckVmdSearch(const KivaraVMDSearchCtlInfo& info, int async, const IAppDeviceCB* callback, bool has_container,
                        const SearchTarget& target);

// Whether a Cobalt event search selected any kind from lManual to lCamAlm
// (the event template) rather than the SD backup alone.
bool SelectsCobaltEventKinds(const KivaraSearchCtlInfo& info);

// The 32 long members of the record from lManual on, in member order.
void SearchFlags(const KivaraSearchCtlInfo& info, long (&flags)[32]);

// The four areas of a motion-detection record: sensitivity and edges.
struct VmdArea {
  long sensitivity;
  long start_h;
  long start_v;
  long end_h;
  long end_v;
};
void VmdAreas(const KivaraVMDSearchCtlInfo& info, VmdArea (&areas)[4]);

// Whether a Cobalt model has a motion-detection start template.
bool CobaltHasVmdTemplate(int32_t model_id);

}  // namespace tarn

#endif  // TARN_SEARCH_SEARCH_CONDITIONS_H_
