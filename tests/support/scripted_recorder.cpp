/*
 * Keeps a set of page texts suited to the device type and installs handlers that read them for
 * each request. The handlers and Change both take mu_, so an altered text shows whole in the next
 * answer and never half written. Paths whose answer a test has no text for, such as logout.cgi and
 * rec.cgi, get a fixed OK.
 */
#include "support/scripted_recorder.h"

#include <cstdio>
#include <utility>

#include "support/kivara_test_util.h"

namespace tarn::testing {

std::string RecorderInfoPage(long device_type, const std::string& model_text) {
  // Type 0 closes the version line with "</NOBR>", the other types with "<BR>" alone.
  const std::string version_end = device_type == 0 ? "</NOBR>" : "<BR>";
  return "<HTML><BODY><NOBR>MAC= 00:80:45:12:34:56</NOBR><BR>\r\n"
         "<NOBR>VERSION= 2.10" +
         version_end +
         "\r\n"
         "<NOBR>MODEL " +
         model_text + "</NOBR>\r\n</BODY></HTML>\r\n";
}

std::string CameraInfoPage(const std::string& model_with_prefix, const std::string& ratio) {
  return "MAC=00:80:45:aa:bb:cc\r\nVERSION=1.05\r\nMODEL=" + model_with_prefix + "\r\nratio=" + ratio + "\r\n";
}

std::string KeyAnswer(const std::string& key) {
  return "<HTML><SCRIPT>var strKey = \"" + key + "\";</SCRIPT></HTML>\r\n";
}

std::string UidAnswer(const std::string& uid) {
  return "<HTML><A HREF=\"/cgi-bin/main.cgi?UID=" + uid + "&TEMP=1\">next</A></HTML>\r\n";
}

sim::ScriptedAnswer ScriptedPage(int status, std::string body) {
  sim::ScriptedAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

std::string AsStatusPage(const std::vector<int>& recording, const std::string& year) {
  // MM occurs twice, first as the month and then as the minute, so the order of the lines carries
  // meaning.
  std::string page = "YY=" + year + "\r\nMM=12\r\nDD=22\r\nHH=17\r\nMM=05\r\nSS=09\r\n";
  char line[32];
  for (std::size_t i = 0; i < recording.size(); ++i) {
    // Channels count from 1 with two digits: {0, 1} gives REC_01CH=0 and REC_02CH=1.
    std::snprintf(line, sizeof(line), "REC_%02zuCH=%d\r\n", i + 1, recording[i]);
    page += line;
  }
  return page;
}

ScriptedRecorder::ScriptedRecorder(long device_type, const std::string& model_text, std::size_t serving_threads)
    : device_type_(device_type), device_("127.0.0.1", serving_threads) {
  // Types 0, 1 and 4 get the recorder page. The others get the camera page, where the model
  // carries a prefix: "CM-104" is written as MODEL=KV-CM-104.
  const bool recorder = device_type == 0 || device_type == 1 || device_type == 4;
  pages_.getinfo = recorder ? RecorderInfoPage(device_type, model_text) : CameraInfoPage("KV-" + model_text);
  pages_.start = KeyAnswer("K3y");
  pages_.ulogin = UidAnswer("UID0001");
  pages_.as_status = AsStatusPage(std::vector<int>(16, 0));
  // Makes a handler for one text of Pages. It captures the pointer to member and not the text,
  // which is therefore looked up at request time and follows later changes.
  auto page_of = [this](std::string Pages::*member) {
    return [this, member](const sim::ReceivedRequest&) {
      std::lock_guard<std::mutex> lock(mu_);
      return Page(pages_.*member);
    };
  };
  // Written out instead of using page_of, because this page also has a status that a test can
  // change. The path without ".cgi" below serves the same page.
  device_.SetHandler("/cgi-bin/getinfo.cgi", [this](const sim::ReceivedRequest&) {
    std::lock_guard<std::mutex> lock(mu_);
    return Page(pages_.getinfo, pages_.getinfo_status);
  });
  device_.SetHandler("/cgi-bin/getinfo", [this](const sim::ReceivedRequest&) {
    std::lock_guard<std::mutex> lock(mu_);
    return Page(pages_.getinfo, pages_.getinfo_status);
  });
  device_.SetHandler("/cgi-bin/start.cgi", page_of(&Pages::start));
  device_.SetHandler("/cgi-bin/ulogin.cgi", page_of(&Pages::ulogin));
  device_.SetHandler("/cgi-bin/hdrinfo.cgi", page_of(&Pages::hdrinfo));
  device_.SetHandler("/cgi-bin/netinfo.cgi", page_of(&Pages::netinfo));
  device_.SetAnswer("/cgi-bin/settimeout.cgi", Page("OK\r\n"));
  device_.SetAnswer("/cgi-bin/logout.cgi", Page("OK\r\n"));
  device_.SetAnswer("/cgi-bin/alarm.cgi", Page("OK\r\n"));
  device_.SetAnswer("/cgi-bin/alarm_reset", Page("OK\r\n"));
  device_.SetAnswer("/cgi-bin/rec.cgi", Page("OK\r\n"));
  device_.SetHandler("/cgi-bin/status.cgi", [this](const sim::ReceivedRequest& request) {
    std::lock_guard<std::mutex> lock(mu_);
    // One path serves two pages, told apart by the HTML query value; only the as_status page has a
    // status of its own.
    if (request.QueryValue("HTML") == "as_status.html") return Page(pages_.as_status, pages_.as_status_status);
    return Page(pages_.sdk_status);
  });
}

sim::ScriptedAnswer ScriptedRecorder::Page(const std::string& body, int status) {
  sim::ScriptedAnswer answer;
  answer.status = status;
  answer.body = body;
  return answer;
}

ScriptedRecorder::Pages ScriptedRecorder::Get() {
  // Change holds this same mutex while it runs its function, so that function must not call Get:
  // std::mutex cannot be locked twice by one thread.
  std::lock_guard<std::mutex> lock(mu_);
  return pages_;
}

KivaraNetworkParam ScriptedRecorder::Params() const { return DefaultParams(device_type_, device_.port()); }

std::vector<std::string> ScriptedRecorder::TargetsOf(const std::string& path) const {
  std::vector<std::string> out;
  for (const std::string& target : device_.Targets()) {
    // The path must be followed by the end or by '?', so asking for "/cgi-bin/getinfo" does not
    // also collect "/cgi-bin/getinfo.cgi".
    if (target.compare(0, path.size(), path) == 0 && (target.size() == path.size() || target[path.size()] == '?')) {
      out.push_back(target);
    }
  }
  return out;
}

}  // namespace tarn::testing
