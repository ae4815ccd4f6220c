/*
 * Fetches the device's pages and turns them into the session's identity fields or the caller's
 * records. Identification comes first: the channel count is derived from the model class it
 * publishes, and the channel models are read up to that count. The connected-camera query works on
 * a snapshot of those fields: a plan checks the arguments and picks the pages, the pages are
 * fetched, and static fill steps write the records without touching the session.
 */
#include "identity/device_info.h"

#include <cstring>

#include "core/device_request.h"
#include "identity/answer_text.h"
#include "identity/identification.h"
#include "identity/info_page.h"
#include "identity/model_table.h"

namespace tarn {
namespace {

constexpr const char* kRecorderInfoUrl = "/cgi-bin/getinfo.cgi?TEMP=%ld";
constexpr const char* kCameraInfoUrl = "/cgi-bin/getinfo?FILE=1&page=%ld";
constexpr const char* kHdrInfoUrl = "/cgi-bin/hdrinfo.cgi?TEMP=%ld";
constexpr const char* kNetInfoDetailUrl = "/cgi-bin/netinfo.cgi?UID=%s&HTML=nwinfodetail.html&TEMP=%ld";
constexpr const char* kNetInfoUrl = "/cgi-bin/netinfo.cgi?UID=%s&HTML=netinfo.html&TEMP=%ld";

constexpr Fn kCamInfoFn = Fn::kGetConnectedCamInfo;

}  // namespace

std::string DeviceInfoService::InfoPageUrl() const {
  return Format(IsRecorder(core_.DeviceType()) ? kRecorderInfoUrl : kCameraInfoUrl, TempValue());
}

long DeviceInfoService::Identify(std::unique_ptr<HttpChannel>& channel, Fn fn, bool during_login, CancelSlot* slot) {
  if (!channel) return core_.Fail(Lead::k1, Stage::k9, fn, 902);
  auto fail = [&](int32_t code) { return core_.Fail(code); };
  // The fields are filled in a copy and published at once when the page has
  // been read: other threads never see them half-filled or cleared, and a
  // failure leaves the previous identification in place.
  uint32_t detail = 704;  // stopped before the request began
  // The slot holds a plain pointer to the channel, so it is withdrawn as soon as the request
  // returns, before the caller can destroy the channel. When publishing is refused the request is
  // not run and detail keeps 704.
  if (slot == nullptr || slot->Publish(channel.get())) {
    detail = RunPath(*channel, InfoPageUrl());
    if (slot != nullptr) slot->Withdraw();
  }
  if (detail != 0) {
    // A device of another kind has no such page.
    return fail(ErrorCodeOf(Lead::k2, Stage::k2, fn, detail == 706 ? 615 : detail));
  }
  // All of found's copied fields are published below, so these two start from their present
  // values: whatever the page reading does not set is then written back unchanged instead of being
  // reset.
  const IdentityFields previous = core_.Identity();
  DeviceIdentity found;
  found.model_id = previous.model_id;
  found.wide_aspect = previous.wide_aspect;
  if (channel->BodyLength() < 1) {
    if (!during_login) return fail(ErrorCodeOf(Lead::k2, Stage::k2, fn, 639));
    // During login an empty page leaves the identification cleared.
    ClearIdentification(found);
  } else {
    const IdentificationResult result = IdentifyFromPage(channel->BodyText(), core_.DeviceType(), found);
    // The page parser supplies its own leading and stage digits, unlike the transport errors
    // above, which are reported as 2,2.
    if (result.detail != 0) {
      return fail(
          ErrorCodeFromDigits(result.stage.leading, result.stage.stage, fn, static_cast<uint32_t>(result.detail)));
    }
  }
  // The channel count and channel models are left out on purpose of this copy: they still belong
  // to the previous identification until DeriveChannelCount and LoadChannelModels run.
  core_.UpdateIdentity([&](IdentityFields& fields) {
    std::memcpy(fields.mac_address, found.mac_address, sizeof(fields.mac_address));
    std::memcpy(fields.version, found.version, sizeof(fields.version));
    std::memcpy(fields.model_name, found.model_name, sizeof(fields.model_name));
    fields.model_class = found.model_class;
    fields.model_id = found.model_id;
    fields.wide_aspect = found.wide_aspect;
  });
  return 0;
}

void DeviceInfoService::DeriveChannelCount() {
  const int32_t device_type = core_.DeviceType();
  core_.UpdateIdentity([&](IdentityFields& fields) {
    // The present count is an input as well, so the result may depend on it. The model class must
    // already be the one from Identify.
    fields.channel_count = tarn::DeriveChannelCount(fields.model_class, device_type, fields.channel_count);
  });
}

void DeviceInfoService::LoadChannelModels(CancelSlot* slot) {
  if (core_.DeviceType() != kCobalt) return;
  std::string page;
  // A failed fetch leaves the channel models from an earlier load in place.
  if (FetchPage(core_.Params(), Format(kHdrInfoUrl, TempValue()), kCamInfoFn, &page, slot) != 0) {
    core_.ClearLastError();
    return;
  }
  const int32_t channel_count = core_.Identity().channel_count;
  // The whole table is replaced at the end, so index 0 and the channels beyond the count are
  // published as 0. Channels count from 1, and the loop also stops at the table's size, whatever
  // count the session holds.
  int32_t models[kChannelSlots] = {};
  const ChannelEntryIndex entries(page);
  for (int32_t channel = 1; channel <= channel_count && channel < kChannelSlots; ++channel) {
    const auto model = entries.Find(ChannelKey::kModel, channel, kCamModelSize);
    if (!model) {
      // An absent entry is raised as an error for this channel but does not end the loop; the last
      // error is cleared once the table is published.
      core_.Fail(Lead::k2, Stage::k2, kCamInfoFn, kDetailMissingEntry);
      models[channel] = kModelIdNotIdentified;
      continue;
    }
    models[channel] = LookupChannelModelId(*model);
  }
  core_.UpdateIdentity(
      [&](IdentityFields& fields) { std::memcpy(fields.channel_model_id, models, sizeof(fields.channel_model_id)); });
  core_.ClearLastError();
}

long DeviceInfoService::FetchDeviceInfo(KivaraDeviceInfo* out, Fn fn) {
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  // A null record is refused as other members refuse a null output.
  if (out == nullptr && fn == Fn::kGetDeviceInfo) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1));
  std::unique_ptr<HttpChannel> channel = NewChannel();
  if (!channel) return core_.Fail(Lead::k1, Stage::k9, fn, 902);
  if (uint32_t detail = OpenChannel(*channel, core_.Params()); detail != 0) {
    return core_.Fail(Lead::k2, Stage::k2, fn, detail);
  }
  // Identify has recorded its error already, so it is not raised a second time here.
  if (Identify(channel, Fn::kGetDeviceInfo, false) != 0) return -1;
  channel.reset();
  if (out != nullptr) {
    const IdentityFields fields = core_.Identity();
    std::memcpy(out->MacAddress, fields.mac_address, sizeof(out->MacAddress));
    std::memcpy(out->Version, fields.version, sizeof(out->Version));
    out->ModelClass = fields.model_class;
    std::memcpy(out->ModelName, fields.model_name, sizeof(out->ModelName));
  }
  return 0;
}

