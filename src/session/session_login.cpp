// Login, logout and adopting a UID: the session operations that bring a
// session into and out of the logged-in state.
#include <cstring>

#include "core/device_request.h"
#include "identity/credential_encoding.h"
#include "identity/login_answer.h"
#include "identity/model_table.h"
#include "identity/status_text.h"
#include "platform/clock.h"
#include "session/device_session.h"

namespace tarn {
namespace {

constexpr const char* kStartUrl = "/cgi-bin/start.cgi?UID=-1&TEMP=%ld";
constexpr const char* kLoginUrl = "/cgi-bin/ulogin.cgi?USER=%s&PASS=%s&KEY=%s&TEMP=%ld";
constexpr const char* kSetTimeoutUrl = "/cgi-bin/settimeout.cgi?UID=%s&TIMEOUT=%d&TEMP=%ld";
constexpr const char* kStatusUrl = "/cgi-bin/status.cgi?UID=%s&HTML=sdk_status.html&TEMP=%ld";
constexpr const char* kLogoutUrl = "/cgi-bin/logout.cgi?UID=%s&TEMP=%ld";
constexpr int kSessionTimeoutSeconds = 90;
// What a request that a stop cancelled, or kept from being sent, fails with:
// the channel's aborted send.
constexpr uint32_t kStoppedDetail = 704;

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

void DeviceSession::DropChannel(std::unique_ptr<HttpChannel>* channel) {
  session_requests_.Withdraw();
  channel->reset();
}

int32_t DeviceSession::Step(HttpChannel& channel, const std::string& path, Fn fn, uint64_t since, std::string* body) {
  // A stop between two requests is not seen by the channel: it is checked
  // here, and the request is not sent.
  if (StoppedSince(since)) return ErrorCodeOf(Lead::k2, Stage::k2, fn, kStoppedDetail);
  return Exchange(channel, path, fn, body);
}

long DeviceSession::BeginSession(Fn fn, uint64_t since, std::unique_ptr<HttpChannel>* channel) {
  const int32_t state = core_.State();
  if (state == kNoParameters || state == kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  core_.SetSystemControlAddress("");
  *channel = NewChannel();
  if (!*channel) return core_.Fail(Lead::k1, Stage::k9, fn, 902);
  if (uint32_t detail = OpenChannel(**channel, core_.Params()); detail != 0) {
    channel->reset();
    return core_.Fail(Lead::k2, Stage::k2, fn, detail);
  }
  // From here StopConnection reaches the channel.
  if (StoppedSince(since) || !session_requests_.Publish(channel->get())) {
    channel->reset();
    return core_.Fail(Lead::k2, Stage::k2, fn, kStoppedDetail);
  }
  // An empty information page fails only outside the login.
  if (info_.Identify(*channel, fn, fn == Fn::kLogin) != 0) {
    DropChannel(channel);
    return -1;
  }
  return 0;
}

long DeviceSession::Login() {
  constexpr Fn fn = Fn::kLogin;
  // A stop from here on cancels this login.
  const uint64_t since = Stops();
  session_requests_.Rearm();
  const ConnectionParams params = core_.Params();
  std::unique_ptr<HttpChannel> channel;
  if (BeginSession(fn, since, &channel) != 0) return -1;

  bool health_started = false;
  auto fail = [&](int32_t code) {
    DropChannel(&channel);
    // A health check that this login started after a stop had passed it.
    if (health_started && StoppedSince(since)) health_.Stop();
    return core_.Fail(code);
  };
  if (!IsRecorder(params.device_type)) {
    core_.SetUid("0");
  } else {
    std::string answer;
    if (int32_t code = Step(*channel, Format(kStartUrl, TempValue()), fn, since, &answer); code != 0) {
      return fail(code);
    }
    LoginAnswer first = ExamineFirstLoginAnswer(answer);
    if (first.outcome == LoginOutcome::kKey) {
      const std::string user = EncodeCredential(params.user_name, first.value);
      const std::string pass = EncodeCredential(params.password, first.value);
      const std::string url = Format(kLoginUrl, user.c_str(), pass.c_str(), first.value.c_str(), TempValue());
      if (int32_t code = Step(*channel, url, fn, since, &answer); code != 0) return fail(code);
      first = ExamineSecondLoginAnswer(answer);
    }
    if (first.outcome != LoginOutcome::kUid) {
      return fail(ErrorCodeFromDigits(first.stage.leading, first.stage.stage, fn, static_cast<uint32_t>(first.detail)));
    }
    core_.SetUid(first.value);
    const std::string uid = core_.Uid();
    const std::string timeout_url = Format(kSetTimeoutUrl, uid.c_str(), kSessionTimeoutSeconds, TempValue());
    if (int32_t code = Step(*channel, timeout_url, fn, since, &answer); code != 0) return fail(code);

    if (params.health_check == 1) {
      if (health_.Control(1) != 0) return fail(ErrorCodeOf(Lead::k2, Stage::k2, Fn::kHealthCheck, 611));
      health_started = true;
    } else {
      if (StoppedSince(since)) return fail(ErrorCodeOf(Lead::k2, Stage::k2, fn, kStoppedDetail));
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
  if (!CommitState(since)) return fail(ErrorCodeOf(Lead::k2, Stage::k2, fn, kStoppedDetail));
  return FinishSession(fn, since, &channel, health_started);
}

long DeviceSession::FinishSession(Fn fn, uint64_t since, std::unique_ptr<HttpChannel>* channel, bool health_started) {
  info_.DeriveChannelCount();
  info_.LoadChannelModels(&session_requests_);
  DropChannel(channel);
  ResetReportedStatus();
  if (!RaiseNotifying(since)) {
    // The stop came during the last steps: it has ended the session (and
    // perhaps not seen the health check this call started).
    if (health_started) health_.Stop();
    return core_.Fail(Lead::k2, Stage::k2, fn, kStoppedDetail);
  }
  return 0;
}

long DeviceSession::Logout() {
  constexpr Fn fn = Fn::kLogout;
  const StoppingScope stopping;
  const uint64_t since = Stops();
  session_requests_.Rearm();
  core_.SetNotifying(false);
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  const ConnectionParams params = core_.Params();
  // The end of a movement that CamControl accepted, and the rest of a timed
  // centering sequence with its stop requests, go out first, while the
  // session is still valid on the device; one time-out at most for both.
  const int64_t release_deadline = MonotonicMs() + params.http_timeout * 1000;
  continuous_control_.FinishReleases(static_cast<int>(release_deadline - MonotonicMs()));
  camera_setup_.FinishTimedMoves(static_cast<int>(release_deadline - MonotonicMs()));
  if (!IsRecorder(params.device_type)) return StopConnection(true);

  if (std::unique_ptr<HttpChannel> channel = NewChannel()) {
    // The device's answer does not matter: the session ends here either way.
    // One attempt only, which StopConnection can cancel: a device that does
    // not answer holds the logout for one time-out at most.
    if (OpenChannel(*channel, params, 0, 0) == 0 && !StoppedSince(since) && session_requests_.Publish(channel.get())) {
      RunPath(*channel, Format(kLogoutUrl, core_.Uid().c_str(), TempValue()));
      session_requests_.Withdraw();
    }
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
  const uint64_t since = Stops();
  session_requests_.Rearm();
  const ConnectionParams params = core_.Params();
  std::unique_ptr<HttpChannel> channel;
  if (BeginSession(fn, since, &channel) != 0) return -1;

  bool health_started = false;
  if (IsRecorder(params.device_type)) {
    core_.SetUid(uid);
    if (params.health_check == 1) {
      if (health_.Control(1) != 0) {
        DropChannel(&channel);
        return core_.Fail(Lead::k2, Stage::k2, Fn::kHealthCheck, 611);
      }
      health_started = true;
    } else if (uint32_t detail =
                   StoppedSince(since) ? kStoppedDetail : RunPath(*channel, Format(kStatusUrl, uid, TempValue()));
               detail != 0) {
      DropChannel(&channel);
      return core_.Fail(Lead::k2, Stage::k2, fn, detail);
    }
  } else {
    core_.SetUid("0");
  }

  if (!CommitState(since)) {
    DropChannel(&channel);
    if (health_started) health_.Stop();
    return core_.Fail(Lead::k2, Stage::k2, fn, kStoppedDetail);
  }
  // The identification is read once more; its failure does not fail SetUID.
  info_.FetchDeviceInfo(nullptr, fn);
  return FinishSession(fn, since, &channel, health_started);
}

}  // namespace tarn
