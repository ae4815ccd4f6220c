// What `kivara search` asks for, from its options: the channel selection,
// the event kinds and the motion areas, turned into the library's records.
#ifndef TARN_TOOLS_SEARCH_REQUEST_H_
#define TARN_TOOLS_SEARCH_REQUEST_H_

#include <string>
#include <vector>

#include "kivara/kivara.h"

namespace tarn::tool {

struct SearchRequest {
  std::string from = "2006/01/01 00:00:00";
  std::string to = "2034/12/31 23:59:59";
  std::string channels = "all";    // "all", or numbers and ranges: "1,3,5-8"
  std::vector<std::string> kinds;  // empty: every kind of the family
  bool vmd = false;
  std::vector<std::string> areas;  // "x1,y1,x2,y2[,sensitivity]" each
  std::string grid = "640x480";
  long mask = 0;
};

// The selection text of the records: one character per channel from 1, "1"
// for the selected ones. Empty, with *problem set, when the text is wrong.
std::string ChannelSelection(const std::string& channels, std::string* problem);

// The kind names the tool takes, in the record's member order.
const std::vector<std::string>& SearchKindNames();

// The event-search record (texts point into request and selection). An
// empty result is success; else what is wrong with the kinds.
std::string FillEventSearch(const SearchRequest& request, long device_type, const std::string& selection,
                            KivaraSearchCtlInfo* info);

// The motion-search record; at most four areas, sensitivity 2 when not
// given. An empty result is success.
std::string FillVmdSearch(const SearchRequest& request, const std::string& selection, KivaraVMDSearchCtlInfo* info);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_SEARCH_REQUEST_H_
