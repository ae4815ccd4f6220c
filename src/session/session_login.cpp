// Login, logout and adopting a UID: the session operations that bring a
// session into and out of the logged-in state.
#include <cstring>

#include "core/device_request.h"
#include "identity/credential_encoding.h"
#include "identity/login_answer.h"
#include "identity/model_table.h"
#include "identity/status_text.h"
#include "session/device_session.h"

namespace tarn {
namespace {

constexpr const char* kStartUrl = "/cgi-bin/start.cgi?UID=-1&TEMP=%ld";
constexpr const char* kLoginUrl = "/cgi-bin/ulogin.cgi?USER=%s&PASS=%s&KEY=%s&TEMP=%ld";
constexpr const char* kSetTimeoutUrl = "/cgi-bin/settimeout.cgi?UID=%s&TIMEOUT=%d&TEMP=%ld";
constexpr const char* kStatusUrl = "/cgi-bin/status.cgi?UID=%s&HTML=sdk_status.html&TEMP=%ld";
constexpr const char* kLogoutUrl = "/cgi-bin/logout.cgi?UID=%s&TEMP=%ld";
constexpr int kSessionTimeoutSeconds = 90;

// Runs path on channel; a failed request or an empty answer is an error
// number with fn (leading 2, stage 2).
int32_t Exchange(HttpChannel& channel, const std::string& path, Fn fn, std::string* body) {
  if (uint32_t detail = RunPath(channel, path); detail != 0) return ErrorCodeOf(Lead::k2, Stage::k2, fn, detail);
  if (channel.BodyLength() < 1) return ErrorCodeOf(Lead::k2, Stage::k2, fn, 639);
  *body = channel.BodyText();
  return 0;
}

// Letters, digits, '-', '.' and ':', at most 16 characters; empty allowed.
bool UidArgumentAccepted(const char* uid) {
  return uid != nullptr && std::strlen(uid) <= kMaxUidLength && IsSafeSessionText(uid);
}

}  // namespace

void DeviceSession::ResetReportedStatus() {
  core_.alarm_indication.store(-1);
  for (auto& v : core_.rec_status) v.store(0);
  for (auto& v : core_.connection_status) v.store(0);
}

long DeviceSession::BeginSession(Fn fn, std::unique_ptr<HttpChannel>* channel) {
  const int32_t state = core_.State();
  if (state == kNoParameters || state == kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  core_.SetSystemControlAddress("");
  *channel = NewChannel();
  if (!*channel) return core_.Fail(Lead::k1, Stage::k9, fn, 902);
  if (uint32_t detail = OpenChannel(**channel, core_.Params()); detail != 0) {
    channel->reset();
    return core_.Fail(Lead::k2, Stage::k2, fn, detail);
  }
  // An empty information page fails only outside the login.
  return info_.Identify(*channel, fn, fn == Fn::kLogin);
}

long DeviceSession::Login() {
  constexpr Fn fn = Fn::kLogin;
  const ConnectionParams params = core_.Params();
  std::unique_ptr<HttpChannel> channel;
  if (BeginSession(fn, &channel) != 0) return -1;

  auto fail = [&](int32_t code) {
    channel.reset();
    return core_.Fail(code);
  };
  if (!IsRecorder(params.device_type)) {
    core_.SetUid("0");
  } else {
    std::string answer;
    if (int32_t code = Exchange(*channel, Format(kStartUrl, TempValue()), fn, &answer); code != 0) return fail(code);
    LoginAnswer first = ExamineFirstLoginAnswer(answer);
    if (first.outcome == LoginOutcome::kKey) {
      const std::string user = EncodeCredential(params.user_name, first.value);
      const std::string pass = EncodeCredential(params.password, first.value);
      const std::string url = Format(kLoginUrl, user.c_str(), pass.c_str(), first.value.c_str(), TempValue());
      if (int32_t code = Exchange(*channel, url, fn, &answer); code != 0) return fail(code);
      first = ExamineSecondLoginAnswer(answer);
    }
    if (first.outcome != LoginOutcome::kUid) {
      return fail(ErrorCodeFromDigits(first.stage.leading, first.stage.stage, fn, static_cast<uint32_t>(first.detail)));
    }
    core_.SetUid(first.value);
    const std::string uid = core_.Uid();
    const std::string timeout_url = Format(kSetTimeoutUrl, uid.c_str(), kSessionTimeoutSeconds, TempValue());
    if (int32_t code = Exchange(*channel, timeout_url, fn, &answer); code != 0) return fail(code);

    if (params.health_check == 1) {
      if (health_.Control(1) != 0) return fail(ErrorCodeOf(Lead::k2, Stage::k2, Fn::kHealthCheck, 611));
    } else {
      if (uint32_t detail = RunPath(*channel, Format(kStatusUrl, uid.c_str(), TempValue())); detail != 0) {
        return fail(ErrorCodeOf(Lead::k2, Stage::k2, fn, detail));
      }
      const std::string body = channel->BodyText();
      const StatusText status = ParseStatusText(body.data(), body.size());
      if (status.has_system_control_address) core_.SetSystemControlAddress(status.system_control_address);
      // A status text that cannot be read does not fail the login.
      if (status.detail != 0) core_.ClearLastError();
    }
  }

  // A new session starts without control jobs and with every slot released.
  continuous_control_.Reset();
  core_.SetState(kLoggedIn);
  return FinishSession(&channel);
}

long DeviceSession::FinishSession(std::unique_ptr<HttpChannel>* channel) {
  info_.DeriveChannelCount();
  info_.LoadChannelModels();
  channel->reset();
  ResetReportedStatus();
  core_.SetNotifying(true);
  return 0;
}

long DeviceSession::Logout() {
  constexpr Fn fn = Fn::kLogout;
  core_.SetNotifying(false);
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  const ConnectionParams params = core_.Params();
  if (!IsRecorder(params.device_type)) return StopConnection(true);

  if (std::unique_ptr<HttpChannel> channel = NewChannel()) {
    // The device's answer does not matter: the session ends here either way.
    if (OpenChannel(*channel, params) == 0) RunPath(*channel, Format(kLogoutUrl, core_.Uid().c_str(), TempValue()));
  } else {
    core_.Fail(Lead::k1, Stage::k9, fn, 902);
  }
  // Waits until the health check's thread has ended.
  if (params.health_check == 1) health_.Control(0);

  core_.UpdateIdentity([](IdentityFields& fields) {
    fields.model_id = kModelIdNotIdentified;
    fields.model_class = kModelClassNotIdentified;
    std::memset(fields.mac_address, 0, sizeof(fields.mac_address));
    std::memset(fields.version, 0, sizeof(fields.version));
    std::memset(fields.model_name, 0, sizeof(fields.model_name));
  });
  return StopConnection(true);
}

long DeviceSession::SetUID(const char* uid) {
  constexpr Fn fn = Fn::kSetUID;
  if (!UidArgumentAccepted(uid)) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1));
  const ConnectionParams params = core_.Params();
  std::unique_ptr<HttpChannel> channel;
  if (BeginSession(fn, &channel) != 0) return -1;

  if (IsRecorder(params.device_type)) {
    core_.SetUid(uid);
    if (params.health_check == 1) {
      if (health_.Control(1) != 0) {
        channel.reset();
        return core_.Fail(Lead::k2, Stage::k2, Fn::kHealthCheck, 611);
      }
    } else if (uint32_t detail = RunPath(*channel, Format(kStatusUrl, uid, TempValue())); detail != 0) {
      channel.reset();
      return core_.Fail(Lead::k2, Stage::k2, fn, detail);
    }
  } else {
    core_.SetUid("0");
  }

  core_.SetState(kLoggedIn);
  // The identification is read once more; its failure does not fail SetUID.
  info_.FetchDeviceInfo(nullptr, fn);
  return FinishSession(&channel);
}

}  // namespace tarn
