#include <string>

#include "identity/credential_encoding.h"
#include "sim/pages.h"

namespace tarn::sim {
namespace {

// Every marker that a client looks for stands on a line ended by CR LF:
// status readers examine whole lines only.
std::string ErrorCodeLine(const std::string& code) { return "<SCRIPT>var QT84_ERR=\"" + code + "\";</SCRIPT>\r\n"; }

std::string RefreshTo(const std::string& target) {
  return "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0; URL=" + target + "\">\r\n";
}

PageAnswer ErrorCodePage(const std::string& code) {
  return HtmlAnswer("<HTML>\r\n<HEAD>\r\n" + ErrorCodeLine(code) +
                    "</HEAD>\r\n<BODY>Login refused</BODY>\r\n</HTML>\r\n");
}

// The page that carries a new session's UID, as "?UID=<uid>&".
std::string SessionPageBody(const std::string& head_extra, const std::string& uid) {
  return "<HTML>\r\n<HEAD>\r\n" + head_extra + RefreshTo("/cgi-bin/top.cgi?UID=" + uid + "&TEMP=0") +
         "</HEAD>\r\n<BODY></BODY>\r\n</HTML>\r\n";
}

bool ForcedErrorAt(const DeviceState& state, LoginStep step) {
  return !state.login.forced_error.empty() && state.login.forced_error_step == step;
}

}  // namespace

// A forced error code of the first answer is added to the answer that the
// device would give anyway (key or UID), so that a client that reads past an
// unlisted code can still go on with the login.
PageAnswer LoginStartPage(PageContext& ctx) {
  const std::string error =
      ForcedErrorAt(ctx.state, LoginStep::kStart) ? ErrorCodeLine(ctx.state.login.forced_error) : std::string();
  if (ctx.state.login.mode == LoginMode::kDirectUid) {
    LogLogin(ctx.state.logs, true);
    return HtmlAnswer(SessionPageBody(error, ctx.sessions.Open()));
  }
  const std::string key = ctx.sessions.IssueKey();
  return HtmlAnswer("<HTML>\r\n<HEAD>\r\n<TITLE>Login</TITLE>\r\n" + error + "<SCRIPT>\r\nvar strKey = \"" + key +
                    "\";\r\n</SCRIPT>\r\n"
                    "</HEAD>\r\n<BODY>\r\n"
                    "<FORM NAME=login ACTION=/cgi-bin/ulogin.cgi METHOD=GET></FORM>\r\n"
                    "</BODY>\r\n</HTML>\r\n");
}

// A key is good for one attempt. A key that this device did not issue (or
// that was used or has aged) gets "Login Error"; wrong credentials with a
// good key get the code "02".
PageAnswer UserLoginPage(PageContext& ctx) {
  const std::string key = ctx.Param("KEY");
  const bool key_known = !key.empty() && ctx.sessions.TakeKey(key);
  if (ForcedErrorAt(ctx.state, LoginStep::kUlogin)) return ErrorCodePage(ctx.state.login.forced_error);
  if (!key_known) {
    return HtmlAnswer("<HTML>\r\n<BODY>\r\nLogin Error\r\n</BODY>\r\n</HTML>\r\n");
  }
  const bool user_ok = ctx.Param("USER") == EncodeCredential(ctx.id.user, key);
  const bool pass_ok = ctx.Param("PASS") == EncodeCredential(ctx.id.password, key);
  LogLogin(ctx.state.logs, user_ok && pass_ok);
  if (!user_ok || !pass_ok) return ErrorCodePage("02");
  return HtmlAnswer(SessionPageBody({}, ctx.sessions.Open()));
}

PageAnswer SetTimeoutPage(PageContext& ctx) {
  constexpr int kLongestTimeout = 24 * 60 * 60;
  const std::optional<int> seconds = ctx.IntParam("TIMEOUT", kLongestTimeout);
  if (!seconds || *seconds == 0) return BadRequestAnswer();
  ctx.sessions.SetTimeout(ctx.uid, *seconds);
  return HtmlAnswer("<HTML>\r\n<BODY>\r\nTIMEOUT=" + std::to_string(*seconds) + "\r\n</BODY>\r\n</HTML>\r\n");
}

PageAnswer LogoutPage(PageContext& ctx) {
  ctx.sessions.Close(ctx.uid);
  LogLogout(ctx.state.logs);
  return HtmlAnswer("<HTML>\r\n<BODY>\r\nLogged out\r\n</BODY>\r\n</HTML>\r\n");
}

PageAnswer LoginRequiredPage() {
  return HtmlAnswer("<HTML>\r\n<HEAD>\r\n" + RefreshTo("/cgi-bin/start.cgi?UID=-1") +
                    "</HEAD>\r\n<BODY>\r\n<A HREF=\"/cgi-bin/start.cgi?UID=-1\">Login</A>\r\n"
                    "</BODY>\r\n</HTML>\r\n");
}

PageAnswer ForcedLogoutPage() { return HtmlAnswer("<HTML>\r\n<BODY>\r\nFORCED LOGOUT\r\n</BODY>\r\n</HTML>\r\n"); }

}  // namespace tarn::sim