// Sends no request. The checks run in the order login, mask, records, and the first that fails
// sets the refusal; a caller must look at it before using the rest of the query.
DeviceInfoService::CamQuery DeviceInfoService::PlanConnectedCamInfo(const char* mask,
                                                                  const KivaraConnectedCamInfo* records) const {
  CamQuery query;
  if (core_.State() != kLoggedIn) {
    query.refusal = ErrorCodeOf(Lead::k2, Stage::k1, kCamInfoFn, 601);
    return query;
  }
  // The fields are copied into the query so that the fill step works with the same channel count
  // and model name the mask was checked against, even if the session is identified again
  // meanwhile.
  query.fields = core_.Identity();
  const IdentityFields& fields = query.fields;
  // A null mask counts as empty and is refused below like one that selects no channel.
  const std::size_t length = mask == nullptr ? 0 : std::strlen(mask);
  bool any = false;
  for (std::size_t i = 0; i < length; ++i) {
    if (mask[i] != '1') continue;
    // Position i stands for channel i + 1. With a count of 3, "0101" is refused at its last
    // character (channel 4), while "0100" passes, since positions without a '1' may lie beyond the
    // count.
    if (static_cast<int32_t>(i + 1) > fields.channel_count) {
      query.refusal = ErrorCodeOf(Lead::k2, Stage::k1, kCamInfoFn, ArgDetail(1));
      return query;
    }
    any = true;
  }
  if (!any) {
    query.refusal = ErrorCodeOf(Lead::k2, Stage::k1, kCamInfoFn, ArgDetail(1));
    return query;
  }
  if (records == nullptr) {
    query.refusal = ErrorCodeOf(Lead::k2, Stage::k1, kCamInfoFn, ArgDetail(2));
    return query;
  }
  const int32_t device_type = core_.DeviceType();
  // A Cobalt model from 2 to 8 takes the recorder form, 12 and 13 the device form, like other
  // families. Any other Cobalt id, 9 for example, keeps kNone with no refusal, so the query
  // succeeds without reading anything.
  const bool recorder_form = device_type == kCobalt && fields.model_id >= 2 && fields.model_id <= 8;
  const bool device_form = device_type != kCobalt || fields.model_id == 12 || fields.model_id == 13;
  if (device_form) {
    // The device stands in for its cameras: connected while it answers.
    query.form = CamQuery::Form::kDevice;
    query.info_url = InfoPageUrl();
  } else if (recorder_form) {
    query.form = CamQuery::Form::kRecorder;
    query.hdrinfo_url = Format(kHdrInfoUrl, TempValue());
    const bool detail_page = fields.model_class == 2 || fields.model_class == 5 || fields.model_class == 6;
    query.netinfo_url = Format(detail_page ? kNetInfoDetailUrl : kNetInfoUrl, core_.Uid().c_str(), TempValue());
  }
  // Otherwise a Cobalt model that is not identified: nothing to read.
  return query;
}

