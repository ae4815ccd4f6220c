// A scripted device that answers the pages of a login and of the status
// polls from texts the test can change while the session runs.
#ifndef TARN_TESTS_SUPPORT_SCRIPTED_RECORDER_H_
#define TARN_TESTS_SUPPORT_SCRIPTED_RECORDER_H_

#include <mutex>
#include <string>
#include <vector>

#include "kivara/kivara.h"
#include "sim/scripted_device.h"

namespace tarn::testing {

// Information pages as the families write them.
std::string RecorderInfoPage(long device_type, const std::string& model_text);
std::string CameraInfoPage(const std::string& model_with_prefix, const std::string& ratio = "4_3");
// A first login answer carrying a login key, and a login answer with a UID.
std::string KeyAnswer(const std::string& key);
std::string UidAnswer(const std::string& uid);
// An answer with the status and the body.
sim::ScriptedAnswer ScriptedPage(int status, std::string body);

class ScriptedRecorder {
 public:
  struct Pages {
    std::string getinfo;
    std::string start;   // answer of start.cgi
    std::string ulogin;  // answer of ulogin.cgi
    std::string sdk_status = "SYSPSDADDR:1234\r\nALARMSRC:0\r\nALARMMSG:0\r\nALARMIND:0\r\n";
    std::string as_status;
    std::string hdrinfo;
    std::string netinfo;
    int getinfo_status = 200;
    int as_status_status = 200;
  };

  // A device of the family: a recorder logs in with key "K3y" and gets UID
  // "UID0001"; a camera or encoder needs no login. serving_threads: see
  // sim::ScriptedDevice.
  ScriptedRecorder(long device_type, const std::string& model_text, std::size_t serving_threads = 0);

  Pages Get();
  template <typename Fn>
  void Change(Fn fn) {
    std::lock_guard<std::mutex> lock(mu_);
    fn(pages_);
  }

  sim::ScriptedDevice& device() { return device_; }
  KivaraNetworkParam Params() const;
  long device_type() const { return device_type_; }
  // Targets ("path?query") received so far, and those of one path.
  std::vector<std::string> Targets() const { return device_.Targets(); }
  std::vector<std::string> TargetsOf(const std::string& path) const;

 private:
  sim::ScriptedAnswer Page(const std::string& body, int status = 200);

  long device_type_;
  std::mutex mu_;
  Pages pages_;
  sim::ScriptedDevice device_;
};

// As_status text with one REC_%02dCH line per channel and the device clock.
std::string AsStatusPage(const std::vector<int>& recording, const std::string& year = "26");

}  // namespace tarn::testing

#endif  // TARN_TESTS_SUPPORT_SCRIPTED_RECORDER_H_
