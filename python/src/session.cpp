/*
 * Puts a session's library calls behind Python methods. The usual path converts the Python values
 * while the GIL is held, hands a lambda to Run, and builds the Python result once Run has
 * returned. Run holds a share of the SessionState, drops the GIL for the call and raises through
 * the error factory when the result is not zero. Close empties state_, so later calls fail in
 * Share while running ones keep their own share. stops_ counts logouts, stops and closes, which
 * lets Run mark a failure as cancelled.
 */
#include "session.h"

#include <kivara/kivara_values.h>

#include <cstring>
#include <string>
#include <vector>

#include "python_text.h"
#include "search_results.h"
#include "trace_sink.h"

namespace tarn::py {
namespace {

namespace pyb = pybind11;

pyb::object* g_error_factory = nullptr;  // read and written with the GIL

// More log entries than any recorder keeps; a larger count is refused
// before memory for it is taken.
constexpr long kMostLogEntries = 10000;
// The records GetConnectedCamInfo may fill: one per channel, at most 64.
constexpr int kMostChannels = 64;
// Every device has one of these channel counts; the first whose full mask
// the connected-camera query accepts is the device's own.
constexpr int kUsualChannelCounts[] = {64, 32, 16, 9, 4, 1};
// The query's refusal of a mask (Parameter[1]).
constexpr long kMaskRefused = 310;

// Reads the error that the library keeps for the session. The code is negated, as in
// ListenerBridge::OnError, so a Failure carries the same sign whichever way it was obtained.
Failure LastErrorOf(CKivara& device) {
  long code = 0;
  char text[1024] = {};
  device.GetLastError(&code, text, sizeof text);
  return Failure{-code, text};
}

// A null listener ends the notifications of that kind. SetListener calls this without the GIL.
long Register(CKivara& device, int kind, IKivaraListener* listener) {
  switch (kind) {
    case ListenerBridge::kDeviceStatus:
      return device.SetOnDeviceStatusListener(listener);
    case ListenerBridge::kOperationStatus:
      return device.SetOnOperationStatusListener(listener);
    case ListenerBridge::kAlarm:
      return device.SetOnAlarmStatusListener(listener);
    case ListenerBridge::kRecording:
      return device.SetOnRecCtrlStatusListener(listener);
    default:
      return 0;  // the error listener stays registered
  }
}

// Checks the length before converting, so callers may index the result up to count - 1 without a
// check of their own. A value that does not convert to long throws from the cast.
std::vector<long> Longs(const pyb::sequence& values, std::size_t count, const char* what) {
  if (values.size() != count) {
    throw pyb::value_error(std::string(what) + " must have " + std::to_string(count) + " values");
  }
  std::vector<long> out;
  for (const pyb::handle value : values) out.push_back(value.cast<long>());
  return out;
}

// The records that a query wrote: it fills them from the first on and
// leaves the others zero, so trailing all-zero records were not written.
std::size_t WrittenLogRecords(const std::vector<KivaraLogInfo>& records) {
  static const KivaraLogInfo zero{};
  // With 5 records of which 2 were written, this goes from 5 down to 2. A zero record in front of
  // a written one is kept, because the count stops at the last record that is not zero.
  std::size_t written = records.size();
  while (written > 0 && std::memcmp(&records[written - 1], &zero, sizeof zero) == 0) --written;
  return written;
}

}  // namespace

Session::Session() : state_(std::make_shared<SessionState>()) {}

Session::~Session() {
  // state_ is emptied while the GIL is still held, and the share is given up without it. After
  // Close there is nothing left to give up.
  std::shared_ptr<SessionState> state = std::move(state_);
  if (!state) return;
  pyb::gil_scoped_release nogil;
  ReleaseState(std::move(state));
}

void Session::Close() {
  // Taking the share out of state_ under the GIL makes a second Close, also one from another
  // thread, find nothing and return. From here on Share refuses new calls.
  std::shared_ptr<SessionState> state = std::move(state_);
  if (!state) return;
  // Raised before StopConnection, so that a call which it ends already sees a changed count when
  // it compares.
  stops_.fetch_add(1, std::memory_order_acq_rel);
  pyb::gil_scoped_release nogil;
  // Calls still running on other threads end now; the last of them ends the
  // session.
  state->device().StopConnection();
  ReleaseState(std::move(state));
}

uint64_t Session::losses() const { return state_ ? state_->listeners().losses() : 0; }

std::shared_ptr<SessionState> Session::Share() const {
  // Callers get a share of their own, which keeps the state alive after they let go of the GIL,
  // even if Close runs meanwhile.
  if (!state_) throw pyb::value_error("the device has been closed");
  return state_;
}

void Session::Raise(const Failure& failure, bool cancelled) {
  // Without a factory, before one is set or after ClearErrorFactory, the failure still reaches
  // Python, as a RuntimeError that has only the text.
  if (g_error_factory == nullptr || !*g_error_factory) throw std::runtime_error(failure.text);
  pyb::object error = (*g_error_factory)(failure.code, Text(failure.text), cancelled);
  // The factory returns a finished exception object, and its own type is what gets raised. So the
  // factory alone decides which class a code maps to. Raise needs the GIL for all of this.
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw pyb::error_already_set();
}

template <typename Call>
void Session::Run(Call&& call, bool quiet) {
  // The order matters from here on. The share comes first, because Share reads state_ under the
  // GIL. The stop count is read before the call, to be compared after it. The scope is in place
  // before the library runs, because OnError looks it up on this thread to find the call that a
  // failure belongs to.
  std::shared_ptr<SessionState> state = Share();
  const uint64_t stops = stops_.load(std::memory_order_acquire);
  CallScope scope(state.get(), quiet);
  long result = 0;
  Failure recorded;
  {
    pyb::gil_scoped_release nogil;
    // The lambda runs without the GIL, so it must not touch Python objects; callers convert their
    // arguments beforehand and their results afterwards.
    result = call(*state);
    // Reported to this call on this thread; else (a failure the library did
    // not report again) what the session recorded last.
    if (result != 0) recorded = scope.failure() ? *scope.failure() : LastErrorOf(state->device());
    // Comes after LastErrorOf, which still needs the device, and before the GIL is taken again.
    ReleaseState(std::move(state));
  }
  // The GIL is held again, as Raise needs. If stops_ was 3 before the call and another thread's
  // Close made it 4, the failure is passed on as cancelled. A call that succeeds in spite of a
  // stop raises nothing.
  if (result != 0) Raise(recorded, stops != stops_.load(std::memory_order_acquire));
}

// --- Connection and session ------------------------------------------------

void Session::SetParameter(long device_type, long access_type, const pyb::str& host, long port, long timeout,
                           const pyb::str& proxy_name, long proxy_port, long retry_count, long retry_time,
                           const pyb::str& user, const pyb::str& password, long health_check) {
  // The parameter struct only points at these texts, so they are locals that live until Run has
  // returned. A text that cannot be converted throws here, before the library is called.
  const std::string host_text = LibraryText(host, "host");
  const std::string proxy_text = LibraryText(proxy_name, "proxy");
  const std::string user_text = LibraryText(user, "user");
  const std::string password_text = LibraryText(password, "password");
  // Zeroed first, so a member that is not assigned below reaches the library as zero or null.
  KivaraNetworkParam p{};
  p.DeviceType = device_type;
  p.AccessType = access_type;
  p.HttpURL = host_text.c_str();
  p.HttpPort = port;
  p.HttpTimeOut = timeout;
  p.ProxyName = proxy_text.c_str();
  p.ProxyPort = proxy_port;
  p.RetryCount = retry_count;
  p.RetryTime = retry_time;
  p.UserName = user_text.c_str();
  p.Password = password_text.c_str();
  p.lHealthCheck = health_check;
  Run([&](SessionState& s) { return s.device().SetParameter(p); });
}

void Session::Login() {
  Run([](SessionState& s) { return s.device().Login(); });
}

void Session::Logout() {
  // Calls of other threads that the logout ends count as cancelled.
  stops_.fetch_add(1, std::memory_order_acq_rel);
  // Run reads stops_ after the increment above, so this logout does not count itself: its own
  // failure is cancelled only if yet another stop comes in while it runs.
  Run([](SessionState& s) { return s.device().Logout(); });
}

void Session::SetUid(const pyb::str& uid) {
  const std::string text = LibraryText(uid, "uid");
  Run([&](SessionState& s) { return s.device().SetUID(text.c_str()); });
}

pyb::str Session::GetUid() {
  char uid[64] = {};
  Run([&](SessionState& s) { return s.device().GetUID(uid, sizeof uid); });
  // Reached only on success, because Run throws otherwise. The text ends at its first zero, or
  // after 64 bytes if there is none.
  return FieldText(uid);
}

void Session::StopConnection() {
  // As in Logout, raised before Run so that the calls of other threads see the change and this one
  // does not.
  stops_.fetch_add(1, std::memory_order_acq_rel);
  Run([](SessionState& s) { return s.device().StopConnection(); });
}

// --- Listeners and completions ---------------------------------------------

void Session::SetListener(int kind, pyb::object callable) {
  // kind is used as an index into the bridge's callables, so the range check has to come before
  // SetCallable. None is accepted and switches the kind off.
  if (kind < 0 || kind >= ListenerBridge::kKinds) throw pyb::value_error("no such listener");
  if (!callable.is_none() && !PyCallable_Check(callable.ptr())) throw pyb::type_error("a listener must be callable");
  std::shared_ptr<SessionState> state = Share();
  ListenerBridge& bridge = state->listeners();
  // Stored before the registration, so that a notification arriving right after it finds the
  // callable.
  bridge.SetCallable(kind, std::move(callable));
  // Registered with the library only while a callable is set. Another
  // thread may change the callable while this one registers; whoever
  // registers last makes the library's registration match the callable.
  for (;;) {
    // Read with the GIL held, then acted on without it. Suppose this thread registers for a
    // callable while another sets None: HasCallable then no longer equals wanted, and the next
    // round registers null. The loop ends once the callable's presence is the same before and
    // after a registration.
    const bool wanted = bridge.HasCallable(kind);
    {
      pyb::gil_scoped_release nogil;
      Register(state->device(), kind, wanted ? &bridge : nullptr);
    }
    if (bridge.HasCallable(kind) == wanted) break;
  }
  pyb::gil_scoped_release nogil;
  ReleaseState(std::move(state));
}

// Nothing is registered with the library here: the asynchronous calls each pass the session's
// completions object themselves.
void Session::SetCompletion(pyb::object callable) { Share()->completions().SetCallable(std::move(callable)); }

// --- Camera ------------------------------------------------------------------

void Session::CamControl(long channel, long pan, long tilt, long zoom, long focus, long iris) {
  const KivaraCamCtlInfo info{channel, pan, tilt, zoom, focus, iris};
  Run([&](SessionState& s) { return s.device().CamControl(info); });
}

void Session::SetCamPosition(long channel, long pan, long tilt, long zoom, long focus) {
  const KivaraCamPosInfo info{channel, pan, tilt, zoom, focus};
  Run([&](SessionState& s) { return s.device().SetCamPosition(info); });
}

pyb::tuple Session::GetCamPosition(long channel) {
  // The channel goes in and the other members come back. On failure Run throws, so the zeros set
  // here are not mistaken for a position.
  KivaraCamPosInfo info{channel, 0, 0, 0, 0};
  Run([&](SessionState& s) { return s.device().GetCamPosition(&info); });
  return pyb::make_tuple(info.lPan, info.lTilt, info.lZoom, info.lFocus);
}

void Session::CamOperation(long channel, long operation, long value, bool async) {
  const KivaraCamOpeInfo info{channel, operation, value};
  // The flag and the callback go together: 1 with the session's completions object, or 0 with
  // null. AlarmOperation and RecControl follow the same rule.
  Run([&](SessionState& s) { return s.device().CamOperation(info, async ? 1 : 0, async ? &s.completions() : nullptr); });
}

long Session::GetCamOperationStatus(long channel) {
  long status = 0;
  Run([&](SessionState& s) { return s.device().GetCamOperationStatus(channel, &status); });
  return status;
}

void Session::CamCentering(long channel, long x, long y, long width, long height, int form) {
  const KivaraCamCenterInfo info{channel, x, y, width, height};
  // Form 2 picks CamCentering2; any other value falls back to CamCentering.
  Run([&](SessionState& s) { return form == 2 ? s.device().CamCentering2(info) : s.device().CamCentering(info); });
}

void Session::CamAuxControl(long channel, long aux_no, long state) {
  const KivaraCamAuxInfo info{channel, aux_no, state};
  Run([&](SessionState& s) { return s.device().CamAuxControl(info); });
}

long Session::GetCamAuxStatus(long channel, long aux_no) {
  long status = 0;
  Run([&](SessionState& s) { return s.device().GetCamAuxStatus(channel, aux_no, &status); });
  return status;
}

// --- Alarm and recording -----------------------------------------------------

void Session::AlarmOperation(long channel, long operation, bool async) {
  const KivaraAlarmOpeInfo info{channel, operation};
  Run([&](SessionState& s) {
    return s.device().AlarmOperation(info, async ? 1 : 0, async ? &s.completions() : nullptr);
  });
}

long Session::GetAlarmStatus() {
  long status = 0;
  Run([&](SessionState& s) { return s.device().GetAlarmStatus(&status); });
  return status;
}

void Session::RecControl(long channel, long control, bool async) {
  const KivaraRecCtlInfo info{channel, control};
  Run([&](SessionState& s) { return s.device().RecControl(info, async ? 1 : 0, async ? &s.completions() : nullptr); });
}

long Session::GetRecControlStatus(long channel) {
  long status = 0;
  Run([&](SessionState& s) { return s.device().GetRecControlStatus(channel, &status); });
  return status;
}

// --- Searches ----------------------------------------------------------------

template <typename Store>
void Session::StartSearch(Store& store, bool async,
                          const std::function<long(CKivara&, int, IAppDeviceCB*)>& search) {
  Run([&](SessionState& s) {
    long result;
    // The mark and the pending entry must both be in place before the search starts, because its
    // completion may run on a library thread before search returns. Setting them afterwards could
    // leave the container marked by a search that has already ended.
    if (async) {
      // The session keeps the container until the search's completion, also
      // when Python lets go of it first.
      store->filling.store(true, std::memory_order_release);
      s.AddPendingSearch(PendingSearch{store, &store->filling});
      result = search(s.device(), 1, &s.completions());
      // A search that did not start gets no completion to take the entry away, so it is dropped
      // here. The entry is found by the store's address, the same value that Python sees as the
      // token.
      if (result != 0) s.DropPendingSearch(store.get());
    } else {
      // The calling thread waits, but without the GIL, so other Python threads could reach the
      // container. The mark makes CheckIdle refuse them until the search returns, and it is
      // cleared whether the search succeeded or failed.
      store->filling.store(true, std::memory_order_release);
      result = search(s.device(), 0, nullptr);
      store->filling.store(false, std::memory_order_release);
    }
    return result;
  });
}

namespace {

// The result points into the three strings, so the caller must keep them alive while it is in use.
// The flags are copied.
KivaraSearchCtlInfo EventConditions(const std::string& camera, const std::string& start, const std::string& end,
                                    const std::vector<long>& flags) {
  KivaraSearchCtlInfo info{};
  info.pszCamera = camera.c_str();
  info.pszStartTime = start.c_str();
  info.pszEndTime = end.c_str();
  // The order of this table is the order of the flags that Python passes: flags[0] sets lManual
  // and flags[1] sets lSchedule. Moving an entry changes the meaning of the caller's list without
  // any error.
  long* members[] = {&info.lManual,     &info.lSchedule,   &info.lEmergency,  &info.lTrm,         &info.lCom,
                     &info.lCamAlm,     &info.lSdBackup,   &info.lVideoLoss,  &info.lVmd,         &info.lIntruder,
                     &info.lTairyu,     &info.lRemove,     &info.lSceneChg,   &info.lCamTrm,      &info.lVector,
                     &info.lReserved1,  &info.lReserved2,  &info.lReserved3,  &info.lReserved4,   &info.lReserved5,
                     &info.lReserved6,  &info.lReserved7,  &info.lReserved8,  &info.lReserved9,   &info.lReserved10,
                     &info.lReserved11, &info.lReserved12, &info.lReserved13, &info.lReserved14,  &info.lReserved15,
                     &info.lReserved16, &info.lReserved17};
  static_assert(sizeof(members) / sizeof(members[0]) == 32);
  // There is no bounds check here: flags may have at most 32 values, which the callers ensure
  // through Longs.
  for (std::size_t i = 0; i < flags.size(); ++i) *members[i] = flags[i];
  return info;
}

}  // namespace

void Session::SearchOperation(pyb::object results, const pyb::str& camera, const pyb::str& start,
                              const pyb::str& end, const pyb::sequence& flags, bool async) {
  // The cast throws when Python passes the other container type, so the records always match the
  // search function used below.
  auto& list = results.cast<SearchResults<CKivaraSearchResult>&>();
  const std::string camera_text = LibraryText(camera, "channels");
  const std::string start_text = LibraryText(start, "start");
  const std::string end_text = LibraryText(end, "end");
  const KivaraSearchCtlInfo info = EventConditions(camera_text, start_text, end_text, Longs(flags, 32, "flags"));
  // A share of the store, not a reference to the Python object: the lambda writes to the records
  // without the GIL, and the store stays alive while it does.
  auto store = list.store();
  StartSearch(store, async, [&](CKivara& device, int flag, IAppDeviceCB* callback) {
    return device.SearchOperation(info, flag, callback, &store->records);
  });
}

void Session::SearchOperationEx(pyb::object results, const pyb::str& camera, const pyb::str& start,
                                const pyb::str& end, const pyb::sequence& flags, bool async) {
  auto& list = results.cast<SearchResults<CKivaraSearchResultEx>&>();
  const std::string camera_text = LibraryText(camera, "channels");
  const std::string start_text = LibraryText(start, "start");
  const std::string end_text = LibraryText(end, "end");
  // The conditions are the same as for SearchOperation; only the record type and the library
  // function differ.
  const KivaraSearchCtlInfo info = EventConditions(camera_text, start_text, end_text, Longs(flags, 32, "flags"));
  auto store = list.store();
  StartSearch(store, async, [&](CKivara& device, int flag, IAppDeviceCB* callback) {
    return device.SearchOperationEx(info, flag, callback, &store->records);
  });
}

void Session::VmdSearchOperationEx(pyb::object results, const pyb::str& camera, const pyb::str& start,
                                   const pyb::str& end, long mask, const pyb::sequence& areas, long h_size,
                                   long v_size, bool async) {
  auto& list = results.cast<SearchResults<CKivaraSearchResultEx>&>();
  const std::string camera_text = LibraryText(camera, "channel");
  const std::string start_text = LibraryText(start, "start");
  const std::string end_text = LibraryText(end, "end");
  // The counts are checked at both levels, since the fixed indexes below need exactly 4 times 5
  // values.
  if (areas.size() != 4) throw pyb::value_error("a motion search has 4 areas");
  std::vector<long> a;
  for (const pyb::handle area : areas) {
    // The areas are laid end to end: value j of area i lands at a[5 * i + j], so the third area
    // takes a[10] to a[14].
    for (long value : Longs(area.cast<pyb::sequence>(), 5, "an area")) a.push_back(value);
  }
  // Filled by position, so this order must follow the order of the struct's members.
  const KivaraVMDSearchCtlInfo info{camera_text.c_str(), start_text.c_str(), end_text.c_str(), mask,
                                    a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                                    a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19],
                                    h_size, v_size};
  auto store = list.store();
  StartSearch(store, async, [&](CKivara& device, int flag, IAppDeviceCB* callback) {
    return device.VMDSearchOperationEx(info, flag, callback, &store->records);
  });
}

