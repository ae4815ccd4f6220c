// One owner per port: a second server cannot bind a simulated device's port,
// also while the device is down; a device that is down refuses connections
// and serves again once it is up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>

#include "sim/http_server.h"
#include "sim/sim_device.h"

namespace tarn::sim {
namespace {

DeviceConfig Camera() {
  DeviceConfig config;
  config.family = Family::kCamera;
  return config;
}

// errno of binding a fresh socket with the option to 127.0.0.1:port; 0 when
// it could bind (and listen).
int BindError(int port, int option) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  if (option != 0) setsockopt(fd, SOL_SOCKET, option, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int error = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) error = errno;
  close(fd);
  return error;
}

// errno of connecting to 127.0.0.1:port; 0 when it connects.
int ConnectError(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int error = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
  close(fd);
  return error;
}

int GetStatus(int port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  client.set_basic_auth("admin", "admin");
  client.set_connection_timeout(2);
  const auto result = client.Get(path.c_str());
  return result ? result->status : -1;
}

void ExpectPortHeld(int port) {
  for (int option : {0, SO_REUSEADDR, SO_REUSEPORT}) {
    EXPECT_EQ(BindError(port, option), EADDRINUSE) << "socket option " << option << " bound port " << port;
  }
}

TEST(PortOwnerTest, ASecondServerOnATakenPortFailsWithTheReason) {
  SimDevice first(Camera());
  try {
    SimDevice second(Camera(), "127.0.0.1", first.port());
    ADD_FAILURE() << "a second device listens on " << first.port();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "127.0.0.1:" + std::to_string(first.port()) + " is already in use");
  }
  ExpectPortHeld(first.port());
  EXPECT_EQ(GetStatus(first.port(), "/cgi-bin/getinfo?FILE=1"), 200);  // the first one still serves

  HttpServer other;
  EXPECT_FALSE(other.Start([](const ReceivedRequest&, httplib::Response&) {}, "127.0.0.1", first.port()));
  EXPECT_NE(other.error().find("already in use"), std::string::npos) << other.error();
  EXPECT_FALSE(HttpServer().Start([](const ReceivedRequest&, httplib::Response&) {}, "192.0.2.1", 0));
}

// A device going down and up on a port it picked and on one it was given,
// after serving (the closed connections linger on the port meanwhile).
TEST(PortOwnerTest, DownRefusesConnectionsAndKeepsThePortUntilUp) {
  for (const bool given : {false, true}) {
    SCOPED_TRACE(given ? "given port" : "picked port");
    auto device = std::make_unique<SimDevice>(Camera());
    if (given) {
      const int port = device->port();
      EXPECT_EQ(GetStatus(port, "/cgi-bin/getinfo?FILE=1"), 200);
      device.reset();
      device = std::make_unique<SimDevice>(Camera(), "127.0.0.1", port);
    }
    const int port = device->port();
    EXPECT_EQ(GetStatus(port, "/cgi-bin/getinfo?FILE=1"), 200);
    ASSERT_TRUE(device->Down());
    EXPECT_EQ(device->reach(), SimDevice::Reach::kDown);
    EXPECT_EQ(ConnectError(port), ECONNREFUSED);
    ExpectPortHeld(port);
    const std::size_t logged = device->RequestLog().size();
    ASSERT_TRUE(device->Up());
    EXPECT_EQ(device->reach(), SimDevice::Reach::kUp);
    EXPECT_EQ(GetStatus(port, "/cgi-bin/getinfo?FILE=1&TEMP=2"), 200);
    ASSERT_EQ(device->RequestLog().size(), logged + 1);
    EXPECT_EQ(device->RequestLog().back().target, "/cgi-bin/getinfo?FILE=1&TEMP=2");
    ExpectPortHeld(port);
  }
}

}  // namespace
}  // namespace tarn::sim
