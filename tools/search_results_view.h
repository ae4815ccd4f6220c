// What `kivara search` shows of the records a search found: a table, or a
// JSON array, with columns named after what the item lines carry.
#ifndef TARN_TOOLS_SEARCH_RESULTS_VIEW_H_
#define TARN_TOOLS_SEARCH_RESULTS_VIEW_H_

#include "kivara/kivara.h"

namespace tarn::tool {

// Prints every record of result, and a summary line, through PrintResult.
void PrintSearchResults(CKivaraSearchResultEx& result, bool vmd, bool cancelled, double seconds);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_SEARCH_RESULTS_VIEW_H_