void Session::SearchCancel(bool quiet) {
  Run(
      [&](SessionState& s) {
        const long result = s.device().SearchCancel();
        // With quiet set, the result is turned into 0 so that Run raises nothing, and the quiet
        // scope keeps OnError from calling the error callable. Both are needed for a cancel that
        // Python does not notice.
        return quiet ? 0L : result;
      },
      quiet);
}

// --- Device information ------------------------------------------------------

pyb::list Session::GetLog(long kind, long count) {
  if (count > kMostLogEntries) {
    throw pyb::value_error("count is at most " + std::to_string(kMostLogEntries));
  }
  // The records start out zeroed, which WrittenLogRecords relies on to find the end. A count of 0
  // or less is passed on unchanged, with room for one record so that the pointer is still valid.
  std::vector<KivaraLogInfo> records(static_cast<std::size_t>(count > 0 ? count : 1));
  Run([&](SessionState& s) { return s.device().GetLog(kind, count, records.data()); });
  pyb::list entries;
  records.resize(WrittenLogRecords(records));
  for (const KivaraLogInfo& r : records) {
    entries.append(pyb::make_tuple(r.lValue1, FieldText(r.szValue2), r.lTimeDiff, r.lValue3, FieldText(r.szProtocol),
                                   FieldText(r.szValue4)));
  }
  return entries;
}

