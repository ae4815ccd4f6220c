/*
 * Decides which function answers a request, by a constant table matched on path and device family
 * together. The row found by FindRoute tells its caller both the UID check to make and the
 * function to call after it. A path that is listed only for other families gives null, just as an
 * unknown path does.
 */
#include "sim/page_routes.h"

namespace tarn::sim {
namespace {

// Each mask is a set of families with one bit per family, so one row can serve several of them and
// masks can be joined with |, as the directctrl.cgi row does for Cobalt and Flint.
constexpr unsigned kRecorders = FamilyBit(Family::kBrisk) | FamilyBit(Family::kCobalt) | FamilyBit(Family::kFlint);
constexpr unsigned kCameraLike = FamilyBit(Family::kCamera) | FamilyBit(Family::kEncoder);
constexpr unsigned kCobalt = FamilyBit(Family::kCobalt);
constexpr unsigned kCameraOnly = FamilyBit(Family::kCamera);

// The two login pages need kNone because a client has no UID before them, while settimeout.cgi and
// logout.cgi need a check because their functions act on ctx.uid. The .cgi ending matters:
// /cgi-bin/getinfo is for cameras and encoders, /cgi-bin/getinfo.cgi for recorders.
constexpr PageRoute kRoutes[] = {
    {"/cgi-bin/getinfo.cgi", kRecorders, UidCheck::kNone, RecorderInfoPage},
    {"/cgi-bin/getinfo", kCameraLike, UidCheck::kNone, CameraInfoPage},
    {"/cgi-bin/start.cgi", kRecorders, UidCheck::kNone, LoginStartPage},
    {"/cgi-bin/ulogin.cgi", kRecorders, UidCheck::kNone, UserLoginPage},
    {"/cgi-bin/settimeout.cgi", kRecorders, UidCheck::kSession, SetTimeoutPage},
    {"/cgi-bin/logout.cgi", kRecorders, UidCheck::kEndsSession, LogoutPage},
    {"/cgi-bin/status.cgi", kRecorders, UidCheck::kSession, StatusPage},
    {"/cgi-bin/hdrinfo.cgi", kCobalt, UidCheck::kNone, HeaderInfoPage},
    {"/cgi-bin/netinfo.cgi", kCobalt, UidCheck::kSession, NetworkInfoPage},
    {"/cgi-bin/alarm.cgi", kRecorders, UidCheck::kSession, AlarmPage},
    {"/cgi-bin/alarm_reset", kCameraLike, UidCheck::kNone, AlarmResetPage},
    {"/cgi-bin/rec.cgi", kRecorders, UidCheck::kSession, RecordPage},
    {"/cgi-bin/loglist.cgi", kRecorders, UidCheck::kSession, LogListPage},
    {"/cgi-bin/as_getinfo.cgi", kRecorders, UidCheck::kNone, ExtendedInfoPage},
    {"/cgi-bin/setdata", kCameraLike, UidCheck::kNone, SettingsPage},
    {"/cgi-bin/absctrl", kCameraOnly, UidCheck::kNone, AbsoluteControlPage},
    {"/cgi-bin/absget", kCameraOnly, UidCheck::kNone, AbsoluteGetPage},
    {"/cgi-bin/pioctrl", kCameraLike, UidCheck::kNone, AuxControlPage},
    {"/cgi-bin/camctrl", kCameraLike, UidCheck::kNone, CameraControlPage},
    {"/cgi-bin/camctl.cgi", kRecorders, UidCheck::kSession, RecorderCameraPage},
    {"/cgi-bin/directctrl", kCameraLike, UidCheck::kNone, DirectControlPage},
    {"/cgi-bin/directctrl.cgi", kCobalt | FamilyBit(Family::kFlint), UidCheck::kSession, RecorderDirectControlPage},
    {"/cgi-bin/camposiset", kCameraLike, UidCheck::kNone, PresetPositionPage},
    {"/cgi-bin/back_focus", kCameraOnly, UidCheck::kNone, BackFocusPage},
    {"/cgi-bin/image_adjust", kCameraOnly, UidCheck::kNone, ImageAdjustPage},
    {"/cgi-bin/psdctl.cgi", FamilyBit(Family::kBrisk), UidCheck::kSession, PresetCommandPage},
    {"/cgi-bin/nwportforward.cgi", kCobalt, UidCheck::kSession, PortForwardingPage},
    {"/cgi-bin/set_mpeg", kCameraLike, UidCheck::kNone, MulticastPage},
    {"/cgi-bin/set_h264", kCameraLike, UidCheck::kNone, MulticastPage},
    {"/cgi-bin/set_mpeg_2", kCameraOnly, UidCheck::kNone, MulticastPage},
    {"/cgi-bin/set_h264_2", kCameraOnly, UidCheck::kNone, MulticastPage},
    {"/cgi-bin/set_basic", kCameraLike, UidCheck::kNone, CameraClockPage},
    {"/cgi-bin/select_user", kCameraOnly, UidCheck::kNone, SelectUserPage},
    {"/cgi-bin/ledctrl", kCameraOnly, UidCheck::kNone, LedPage},
    {"/cgi-bin/search.cgi", kRecorders, UidCheck::kSession, SearchPage},
    {"/cgi-bin/list.cgi", kRecorders, UidCheck::kSession, ListPage},
};

}  // namespace

const PageRoute* FindRoute(std::string_view path, Family family) {
  for (const PageRoute& route : kRoutes) {
    // The whole path must match, case included, so it has to come without its query string. For a
    // Brisk, "/cgi-bin/netinfo.cgi" matches by path but not by family bit, so the search goes on
    // and ends with null. The returned pointer stays valid because the table is static.
    if (route.path == path && (route.families & FamilyBit(family)) != 0) return &route;
  }
  return nullptr;
}

}  // namespace tarn::sim
