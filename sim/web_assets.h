// The web view's page: the files of sim/web/, embedded in the program when
// it is built (cmake/embed_files.cmake writes their table).
#ifndef TARN_SIM_WEB_ASSETS_H_
#define TARN_SIM_WEB_ASSETS_H_

#include <string_view>

namespace tarn::sim {

struct WebAsset {
  std::string_view name;  // "index.html"
  std::string_view body;
};

// The file of that name; null when there is none.
const WebAsset* FindWebAsset(std::string_view name);

}  // namespace tarn::sim

#endif  // TARN_SIM_WEB_ASSETS_H_