void Session::GetDeviceCurrentInfo() {
  Run([](SessionState& s) { return s.device().GetDeviceCurrentInfo(); });
}

pyb::str Session::GetInfoString(const pyb::str& key) {
  const std::string key_text = LibraryText(key, "key");
  std::vector<char> value(4096);
  Run([&](SessionState& s) {
    return s.device().GetInfoString(key_text.c_str(), value.data(), static_cast<long>(value.size()));
  });
  return FieldText(value.data(), value.size());
}

pyb::list Session::InfoKeys() {
  std::vector<std::string> texts;
  Run([&](SessionState& s) {
    long result = 0;
    // The keys are taken from the trace texts that arrive while this call runs, not from its
    // answer, which is ignored. The result is carried out through the captured variable, because
    // CollectTrace returns the texts.
    texts = CollectTrace([&] {
      char answer[16] = {};
      result = s.device().GetInfoString("DebugAllKey", answer, sizeof answer);
    });
    return result;
  });
  // The dump writes one "key = value\n" text per pair, in key order.
  pyb::list keys;
  for (const std::string& text : texts) {
    // Splits at the first separator, so "a = b = c\n" gives the key "a". A text without the
    // separator or the final newline is skipped.
    const std::size_t at = text.find(" = ");
    if (text.empty() || text.back() != '\n' || at == std::string::npos) continue;
    keys.append(Text(text.substr(0, at)));
  }
  return keys;
}

