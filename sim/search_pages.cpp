// The search protocol of a simulated recorder: search.cgi starts an event or
// motion search, reports its state and clears it; list.cgi pages through
// what it found. Each session has its own search.
#include <algorithm>
#include <string>

#include "sim/pages.h"

namespace tarn::sim {
namespace {

// Sessions whose searches are kept at most; the oldest goes first.
constexpr std::size_t kMaxJobs = 64;

PageAnswer Body(const std::string& lines) {
  return HtmlAnswer("<HTML>\r\n<BODY>\r\n" + lines + "</BODY>\r\n</HTML>\r\n");
}
PageAnswer StateAnswer(bool running) { return Body(running ? "STATUS:1\r\n" : "STATUS:0\r\n"); }

// A position on the application's grid of `size` as a cell of the 16 x 16
// grid.
int Cell(int value, int size) { return size <= 0 ? 0 : std::clamp(value * 16 / size, 0, 15); }

bool Overlaps(const MotionArea& a, const MotionArea& b) {
  return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

// The areas of a motion search that are on, as cells of the 16 x 16 grid,
// with their numbers; nothing when a value is missing or not a number.
std::optional<std::vector<std::pair<int, MotionArea>>> RequestedAreas(const PageContext& ctx) {
  std::vector<std::pair<int, MotionArea>> areas;
  constexpr int kMax = 1 << 20;
  if (ctx.id.family == Family::kBrisk) {
    const char names[] = {'A', 'B', 'C', 'D'};
    for (int n = 0; n < 4; ++n) {
      const std::string x(1, names[n]);
      auto on = ctx.IntParam("SENSITIVE_" + x, 3);
      auto x1 = ctx.IntParam(x + "_X1", 15), y1 = ctx.IntParam(x + "_Y1", 15);
      auto x2 = ctx.IntParam(x + "_X2", 15), y2 = ctx.IntParam(x + "_Y2", 15);
      if (!on || !x1 || !y1 || !x2 || !y2) return std::nullopt;
      if (*on > 0) areas.push_back({n + 1, MotionArea{*x1, *y1, *x2, *y2}});
    }
    return areas;
  }
  const auto h = ctx.IntParam("HSIZE", kMax), v = ctx.IntParam("VSIZE", kMax);
  if (!h || !v) return std::nullopt;
  for (int n = 1; n <= 4; ++n) {
    const std::string k = std::to_string(n);
    auto on = ctx.IntParam("AREA" + k, 1);
    auto sh = ctx.IntParam("SH" + k, kMax), sv = ctx.IntParam("SV" + k, kMax);
    auto eh = ctx.IntParam("EH" + k, kMax), ev = ctx.IntParam("EV" + k, kMax);
    if (!on || !sh || !sv || !eh || !ev) return std::nullopt;
    if (*on == 1) areas.push_back({n, MotionArea{Cell(*sh, *h), Cell(*sv, *v), Cell(*eh, *h), Cell(*ev, *v)}});
  }
  return areas;
}

PageAnswer StartSearch(PageContext& ctx, const std::string& kind) {
  const std::optional<int64_t> from = ParseWireTime(ctx.Param("STARTTIME"));
  const std::optional<int64_t> to = ParseWireTime(ctx.Param("ENDTIME"));
  const std::string cam = ctx.Param("CAM");
  if (!from || !to || cam.empty()) return BadRequestAnswer();
  RecordedEventsState& rec = ctx.state.recorded;
  SearchJob job;
  if (kind == "EVENT") {
    std::vector<std::string> kinds;
    for (const std::string& key : EventKinds(ctx.id.family)) {
      if (ctx.Param(key) == "ON") kinds.push_back(key);
    }
    job.found = FindEvents(rec.events, cam, *from, *to, kinds);
    job.matched_area.assign(job.found.size(), 0);
  } else {
    // One channel, and the events with motion in one of the areas that are
    // on.
    if (std::count(cam.begin(), cam.end(), '1') != 1) return BadRequestAnswer();
    const auto areas = RequestedAreas(ctx);
    if (!areas) return BadRequestAnswer();
    std::vector<RecordedEvent> motion;
    for (const RecordedEvent& e : rec.events) {
      if (e.motion) motion.push_back(e);
    }
    std::vector<std::string> all_kinds = EventKinds(ctx.id.family);
    for (const RecordedEvent& e : FindEvents(motion, cam, *from, *to, all_kinds)) {
      for (const auto& [number, area] : *areas) {
        if (Overlaps(*e.motion, area)) {
          job.found.push_back(e);
          job.matched_area.push_back(number);
          break;
        }
      }
    }
  }
  job.status_polls_left = rec.search_polls;
  job.not_ready_left = rec.not_ready_pages;
  if (rec.jobs.size() >= kMaxJobs && rec.jobs.count(ctx.uid) == 0) rec.jobs.erase(rec.jobs.begin());
  rec.jobs[ctx.uid] = std::move(job);
  return Body("OK\r\n");
}

}  // namespace

PageAnswer SearchPage(PageContext& ctx) {
  RecordedEventsState& rec = ctx.state.recorded;
  const std::string kind = ctx.Param("KIND");
  if (kind == "EVENT" || kind == "VMD") return StartSearch(ctx, kind);
  if (kind == "CLEAR") {
    rec.jobs.erase(ctx.uid);
    return Body("OK\r\n");
  }
  if (ctx.Param("HTML") != "sdk_searchstat.html") return BadRequestAnswer();
  // The search state: running for a few requests, then done. A session
  // without a search has nothing running.
  auto job = rec.jobs.find(ctx.uid);
  if (job == rec.jobs.end()) return StateAnswer(false);
  const bool running = job->second.status_polls_left > 0;
  if (running) --job->second.status_polls_left;
  return StateAnswer(running);
}

PageAnswer ListPage(PageContext& ctx) {
  RecordedEventsState& rec = ctx.state.recorded;
  auto it = rec.jobs.find(ctx.uid);
  SearchJob* job = it == rec.jobs.end() ? nullptr : &it->second;
  const std::string html = ctx.Param("HTML");
  if (html == "sdk_searchstat.html") {
    const std::string page = ctx.Param("PAGE");
    if (job != nullptr && page == "TOP") job->page = 0;
    // PREV goes to the next older page, and stays on the last one.
    const int pages = job == nullptr ? 0 : (static_cast<int>(job->found.size()) + kItemsPerPage - 1) / kItemsPerPage;
    if (job != nullptr && page == "PREV" && job->page + 1 < pages) ++job->page;
    return StateAnswer(false);
  }
  if (html != "sdk_searchrslt.html") return BadRequestAnswer();
  if (job == nullptr) return Body("MAX_ITEM_NO:0\r\n");
  if (job->not_ready_left > 0) {
    --job->not_ready_left;
    return Body("MAX_ITEM_NO:*\r\n");
  }
  std::string lines = "MAX_ITEM_NO:" + std::to_string(job->found.size()) + "\r\n";
  const std::size_t begin = static_cast<std::size_t>(job->page) * kItemsPerPage;
  for (std::size_t i = begin; i < job->found.size() && i < begin + kItemsPerPage; ++i) {
    lines += ItemLine(job->found[i], static_cast<int>(i - begin), job->matched_area[i]) + "\r\n";
  }
  return Body(lines);
}

}  // namespace tarn::sim
