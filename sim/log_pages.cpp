#include "sim/pages.h"

namespace tarn::sim {

// KIND=ACCESS|NW|ERR|EVENT; the HTML value names the page layout and is not
// checked.
PageAnswer LogListPage(PageContext& ctx) {
  const std::optional<LogKind> kind = LogKindOfQuery(ctx.Param("KIND"));
  if (!kind) return BadRequestAnswer();
  return HtmlAnswer(ctx.state.logs.Render(*kind, ctx.id.family));
}

}  // namespace tarn::sim