pyb::list Session::GetConnectedCamInfo(const pyb::str& mask) {
  const std::string mask_text = LibraryText(mask, "channels");
  // One record more than can be filled: with 64 cameras the 65th is still zero and ends the loop
  // below.
  KivaraConnectedCamInfo records[kMostChannels + 1] = {};
  Run([&](SessionState& s) { return s.device().GetConnectedCamInfo(mask_text.c_str(), records); });
  pyb::list cameras;
  for (const KivaraConnectedCamInfo& r : records) {
    if (r.lChannel < 1) break;  // written one after another from the first
    cameras.append(pyb::make_tuple(r.lChannel, FieldText(r.CamTitle), FieldText(r.CamModel), r.lStatus));
  }
  return cameras;
}

long Session::ChannelCount() {
  // The count is not public, but the connected-camera query refuses a mask
  // that selects a channel beyond it (310) before it sends anything. The
  // refusals of this probe are expected and kept from the error callable.
  long count = 0;
  Run(
      [&](SessionState& s) {
        KivaraConnectedCamInfo records[kMostChannels + 1] = {};
        // Has three outcomes. True means that the mask of n ones was accepted. False with *result
        // at 0 means that it was refused as too long, and false with another *result is a real
        // failure, which ends the probing.
        const auto accepted = [&](int n, long* result) {
          // A scope for each attempt, so that the code examined below belongs to this query and
          // not to an earlier refusal.
          CallScope probe(&s, true);
          const std::string mask(static_cast<std::size_t>(n), '1');
          *result = s.device().GetConnectedCamInfo(mask.c_str(), records);
          if (*result == 0) return true;
          const long code = probe.failure() ? probe.failure()->code : 0;
          if (kivara::error_detail(code) == kMaskRefused) *result = 0;  // beyond the count
          return false;
        };
        long result = 0;
        // One above the maximum, so when 64 is accepted at once the search below has nothing left
        // to narrow.
        int refused = kMostChannels + 1;
        for (int n : kUsualChannelCounts) {
          if (accepted(n, &result)) {
            count = n;
            break;
          }
          if (result != 0) return result;
          refused = n;
        }
        // A count between the usual ones: the largest accepted below the
        // smallest refused.
        int low = static_cast<int>(count), high = refused;
        while (low + 1 < high) {
          const int middle = (low + high) / 2;
          if (accepted(middle, &result)) {
            low = middle;
          } else {
            if (result != 0) return result;
            high = middle;
          }
        }
        count = low;
        return 0L;
      },
      true);
  return count;
}

