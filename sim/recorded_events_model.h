// Readable lines on the recorded events of a recorder and its searches.
#ifndef TARN_SIM_RECORDED_EVENTS_MODEL_H_
#define TARN_SIM_RECORDED_EVENTS_MODEL_H_

#include <string>

#include "sim/recorded_events.h"

namespace tarn::sim {

std::string DescribeRecordedEvents(const RecordedEventsState& state);
// One line per event, oldest added first.
std::string ListRecordedEvents(const RecordedEventsState& state);

}  // namespace tarn::sim

#endif  // TARN_SIM_RECORDED_EVENTS_MODEL_H_
