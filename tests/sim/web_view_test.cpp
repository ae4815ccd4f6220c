// The web view's server: what it shows, which requests it refuses, and that
// its commands act as console commands do, no more.
#include "sim/web_view.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "sim/sim_device.h"

namespace tarn::sim {
namespace {

using Json = nlohmann::json;

// Runs the web view over a console with two simulated devices, and compares what the view answers
// over HTTP with the devices' own state. Commands go in by POST to /api/command and reach the
// devices through the console; /api/state gives the state and the request log as one JSON
// document, and /api/events sends both as a stream. The members are destroyed in reverse order:
// the view first, then the console, then the devices whose raw pointers the console was given.
class WebViewTest : public ::testing::Test {
 protected:
  WebViewTest() {
    DeviceConfig config;
    config.family = Family::kFlint;
    recorder_ = std::make_unique<SimDevice>(config);
    config.family = Family::kCamera;
    camera_ = std::make_unique<SimDevice>(config);
    // The order here numbers the devices: the recorder is 1 in commands and index 0 in the JSON,
    // the camera is 2 and index 1.
    console_ = std::make_unique<SimConsole>(std::vector<SimDevice*>{recorder_.get(), camera_.get()});
    web_ = std::make_unique<WebView>(*console_, nullptr);
    std::string error;
    // Port 0 lets the system pick a free port, which the tests then read from port(). EXPECT is
    // used because a fatal gtest assertion returns from its function and cannot stand in a
    // constructor.
    EXPECT_TRUE(web_->Start("127.0.0.1", 0, &error)) << error;
  }

  httplib::Result Post(const std::string& body, const httplib::Headers& headers = {},
                       const std::string& type = "application/json") {
    httplib::Client client("127.0.0.1", web_->port());
    return client.Post("/api/command", headers, body, type.c_str());
  }

  Json State() {
    httplib::Client client("127.0.0.1", web_->port());
    const auto result = client.Get("/api/state");
    if (!result || result->status != 200) return Json();
    // With exceptions turned off, a body that is not JSON gives a discarded value instead of a
    // throw. Like the null value above, it fails the caller's is_object() check.
    return Json::parse(result->body, nullptr, false);
  }