pyb::tuple Session::GetDeviceInfo() {
  KivaraDeviceInfo info{};
  Run([&](SessionState& s) { return s.device().GetDeviceInfo(&info); });
  return pyb::make_tuple(FieldText(info.MacAddress), FieldText(info.Version), info.ModelClass,
                         FieldText(info.ModelName));
}

pyb::tuple Session::GetDevTimeZone() {
  KivaraTimezoneInfo info{};
  Run([&](SessionState& s) { return s.device().GetDevTimeZone(&info); });
  pyb::list periods;
  for (const KivaraDstPeriod& period : info.DstPeriod) {
    periods.append(pyb::make_tuple(FieldText(period.szOnTime), FieldText(period.szOffTime)));
  }
  return pyb::make_tuple(info.lTimeZone, info.lSummerTime, periods);
}

long Session::GetCamAspectRatio(long channel) {
  long ratio = 0;
  Run([&](SessionState& s) { return s.device().GetCamAspectRatio(channel, &ratio); });
  return ratio;
}

void Session::SetMultiAutoStMode(long value1, long value2, long value3, long value4) {
  Run([&](SessionState& s) { return s.device().SetMultiAutoStMode(value1, value2, value3, value4); });
}

void Session::SetCameraTime(const pyb::str& time, long value) {
  const std::string text = LibraryText(time, "time");
  Run([&](SessionState& s) { return s.device().SetCameraTime(text.c_str(), value); });
}

