#include "info/current_info.h"

#include <cstring>
#include <string_view>

#include "core/device_type.h"
#include "platform/debug_trace.h"
#include "transport/request_trace.h"

namespace tarn {
namespace {

constexpr const char* kStatusUrl = "/cgi-bin/status.cgi?UID=%s&HTML=as_status.html&TEMP=%ld";
constexpr const char* kExtendedInfoUrl = "/cgi-bin/as_getinfo.cgi?FILE=1&TEMP=%ld";
constexpr const char* kCameraInfoUrl = "/cgi-bin/getinfo?FILE=1&page=%ld";
constexpr const char* kSettingsUrl = "/cgi-bin/setdata";

constexpr Fn kRefreshFn = Fn::kGetDeviceCurrentInfo;
constexpr Fn kLookupFn = Fn::kGetInfoString;

constexpr std::string_view kDumpKey = "DebugAllKey";
constexpr char kDumpAnswer[] = "DebugOutput";

// A key longer than the store keeps cannot be in it: such a key is not
// found (644) rather than cut to another key.
constexpr std::size_t kLongestKey = InfoStore::kMaxText;

int ReadInformationPage(std::string_view page, InfoPairs* pairs) {
  return ReadInfoPairs(page, PairsStart::kAfterHtmlTag, pairs);
}

int ReadExtendedInfoPage(std::string_view page, InfoPairs* pairs) {
  return ReadInfoPairs(page, PairsStart::kAtSecondLine, pairs);
}

std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

long CurrentInfo::Refresh() {
  // Taken before the state check: a stop that comes after it ends this
  // refresh, one that came before it left the state at 1.
  Refreshing r;
  r.generation = store_.Generation();
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, kRefreshFn, 601);
  requests_.Rearm();
  if (!store_.Begin(r.generation)) return core_.Fail(Lead::k2, Stage::k2, kRefreshFn, 704);
  long result = 0;
  switch (core_.DeviceType()) {
    case kBrisk:
    case kCobalt:
    case kFlint:
      result = RefreshRecorder(r);
      break;
    case kCamera:
    case kEncoder:
      result = RefreshCameraLike(r);
      break;
    default:
      break;
  }
  // Whole, also after a failed page: what was read before it stays stored.
  // A stop since the start leaves the store empty.
  store_.Publish(r.generation, std::move(r.pending));
  return result;
}

long CurrentInfo::RefreshRecorder(Refreshing& r) {
  if (StoreIdentity(r) != 0) return -1;
  const std::string status_path = Format(kStatusUrl, core_.Uid().c_str(), TempValue());
  if (StorePage(r, status_path, ReadStatusPage) != 0) return -1;
  return StorePage(r, Format(kExtendedInfoUrl, TempValue()), ReadExtendedInfoPage);
}

long CurrentInfo::RefreshCameraLike(Refreshing& r) {
  if (StorePage(r, Format(kCameraInfoUrl, TempValue()), ReadInformationPage) != 0) return -1;
  return StorePage(r, kSettingsUrl, ReadSettingsPage, true);
}

long CurrentInfo::StoreIdentity(Refreshing& r) {
  std::unique_ptr<HttpChannel> channel = NewChannel();
  if (!channel) return core_.Fail(Lead::k1, Stage::k9, kRefreshFn, 902);
  if (uint32_t detail = OpenChannel(*channel, core_.Params()); detail != 0) {
    return core_.Fail(Lead::k2, Stage::k2, kRefreshFn, detail);
  }
  // A failed identification is recorded by it; the keys then hold what the
  // identification fields hold.
  const bool identified = identity_.Identify(channel, kRefreshFn, false, &requests_) == 0;
  channel.reset();
  const IdentityFields fields = core_.Identity();
  const InfoPairs pairs = {
      {"MAC", FieldText(fields.mac_address, sizeof fields.mac_address)},
      {"VERSION", FieldText(fields.version, sizeof fields.version)},
      {"NAME", FieldText(fields.model_name, sizeof fields.model_name)},
  };
  if (!store_.Current(r.generation)) {
    // Stopped: a cancelled identification has said so already.
    return identified ? core_.Fail(Lead::k2, Stage::k2, kRefreshFn, 704) : -1;
  }
  r.pending.Add(pairs);
  return 0;
}

long CurrentInfo::StorePage(Refreshing& r, const std::string& path, PageReader reader, bool settings) {
  std::string page;
  if (const int32_t code = FetchPage(core_.Params(), path, kRefreshFn, &page, &requests_); code != 0) {
    const int32_t detail = code % 1000;
    // A device that withholds its settings has none to give.
    if (settings && (detail == 705 || detail == 707)) return 0;
    return core_.Fail(code);
  }
  InfoPairs pairs;
  const int detail = reader(page, &pairs);
  // The pairs read before a malformed part stay stored.
  if (long stored = Store(r, pairs); stored != 0) return stored;
  if (detail != 0) return core_.Fail(Lead::k1, Stage::k2, kRefreshFn, static_cast<uint32_t>(detail));
  return 0;
}

long CurrentInfo::Store(Refreshing& r, const InfoPairs& pairs) {
  if (!store_.Current(r.generation)) return core_.Fail(Lead::k2, Stage::k2, kRefreshFn, 704);
  r.pending.Add(pairs);
  return 0;
}

void CurrentInfo::Stop() {
  store_.Clear();
  requests_.Cancel();
}

long CurrentInfo::GetInfoString(const char* key, char* buffer, long size) {
  // A null key is an empty one: refused below, never read. Reading stops
  // one character beyond the longest key the store can hold.
  const std::string_view wanted =
      key == nullptr ? std::string_view() : std::string_view(key, strnlen(key, kLongestKey + 1));
  if (buffer != nullptr && size >= 1) std::memset(buffer, 0, static_cast<std::size_t>(size));
  const InfoStore::Lookup found = store_.Find(wanted);
  if (found.empty) return core_.Fail(Lead::k2, Stage::k1, kLookupFn, 643);
  if (wanted.empty()) return core_.Fail(Lead::k2, Stage::k1, kLookupFn, ArgDetail(1));
  if (buffer == nullptr) return core_.Fail(Lead::k2, Stage::k1, kLookupFn, ArgDetail(2));
  if (size < 1) return core_.Fail(Lead::k2, Stage::k1, kLookupFn, ArgDetail(3));

  if (wanted == kDumpKey) {
    // Checked before the dump: a call that fails has no effect.
    if (size < static_cast<long>(sizeof kDumpAnswer)) return core_.Fail(Lead::k2, Stage::k1, kLookupFn, ArgDetail(3));
    TraceAllKeys();
    std::memcpy(buffer, kDumpAnswer, sizeof kDumpAnswer);
    return 0;
  }
  if (wanted.size() > kLongestKey || !found.value) return core_.Fail(Lead::k2, Stage::k1, kLookupFn, 644);
  const std::string& value = *found.value;
  if (static_cast<long>(value.size()) > size - 1) return core_.Fail(Lead::k2, Stage::k1, kLookupFn, ArgDetail(3));
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return 0;
}

void CurrentInfo::TraceAllKeys() const {
  if (!TraceEnabled()) return;
  for (const auto& [key, value] : store_.Entries()) {
    const std::string line = key + " = " + (IsSecretName(key) ? std::string("***") : value) + "\n";
    Trace(line.c_str());
  }
}

}  // namespace tarn
