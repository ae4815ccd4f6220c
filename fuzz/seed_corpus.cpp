// Writes a seed corpus for every fuzz target from the answers of the
// simulated devices: seed_corpus <folder> makes <folder>/<target>/<n> for
// each target (the name of its source without "_fuzz.cpp"), in the input
// form that target reads.
//
// The pages come from the devices' models directly, without a server: each
// family in several models and states, logged in where the page needs a
// session.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/basic_auth.h"
#include "sim/device_model.h"

namespace fs = std::filesystem;
using tarn::sim::DeviceConfig;
using tarn::sim::DeviceModel;
using tarn::sim::Family;

namespace {

using Corpus = std::map<std::string, std::vector<std::string>>;

// One GET of the model, as the server would hand it over.
std::string Get(DeviceModel& model, const std::string& target) {
  tarn::sim::ReceivedRequest request;
  request.method = "GET";
  request.target = target;
  const std::size_t q = target.find('?');
  request.path = target.substr(0, q);
  request.query = q == std::string::npos ? "" : target.substr(q + 1);
  request.headers.emplace("Authorization", "Basic " + tarn::sim::Base64Encode("admin:admin"));
  return model.Handle(request).body;
}

// A recorder session that gets its UID at once.
std::string LogIn(DeviceModel& model) {
  model.SetLoginMode(tarn::sim::LoginMode::kDirectUid);
  const std::string answer = Get(model, "/cgi-bin/start.cgi?UID=-1&TEMP=1");
  const std::size_t at = answer.find("?UID=");
  if (at == std::string::npos) return "-1";
  const std::size_t end = answer.find('&', at);
  return answer.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
}

// The first byte of a log_answer input: the family (byte mod 5), the log
// kind (bits 3-4) and the record count less one (bits 5-7).
std::string LogSelector(int family, int kind, int count) {
  for (int b = 0; b < 256; ++b) {
    if (b % 5 == family && ((b >> 3) & 3) == kind && ((b >> 5) & 7) + 1 == count) {
      return std::string(1, static_cast<char>(b));
    }
  }
  return std::string(1, '\0');
}

DeviceConfig Config(Family family, const std::string& model_text, bool wide = false) {
  DeviceConfig config;
  config.family = family;
  config.model_text = model_text;
  config.wide_aspect = wide;
  return config;
}

void Recorders(Corpus& corpus) {
  const std::pair<Family, const char*> models[] = {
      {Family::kBrisk, "BRK-1650"},  {Family::kBrisk, "BRK-0950H"}, {Family::kCobalt, "CBT-1603"},
      {Family::kCobalt, "CBT-3205"}, {Family::kCobalt, "CBT-6407"}, {Family::kCobalt, "CBT-1612"},
      {Family::kFlint, "FLT-1610"},
  };
  for (const auto& [family, text] : models) {
    DeviceModel model(Config(family, text));
    const std::string info = Get(model, "/cgi-bin/getinfo.cgi?TEMP=1");
    corpus["identification"].push_back(std::string(1, static_cast<char>(family)) + info);

    // Login answers: the key, the UID, a refusal at each step, the error page.
    corpus["login_answer"].push_back(Get(model, "/cgi-bin/start.cgi?UID=-1&TEMP=1"));
    model.SetForcedLoginError("E3", tarn::sim::LoginStep::kStart);
    corpus["login_answer"].push_back(Get(model, "/cgi-bin/start.cgi?UID=-1&TEMP=1"));
    model.SetForcedLoginError("");
    corpus["login_answer"].push_back(Get(model, "/cgi-bin/ulogin.cgi?USER=x&PASS=y&KEY=z&TEMP=1"));
    const std::string uid = LogIn(model);
    corpus["login_answer"].push_back(Get(model, "/cgi-bin/start.cgi?UID=-1&TEMP=1"));

    // The pages the current-information store reads, under every reader.
    for (const std::string& page : {info, Get(model, "/cgi-bin/as_getinfo.cgi?FILE=1&TEMP=1"),
                                    Get(model, "/cgi-bin/status.cgi?UID=" + uid + "&HTML=as_status.html&TEMP=1")}) {
      for (char reader = 0; reader < 4; ++reader) corpus["info_pages"].push_back(std::string(1, reader) + page);
    }
    // Time zone and summer time: the mode alone, and programmed periods.
    corpus["time_zone_answer"].push_back(Get(model, "/cgi-bin/as_getinfo.cgi?FILE=1&TEMP=1"));
    model.SetTimeZoneIndex(40);
    model.SetSummerTime(2);
    model.SetSummerPeriod(1, "2603290200", "2610250300");
    model.SetSummerPeriod(10, "3503250200", "3510280300");
    corpus["time_zone_answer"].push_back(Get(model, "/cgi-bin/as_getinfo.cgi?FILE=1&TEMP=1"));
    const std::string sdk = "/cgi-bin/status.cgi?UID=" + uid + "&HTML=sdk_status.html&TEMP=1";
    const std::string as = "/cgi-bin/status.cgi?UID=" + uid + "&HTML=as_status.html&TEMP=1";
    corpus["status_text"].push_back(Get(model, sdk));
    corpus["status_value"].push_back(Get(model, sdk));
    corpus["status_value"].push_back(Get(model, as));
    corpus["time_zone_answer"].push_back(Get(model, as));
    model.RaiseAlarm(3, 7, 2);
    model.SetRecording(0, true);
    corpus["status_value"].push_back(Get(model, sdk));
    corpus["status_value"].push_back(Get(model, as));
    if (family == Family::kCobalt) {
      // Channel entries with a camera connected, one unreachable, one removed.
      model.DisconnectCamera(2);
      model.RemoveCamera(3);
      // The port-forwarding page with forwarding on and off, read for a
      // forwarded channel, one that is not and one beyond the device.
      const std::string forwarding = "/cgi-bin/nwportforward.cgi?UID=" + uid + "&HTML=sdk_portforwarding.html&TEMP=1";
      model.SetForwardedPort(1, 8081);
      for (bool on : {true, false}) {
        model.SetPortForwarding(on);
        const std::string page = Get(model, forwarding);
        for (char channel : {1, 2, 65}) corpus["port_forward_answer"].push_back(std::string(1, channel) + page);
      }
      const std::string hdrinfo = Get(model, "/cgi-bin/hdrinfo.cgi?TEMP=1");
      for (const char* page : {"netinfo.html", "nwinfodetail.html"}) {
        const std::string net = Get(model, "/cgi-bin/netinfo.cgi?UID=" + uid + "&HTML=" + page + "&TEMP=1");
        for (char channel : {1, 2, 3}) corpus["info_page"].push_back(std::string(1, channel) + hdrinfo + "|" + net);
      }
    }
    // A search over the seeded events: the state pages, the count not
    // ready, a full first page and the next one; then a motion search.
    model.SetSearchPace(1, 1);
    const std::string all(64, '1');
    Get(model, "/cgi-bin/search.cgi?UID=" + uid + "&KIND=EVENT&STARTTIME=000101000000&ENDTIME=341231235959&CAM=" + all +
                   "&EMERGENCY=ON&MANUAL=ON&SCHEDULE=ON&TRM=ON&COM=ON&CAMALM=ON&VMD=ON&LOSS=ON&SDBACKUP=ON&TEMP=1");
    const std::string list = "/cgi-bin/list.cgi?PC=QT84&UID=" + uid;
    corpus["result_page"].push_back(
        Get(model, "/cgi-bin/search.cgi?PC=QT84&UID=" + uid + "&OPERATE=1&HTML=sdk_searchstat.html&TEMP=1"));
    corpus["result_page"].push_back(Get(model, list + "&PAGE=TOP&OPERATE=1&HTML=sdk_searchstat.html&TEMP=1"));
    corpus["result_page"].push_back(Get(model, list + "&HTML=sdk_searchrslt.html&TEMP=1"));
    corpus["result_page"].push_back(Get(model, list + "&HTML=sdk_searchrslt.html&TEMP=1"));
    Get(model, list + "&PAGE=PREV&OPERATE=1&HTML=sdk_searchstat.html&TEMP=1");
    corpus["result_page"].push_back(Get(model, list + "&HTML=sdk_searchrslt.html&TEMP=1"));
    model.SetSearchPace(0, 0);
    Get(model, "/cgi-bin/search.cgi?UID=" + uid + "&KIND=VMD&STARTTIME=000101000000&ENDTIME=341231235959&CAM=1" +
                   "&HOW=0&MASK=0&SENSITIVE_A=2&A_X1=0&A_Y1=0&A_X2=15&A_Y2=15&SENSITIVE_B=0&B_X1=0&B_Y1=0&B_X2=0" +
                   "&B_Y2=0&SENSITIVE_C=0&C_X1=0&C_Y1=0&C_X2=0&C_Y2=0&SENSITIVE_D=0&D_X1=0&D_Y1=0&D_X2=0&D_Y2=0" +
                   "&HSIZE=640&VSIZE=480&AREA1=1&SH1=0&SV1=0&EH1=640&EV1=480&AREA2=0&SH2=0&SV2=0&EH2=0&EV2=0" +
                   "&AREA3=0&SH3=0&SV3=0&EH3=0&EV3=0&AREA4=0&SH4=0&SV4=0&EH4=0&EV4=0&TEMP=1");
    corpus["result_page"].push_back(Get(model, list + "&HTML=sdk_searchrslt.html&TEMP=1"));
    // The logs that the login, the alarm and the recording filled, read as
    // every family and for a few record counts.
    const char* kinds[][2] = {{"ACCESS", "sdk_accesslog.html"},
                              {"NW", "sdk_networklog.html"},
                              {"ERR", "sdk_errorlog.html"},
                              {"EVENT", "sdk_eventlog.html"}};
    for (int kind = 0; kind < 4; ++kind) {
      const std::string log = Get(
          model, "/cgi-bin/loglist.cgi?UID=" + uid + "&KIND=" + kinds[kind][0] + "&HTML=" + kinds[kind][1] + "&TEMP=1");
      for (int count : {1, 8}) corpus["log_answer"].push_back(LogSelector(static_cast<int>(family), kind, count) + log);
    }
    // A session the device ended, and one it no longer knows.
    model.ForceLogoutAll();
    corpus["status_text"].push_back(Get(model, sdk));
    model.ExpireSessions();
    corpus["status_text"].push_back(Get(model, sdk));
  }
}

void CamerasAndEncoders(Corpus& corpus) {
  const std::tuple<Family, const char*, bool> models[] = {
      {Family::kCamera, "CM-104", false},  {Family::kCamera, "CM-110", true},  {Family::kCamera, "CM-130", false},
      {Family::kEncoder, "EN-202", false}, {Family::kEncoder, "EN-203", true},
  };
  for (const auto& [family, text, wide] : models) {
    DeviceModel model(Config(family, text, wide));
    const std::string info = "/cgi-bin/getinfo?FILE=1&page=1";
    corpus["identification"].push_back(std::string(1, static_cast<char>(family)) + Get(model, info));
    corpus["aux_status"].push_back(Get(model, info));
    for (const std::string& page : {Get(model, info), Get(model, "/cgi-bin/setdata")}) {
      for (char reader = 0; reader < 4; ++reader) corpus["info_pages"].push_back(std::string(1, reader) + page);
    }
    corpus["time_zone_answer"].push_back(Get(model, "/cgi-bin/setdata"));
    model.SetTimeZoneIndex(70);
    model.SetSummerTime(1);
    corpus["time_zone_answer"].push_back(Get(model, "/cgi-bin/setdata"));
    for (const char* aux : {"open", "close", "off", "alarm 1 open"}) {
      model.SetAuxText(aux);
      corpus["aux_status"].push_back(Get(model, info));
    }
    if (family != Family::kCamera) continue;
    corpus["position_answer"].push_back(Get(model, "/cgi-bin/absget?TEMP=1"));
    model.SetCameraPosition({3599, -300, 360, 9999});
    corpus["position_answer"].push_back(Get(model, "/cgi-bin/absget?TEMP=1"));
    model.SetCameraPosition({0, 900, 10, 14});
    corpus["position_answer"].push_back(Get(model, "/cgi-bin/absget?TEMP=1"));
  }
}

// The port-forwarding page of a Cobalt recorder; the first byte of a
// port_forward_answer input is the channel (byte mod 70).
void PortForwarding(Corpus& corpus) {
  DeviceModel model(Config(Family::kCobalt, "CBT-1604", false));
  model.SetForwardedPort(1, 8081);
  model.SetForwardedPort(2, 65535);
  const std::string uid = LogIn(model);
  const std::string target = "/cgi-bin/nwportforward.cgi?UID=" + uid + "&HTML=sdk_portforwarding.html&TEMP=1";
  for (bool on : {true, false}) {
    model.SetPortForwarding(on);
    const std::string page = Get(model, target);
    for (char channel : {'\x01', '\x02', '\x05', '\x45'}) corpus["port_forward_answer"].push_back(channel + page);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_corpus <folder>\n");
    return 2;
  }
  Corpus corpus;
  try {
    Recorders(corpus);
    CamerasAndEncoders(corpus);
    PortForwarding(corpus);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "seed_corpus: %s\n", e.what());
    return 1;
  }
  for (const auto& [target, seeds] : corpus) {
    const fs::path folder = fs::path(argv[1]) / target;
    fs::create_directories(folder);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      std::ofstream out(folder / ("sim-" + std::to_string(i)), std::ios::binary);
      out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
      if (!out) {
        std::fprintf(stderr, "seed_corpus: cannot write %s\n", folder.c_str());
        return 1;
      }
    }
    std::printf("%s: %zu seeds\n", target.c_str(), seeds.size());
  }
  return 0;
}