void Session::SetPersonalId(const pyb::object& id) {
  const bool none = id.is_none();
  // None and an empty text stay distinct: None reaches the library as a null pointer, "" as a
  // pointer to an empty string.
  const std::string text = none ? std::string() : LibraryText(id, "id");
  Run([&](SessionState& s) { return s.device().SetPersonalID(none ? nullptr : text.c_str()); });
}

void Session::CameraLedControl(long mode) {
  Run([&](SessionState& s) { return s.device().CameraLEDControl(mode); });
}

pyb::tuple Session::GetLastError() {
  Failure last;
  // Does not go through Run: the stored error is returned as a value instead of raised, and no
  // scope is opened for reading it.
  std::shared_ptr<SessionState> state = Share();
  {
    pyb::gil_scoped_release nogil;
    last = LastErrorOf(state->device());
    ReleaseState(std::move(state));
  }
  return pyb::make_tuple(last.code, Text(last.text));
}

// --- Garbage collection ------------------------------------------------------

int Session::Traverse(visitproc visit, void* arg) {
  // A closed session owns no callables through state_ any more. A nonzero value from visit stops
  // the traversal and is handed back, as the collector's protocol requires.
  if (!state_) return 0;
  if (int r = state_->listeners().Traverse(visit, arg)) return r;
  return state_->completions().Traverse(visit, arg);
}

void Session::ClearReferences() {
  if (!state_) return;
  // Breaks reference cycles by dropping the callables, for instance a listener that refers back to
  // its session. state_ itself stays, so this does not close the session.
  state_->listeners().Clear();
  state_->completions().Clear();
}

void SetErrorFactory(pyb::object factory) {
  // Allocated once and not deleted, so no static destructor touches a Python object after the
  // interpreter has gone.
  if (g_error_factory == nullptr) g_error_factory = new pyb::object();  // lives as long as the process
  *g_error_factory = std::move(factory);
}

void ClearErrorFactory() {
  // Run by the module's exit handler while the GIL is held, so that the reference is dropped with
  // the interpreter still alive. The holder remains, and Raise tests for an empty one.
  if (g_error_factory != nullptr) *g_error_factory = pyb::object();
}

}  // namespace tarn::py