// The mask must be non-null, as the plan has checked. Records are packed, not indexed by channel:
// "0101" with four channels fills records[0] for channel 2 and records[1] for channel 4, so the
// caller needs one record per '1'.
void DeviceInfoService::FillDeviceForm(const CamQuery& query, const char* mask, bool answered,
                                       KivaraConnectedCamInfo* records) {
  const IdentityFields& fields = query.fields;
  const std::size_t length = std::strlen(mask);
  KivaraConnectedCamInfo* record = records;
  for (std::size_t i = 0; i < length && static_cast<int32_t>(i + 1) <= fields.channel_count; ++i) {
    if (mask[i] != '1') continue;
    record->lChannel = static_cast<long>(i + 1);
    // The length is bounded by the array because the model name may fill it without a terminator.
    CopyTerminated(std::string_view(fields.model_name, strnlen(fields.model_name, sizeof(fields.model_name))),
                   record->CamModel, sizeof(record->CamModel));
    record->lStatus = answered ? kCamStatusConnected : kCamStatusNotConnected;
    ++record;
  }
}

int32_t DeviceInfoService::FillRecorderForm(const CamQuery&, const char* mask, std::string_view hdrinfo,
                                            std::string_view netinfo, KivaraConnectedCamInfo* records) {
  const std::size_t length = std::strlen(mask);
  // The index keeps views into hdrinfo, so that text must stay alive until the loop is done.
  const ChannelEntryIndex entries(hdrinfo);
  KivaraConnectedCamInfo* record = records;
  for (std::size_t i = 0; i < length; ++i) {
    if (mask[i] != '1') continue;
    const int32_t channel = static_cast<int32_t>(i + 1);
    record->lChannel = channel;
    // The status starts from what the caller's record holds, so a value that the readers leave
    // alone survives.
    int32_t status = static_cast<int32_t>(record->lStatus);
    ChannelRead read = ReadChannelTitle(entries, channel, record->CamTitle);
    // Title, model and address are read in turn, and the first failure skips the rest. A model
    // read that reports no camera also skips the address, without being an error.
    if (read.detail == 0) {
      read = ReadChannelModel(entries, channel, record->CamModel, status);
      if (read.detail == 0 && !read.no_camera) read = ReadChannelAddress(entries, netinfo, channel, status);
    }
    record->lStatus = status;
    // The error ends the whole fill. Records of earlier channels stay filled, and this one keeps
    // its channel number, status and whatever was read.
    if (read.detail != 0) return ErrorCodeOf(Lead::k2, Stage::k2, kCamInfoFn, static_cast<uint32_t>(read.detail));
    ++record;
  }
  return 0;
}

long DeviceInfoService::GetConnectedCamInfo(const char* mask, KivaraConnectedCamInfo* records, CancelSlot* slot) {
  // A query that the slot's owner cancelled is no failure of the device.
  auto fail = [&](int32_t code) -> long {
    if (slot == nullptr) return core_.Fail(code);
    if (!slot->Cancelled()) core_.Notify(code);
    return -1;
  };
  const CamQuery query = PlanConnectedCamInfo(mask, records);
  if (query.refusal != 0) return fail(query.refusal);
  const ConnectionParams params = core_.Params();
  if (query.form == CamQuery::Form::kDevice) {
    std::string page;
    // A failed fetch is an answer here, not an error: the selected channels are reported as not
    // connected and the call returns 0.
    FillDeviceForm(query, mask, FetchPage(params, query.info_url, kCamInfoFn, &page, slot) == 0, records);
    return 0;
  }
  if (query.form != CamQuery::Form::kRecorder) return 0;
  std::string hdrinfo;
  // Both pages are fetched before a record is written, so a failed fetch leaves the caller's
  // records untouched.
  if (int32_t code = FetchPage(params, query.hdrinfo_url, kCamInfoFn, &hdrinfo, slot); code != 0) return fail(code);
  std::string netinfo;
  if (int32_t code = FetchPage(params, query.netinfo_url, kCamInfoFn, &netinfo, slot); code != 0) return fail(code);
  if (int32_t code = FillRecorderForm(query, mask, hdrinfo, netinfo, records); code != 0) return fail(code);
  return 0;
}

}  // namespace tarn
