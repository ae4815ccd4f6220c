/*
 * Runs the daemon's life from start to exit: Run brings up the broker link, starts a worker per
 * device, then waits for signals on its own thread. Commands arrive through the link's callback,
 * are parsed and are handed to the worker of that name, while results and availability leave
 * through the shared outbox. SIGHUP compares a newly loaded configuration with the running workers
 * and replaces only what differs. The device map and the stopping flag are shared with the
 * callback under one mutex. Shutdown stops devices first, then the link, then the pool.
 */
#include "bridge/bridge.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>

#include "bridge/log.h"
#include "kivara/kivara.h"

namespace tarn::bridge {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// The cast is needed because fractional seconds do not convert implicitly to the clock's integer
// ticks; 0.5 becomes half a second and anything below one tick is cut off.
Clock::duration Seconds(double s) { return duration_cast<Clock::duration>(std::chrono::duration<double>(s)); }

// How long the broker link may take to send the last state at shutdown.
constexpr milliseconds kFlushAtShutdown{5000};

std::string BridgeAvailability(bool online) {
  Json j = Json::object();
  j["state"] = online ? "online" : "offline";
  j["version"] = CKivara::LibraryVersion();
  return Dump(j);
}

// Counts the devices that have stopped.
class StopLatch {
 public:
  explicit StopLatch(std::size_t count) : left_(count) {}
  void Done() {
    std::lock_guard<std::mutex> lock(mu_);
    // The guard keeps a surplus call from wrapping the unsigned count around to a huge value.
    if (left_ > 0) --left_;
    cv_.notify_all();
  }
  bool WaitFor(Clock::duration timeout) {
    std::unique_lock<std::mutex> lock(mu_);
    // The predicate is tested before sleeping, so calls to Done made before the wait count, and a
    // latch built with 0 returns true at once.
    return cv_.wait_for(lock, timeout, [this] { return left_ == 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::size_t left_;
};

}  // namespace

// Members are initialised in their declaration order, so topics_, pool_ and context_ read the
// config_ member, which is already filled, and not the parameter it was moved from.
Bridge::Bridge(std::string config_path, BridgeConfig config)
    : config_path_(std::move(config_path)),
      config_(std::move(config)),
      topics_(config_.broker.topic_prefix, config_.bridge.id),
      pool_(config_.bridge.workers),
      context_{topics_,
               config_.bridge.id,
               config_.broker.discovery_prefix,
               outbox_,
               pool_,
               Seconds(config_.bridge.relogin_min_s),
               Seconds(config_.bridge.relogin_max_s),
               config_.bridge.queued_commands} {}

// The link is null when Run was not called or ended before creating it. After a normal Shutdown
// both stops run a second time here.
Bridge::~Bridge() {
  if (link_) link_->Stop(milliseconds(0));
  pool_.Stop();
}

bool Bridge::ReadDevicePassword(const DeviceConfig& config, Secret* password) {
  std::string error;
  std::string warning;
  if (!ReadSecret(config.password, password, &error, &warning)) {
    LogError(config.name + ": password: " + error);
    // The reason is retained as the device's offline state, so it can be read at the broker as
    // well as in the log.
    outbox_.Retain(topics_.Availability(config.name), AvailabilityPayload(false, "password: " + error));
    return false;
  }
  if (!warning.empty()) LogWarning(config.name + ": " + warning);
  return true;
}

void Bridge::StartDevice(const DeviceConfig& config, std::set<std::string> inherited) {
  Secret password;
  // A device whose password cannot be read gets no map entry, so the next reload finds it missing
  // and tries it again as an added one.
  if (!ReadDevicePassword(config, &password)) return;
  auto worker = std::make_shared<DeviceWorker>(config, password, context_);
  worker->InheritTopics(std::move(inherited));
  {
    // The worker is in the map before it starts, so commands can already find it while it is
    // starting.
    std::lock_guard<std::mutex> lock(devices_mu_);
    devices_[config.name] = worker;
  }
  worker->Start();
}

void Bridge::OnMessage(const std::string& topic, std::string_view payload) {
  const std::optional<CommandTopic> command = topics_.ParseCommandTopic(topic);
  if (!command) return;
  // Parsing comes before the lookup because the refusals below need the command's id and name.
  ParsedCommand parsed = command->json ? ParseJsonCommand(payload) : ParseSetCommand(command->levels, payload);
  std::shared_ptr<DeviceWorker> worker;
  bool stopping = false;
  {
    // The lock covers only the flag and the lookup. The copied shared pointer keeps the worker
    // alive through Submit even if a reload erases its entry meanwhile.
    std::lock_guard<std::mutex> lock(devices_mu_);
    stopping = stopping_;
    const auto it = devices_.find(command->device);
    if (it != devices_.end()) worker = it->second;
  }
  if (stopping) {
    outbox_.Event(topics_.BridgeResult(), ResultPayload(parsed.id, command->device, parsed.name,
                                                         result_code::kStopping, "the bridge is stopping"));
    return;
  }
  if (!worker) {
    outbox_.Event(topics_.BridgeResult(),
                  ResultPayload(parsed.id, command->device, parsed.name, result_code::kUnknownDevice,
                                "this bridge serves no device of that name"));
    return;
  }
  worker->Submit(std::move(parsed));
}

void Bridge::Reload() {
  BridgeConfig next;
  try {
    next = LoadConfig(config_path_);
  } catch (const ConfigError& e) {
    LogError(std::string("the configuration was not reloaded: ") + e.what());
    return;
  }
  // These values are compared but not adopted, so the warning comes back at every reload until a
  // restart or until the file is changed back.
  if (!(next.broker == config_.broker) || next.bridge.id != config_.bridge.id ||
      next.bridge.workers != config_.bridge.workers || next.bridge.relogin_min_s != config_.bridge.relogin_min_s ||
      next.bridge.relogin_max_s != config_.bridge.relogin_max_s ||
      next.bridge.queued_commands != config_.bridge.queued_commands) {
    LogWarning("the broker and bridge settings changed: they apply after a restart; the devices are reloaded now");
  }
  SetLogLevel(next.bridge.log_level);

  std::map<std::string, std::shared_ptr<DeviceWorker>> current;
  {
    // The comparison works on a copy, which lets the loops below change the map and call workers
    // without holding the mutex. With a and b running and b and c in the file, c is started, a is
    // removed and b is compared.
    std::lock_guard<std::mutex> lock(devices_mu_);
    current = devices_;
  }
  std::size_t added = 0, removed = 0, changed = 0;
  std::set<std::string> wanted;
  for (const DeviceConfig& d : next.devices) {
    wanted.insert(d.name);
    const auto it = current.find(d.name);
    if (it == current.end()) {
      StartDevice(d, {});
      ++added;
      continue;
    }
    Secret password;
    std::string error;
    std::string warning;
    const bool readable = ReadSecret(d.password, &password, &error, &warning);
    // The password is read again and compared as well, because the secret behind an unchanged
    // setting may have been replaced.
    if (it->second->config() == d && readable && password == it->second->password()) continue;
    if (!readable) {
      LogError(d.name + ": password: " + error + "; the device keeps its old settings");
      continue;
    }
    // A new session with the new settings; the new worker keeps those of
    // the old one's topics that it publishes too.
    ++changed;
    std::shared_ptr<DeviceWorker> old = it->second;
    {
      std::lock_guard<std::mutex> lock(devices_mu_);
      devices_.erase(d.name);
    }
    // The old session ends in its own queue while the new one logs in: two
    // sessions for a moment, never none.
    old->Stop(DeviceWorker::StopMode::kReplace, nullptr);
    auto worker = std::make_shared<DeviceWorker>(d, password, context_);
    worker->InheritTopics(old->RetainedTopics());
    {
      std::lock_guard<std::mutex> lock(devices_mu_);
      devices_[d.name] = worker;
    }
    worker->Start();
  }
  // Going through the copy leaves out devices added above, and erasing from devices_ does not
  // disturb the iteration.
  for (const auto& [name, worker] : current) {
    if (wanted.count(name) != 0) continue;
    ++removed;
    {
      std::lock_guard<std::mutex> lock(devices_mu_);
      devices_.erase(name);
    }
    worker->Stop(DeviceWorker::StopMode::kRemove, nullptr);
  }
  config_.devices = next.devices;
  LogInfo("configuration reloaded: " + std::to_string(added) + " added, " + std::to_string(removed) + " removed, " +
          std::to_string(changed) + " changed, " + std::to_string(next.devices.size()) + " served of " +
          std::to_string(next.devices_listed));
}

void Bridge::Shutdown() {
  std::map<std::string, std::shared_ptr<DeviceWorker>> devices;
  {
    std::lock_guard<std::mutex> lock(devices_mu_);
    // The flag is set under the same lock as the copy, so a command handled later is answered as
    // stopping and not submitted.
    stopping_ = true;
    devices = devices_;
  }
  LogInfo("stopping: logging out of " + std::to_string(devices.size()) + " devices");
  // Each callback shares ownership of the latch, so one that runs after both waits have timed out
  // still has a valid object.
  auto latch = std::make_shared<StopLatch>(devices.size());
  for (const auto& [name, worker] : devices) worker->Stop(DeviceWorker::StopMode::kShutdown, [latch] { latch->Done(); });
  if (!latch->WaitFor(Seconds(config_.bridge.stop_timeout_s))) {
    // Devices that do not answer: their logins and logouts are cut short.
    LogWarning("devices still stopping after " + std::to_string(config_.bridge.stop_timeout_s) +
               " s: cancelling their requests");
    // Abort goes to every worker, finished or not; the second wait is bounded, so shutdown goes on
    // even if some never report.
    for (const auto& [name, worker] : devices) worker->Abort();
    latch->WaitFor(std::chrono::seconds(10));
  }
  // Queued after the devices have had their time to stop and before the link is stopped, which
  // gets up to five seconds to send it.
  outbox_.Retain(topics_.BridgeAvailability(), BridgeAvailability(false));
  link_->Stop(kFlushAtShutdown);
  pool_.Stop();
  {
    std::lock_guard<std::mutex> lock(devices_mu_);
    devices_.clear();
  }
}

int Bridge::Run(int signal_fd) {
  BrokerLink::Setup setup;
  setup.broker = config_.broker;
  {
    std::string error;
    std::string warning;
    if (!ReadSecret(config_.broker.password, &setup.password, &error, &warning)) {
      LogError("broker password: " + error);
      return kExitConfig;
    }
    if (!warning.empty()) LogWarning("broker: " + warning);
  }
  setup.will_topic = topics_.BridgeAvailability();
  // The will has the same topic and payload as the state retained at shutdown, so readers see one
  // form of offline in both cases.
  setup.will_payload = BridgeAvailability(false);
  setup.subscriptions = topics_.CommandSubscriptions();
  link_ = std::make_unique<BrokerLink>(std::move(setup), outbox_,
                                       [this](const std::string& topic, std::string_view payload) {
                                         OnMessage(topic, payload);
                                       });
  std::string error;
  // No device has been started yet, so a failure can return without Shutdown.
  if (!link_->Start(&error)) {
    LogError(error);
    return kExitConfig;
  }
  outbox_.Retain(topics_.BridgeAvailability(), BridgeAvailability(true));
  LogInfo("serving " + std::to_string(config_.devices.size()) + " of " + std::to_string(config_.devices_listed) +
          " devices (share " + std::to_string(config_.bridge.share_index) + " of " +
          std::to_string(config_.bridge.share_count) + ") on " + config_.broker.host + ":" +
          std::to_string(config_.broker.port) + " below " + config_.broker.topic_prefix + "/");
  for (const DeviceConfig& d : config_.devices) StartDevice(d, {});

  for (;;) {
    pollfd fd{signal_fd, POLLIN, 0};
    if (poll(&fd, 1, -1) < 0) {
      if (errno == EINTR) continue;
      LogError(std::string("poll: ") + std::strerror(errno));
      Shutdown();
      return kExitFailure;
    }
    signalfd_siginfo info{};
    // A failed or short read goes back to poll instead of acting on an incomplete record.
    if (read(signal_fd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    if (info.ssi_signo == SIGHUP) {
      LogInfo("SIGHUP: reloading " + config_path_);
      // Reload runs on this thread, so it cannot overlap Shutdown, and config_ is changed without
      // a lock.
      Reload();
      continue;
    }
    LogInfo(std::string(info.ssi_signo == SIGTERM ? "SIGTERM" : "SIGINT") + ": stopping");
    break;
  }
  Shutdown();
  LogInfo("stopped");
  return kExitOk;
}

}  // namespace tarn::bridge