  std::unique_ptr<SimDevice> recorder_;
  std::unique_ptr<SimDevice> camera_;
  std::unique_ptr<SimConsole> console_;
  std::unique_ptr<WebView> web_;
};

TEST_F(WebViewTest, ServesItsPageWithAPolicyThatKeepsOtherSitesOut) {
  httplib::Client client("127.0.0.1", web_->port());
  for (const char* path : {"/", "/app.js", "/style.css", "/favicon.svg"}) {
    const auto page = client.Get(path);
    ASSERT_TRUE(page) << path;
    EXPECT_EQ(page->status, 200) << path;
    EXPECT_FALSE(page->body.empty()) << path;
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
  }
  EXPECT_NE(client.Get("/")->body.find("<script src=\"app.js\""), std::string::npos);
  EXPECT_EQ(client.Get("/app.js")->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(client.Get("/nothing.js")->status, 404);
  EXPECT_EQ(client.Get("/../CMakeLists.txt")->status, 404);

  // A name of another site that resolves to this machine is refused.
  for (const char* host : {"attacker.example:80", "", "localhost"}) {
    const auto refused = client.Get("/api/state", {{"Host", host}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403) << host;
  }
  // The bare name localhost was refused above; with the view's port added it is accepted, so the
  // port counts in the comparison as well.
  const std::string port = std::to_string(web_->port());
  EXPECT_EQ(client.Get("/api/state", {{"Host", "localhost:" + port}})->status, 200);
}

TEST_F(WebViewTest, ShowsTheDevicesAndTheirRequestsWithPasswordsHidden) {
  httplib::Client device("127.0.0.1", recorder_->port());
  device.set_basic_auth("admin", "admin");
  ASSERT_TRUE(device.Get("/cgi-bin/ulogin.cgi?USER=abc&PASS=s3cret&KEY=k1"));
  const Json doc = State();
  ASSERT_TRUE(doc.is_object());
  const Json& devices = doc["state"]["devices"];
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0]["family"], "flint");
  EXPECT_EQ(devices[0]["reach"], "up");
  EXPECT_EQ(devices[0]["recorder"], true);
  EXPECT_EQ(devices[1]["family"], "camera");
  EXPECT_EQ(devices[1]["channels"].size(), 1u);
  EXPECT_EQ(devices[1]["channels"][0]["zoom"], 10);
  const Json& log = doc["log"];
  // One entry for the one request that a device received; fetching the state from the view adds
  // none to it.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["device"], 1);
  EXPECT_EQ(log[0]["target"], "/cgi-bin/ulogin.cgi?USER=abc&PASS=***&KEY=k1");
  // Searches the whole document, so the password may not turn up in the state part either.
  EXPECT_EQ(doc.dump().find("s3cret"), std::string::npos);
}

TEST_F(WebViewTest, CommandsActThroughTheConsoleButCannotStopTheProgram) {
  const auto raised = Post(R"({"command": "alarm 1 raise 4 1"})");
  ASSERT_TRUE(raised);
  EXPECT_EQ(Json::parse(raised->body), (Json{{"ok", true}, {"reply", "alarm raised\n"}}));
  // In "alarm 1 raise 4 1" the first 1 picks the recorder and the 4 becomes the alarm's source. It
  // is read from the model and from the view's JSON, and both must show it.
  EXPECT_EQ(recorder_->model().State().alarm.source, 4);
  EXPECT_EQ(State()["state"]["devices"][0]["alarm"]["source"], 4);

  const auto down = Post(R"({"command": "down 2"})");
  ASSERT_TRUE(down);
  EXPECT_EQ(camera_->reach(), SimDevice::Reach::kDown);
  EXPECT_EQ(State()["state"]["devices"][1]["reach"], "down");
  EXPECT_EQ(State()["state"]["devices"][1]["behaviour"], "down");

  const auto typo = Post(R"({"command": "alram 1 clear"})");
  EXPECT_EQ(Json::parse(typo->body)["ok"], false);
  // The second command has blanks around its word, so the refusal has to hold for padded input
  // too.
  for (const char* stop : {R"({"command": "quit"})", R"({"command": "  exit "})"}) {
    const auto refused = Post(stop);
    ASSERT_TRUE(refused);
    EXPECT_EQ(Json::parse(refused->body), (Json{{"ok", false}, {"reply", "the web view cannot stop kivara-sim\n"}}));
  }
}

TEST_F(WebViewTest, CommandsFromOtherSitesOrNotAsJsonAreRefused) {
  // Built at run time because the port is known only after Start.
  const std::string own = "http://127.0.0.1:" + std::to_string(web_->port());
  const struct {
    std::string type;
    httplib::Headers headers;
    std::string body;
    int status;
  } cases[] = {
      // A plain form post needs no preflight, so it never runs a command.
      {"text/plain", {}, R"({"command": "alarm 1 clear"})", 415},
      {"application/x-www-form-urlencoded", {}, "command=alarm+1+clear", 415},
      {"application/json", {{"Origin", "http://attacker.example"}}, R"({"command": "alarm 1 clear"})", 403},
      {"application/json", {{"Sec-Fetch-Site", "cross-site"}}, R"({"command": "alarm 1 clear"})", 403},
      {"application/json", {}, R"({"cmd": "alarm 1 clear"})", 400},
      {"application/json", {}, "alarm 1 clear", 400},
      {"application/json", {{"Origin", own}, {"Sec-Fetch-Site", "same-origin"}}, R"({"command": "state 1"})", 200},
  };
  // Source 2 is the marker for the whole table: a refused clear that ran after all would change
  // it. The one accepted case sends a state command, which leaves the alarm as it is.
  recorder_->model().RaiseAlarm(2, 1);
  for (const auto& c : cases) {
    const auto answer = Post(c.body, c.headers, c.type);
    ASSERT_TRUE(answer) << c.body;
    EXPECT_EQ(answer->status, c.status) << c.type << " " << c.body;
  }
  EXPECT_EQ(recorder_->model().State().alarm.source, 2);  // no refused command cleared it
}

TEST_F(WebViewTest, AStreamSendsTheStateAndNewRequestsAndEndsWhenTheViewStops) {
  // Guards stream, which the reader thread appends to while the test thread searches it.
  std::mutex mu;
  std::string stream;
  auto received = [&] {
    std::lock_guard<std::mutex> lock(mu);
    return stream;
  };
  auto wait_for = [&](const std::string& text) {
    // Gives up after 300 rounds of 10 ms, about 3 s, without reporting it; text that never came
    // shows up in the checks at the end.
    for (int i = 0; i < 300 && received().find(text) == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  std::thread reader([&] {
    httplib::Client client("127.0.0.1", web_->port());
    // In seconds, and longer than either wait of about 3 s, so a quiet stream does not end the
    // read first.
    client.set_read_timeout(10);
    client.Get("/api/events", [&](const char* data, size_t length) {
      std::lock_guard<std::mutex> lock(mu);
      stream.append(data, length);
      // Returning false would make the client drop the stream.
      return true;
    });
  });
  // The camera is asked only once the stream is open, so its request has to arrive as a new log
  // event.
  wait_for("event: state");
  httplib::Client device("127.0.0.1", camera_->port());
  device.set_basic_auth("admin", "admin");
  ASSERT_TRUE(device.Get("/cgi-bin/camctrl?preset=2"));
  wait_for("preset=2");
  web_->Stop();  // ends the stream: the reader returns
  reader.join();
  const std::string all = received();
  // rfind with position 0 is a prefix test: the stream has to open with the retry time and then
  // the state.
  EXPECT_EQ(all.rfind("retry: 1000\n\nevent: state\ndata: {\"devices\":", 0), 0u) << all.substr(0, 80);
  // The match depends on the key order device, method, n. Device 2 is the camera.
  EXPECT_NE(all.find("event: log\ndata: [{\"device\":2,\"method\":\"GET\",\"n\":1,"), std::string::npos) << all;
  EXPECT_NE(all.find("\"target\":\"/cgi-bin/camctrl?preset=2\""), std::string::npos);
  EXPECT_NE(all.find("\"preset\":2"), std::string::npos);  // the state after the recall
}

}  // namespace
}  // namespace tarn::sim
