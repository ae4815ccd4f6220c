// One device on the broker: its session with the library, its state topics
// and its commands. It has no thread of its own: its work runs in its
// SerialQueue on the pool, and the library's listener calls (on the
// library's threads) only record what changed, publish it and post work.
//
// Life: the first login is posted at Start. While logged in, the listeners
// publish alarm, recording, camera-connection and operation changes. When
// the library says the session is lost (the status polls failed, the health
// check found the session ended, a camera stopped answering), the device
// goes offline, logs out what is left and logs in again after a pause that
// grows after each failed attempt and each quick loss (relogin_min doubling
// to relogin_max, back to relogin_min after a session of a minute or more).
// Stop ends every movement, logs out and then either marks the device
// offline (shutdown) or removes its retained topics (removed from the
// configuration).
#ifndef TARN_BRIDGE_DEVICE_WORKER_H_
#define TARN_BRIDGE_DEVICE_WORKER_H_

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "bridge/bridge_config.h"
#include "bridge/channel_plan.h"
#include "bridge/command.h"
#include "bridge/outbox.h"
#include "bridge/payloads.h"
#include "bridge/secret.h"
#include "bridge/topic_names.h"
#include "bridge/work_pool.h"
#include "kivara/kivara.h"
#include "kivara/kivara_values.h"

namespace tarn::bridge {

// What all devices share.
struct DeviceContext {
  const TopicNames& topics;
  std::string bridge_id;
  std::string discovery_prefix;
  Outbox& outbox;
  WorkPool& pool;
  Clock::duration relogin_min;
  Clock::duration relogin_max;
  long queued_commands;
};

// The result codes of refusals by the bridge itself; the library's own
// failures carry its (negative) error number.
namespace result_code {
inline constexpr long kOk = 0;
inline constexpr long kBadRequest = 1;     // malformed, unknown command or value out of range
inline constexpr long kUnknownDevice = 2;  // no such device on this bridge
inline constexpr long kOffline = 3;        // the device is not logged in
inline constexpr long kBusy = 4;           // too many commands wait for the device
inline constexpr long kStopping = 5;       // the bridge or the device is stopping
inline constexpr long kRefused = 6;        // the device cannot do it as asked (nothing sent)
}  // namespace result_code

// The payload of a command result.
std::string ResultPayload(const Json& id, std::string_view device, std::string_view command, long code,
                          std::string_view message);

class DeviceWorker : public IKivaraListener, public std::enable_shared_from_this<DeviceWorker> {
 public:
  // kShutdown: the device goes offline; kRemove: its retained topics are
  // removed from the broker; kReplace: they stay for the worker that takes
  // the device over (InheritTopics).
  enum class StopMode { kShutdown, kRemove, kReplace };

  DeviceWorker(DeviceConfig config, Secret password, const DeviceContext& context);
  ~DeviceWorker() override;
  DeviceWorker(const DeviceWorker&) = delete;
  DeviceWorker& operator=(const DeviceWorker&) = delete;

  const DeviceConfig& config() const { return config_; }
  const Secret& password() const { return password_; }

  void Start();
  // The retained topics of the worker this one replaces: those it does not
  // publish itself once logged in are removed. Before Start.
  void InheritTopics(std::set<std::string> topics) { inherited_ = std::move(topics); }
  // The retained topics published so far; after Stop.
  std::set<std::string> RetainedTopics();
  // Queues a command (refused at once when malformed or too many wait); its
  // result goes to P/DEVICE/result. Any thread.
  void Submit(ParsedCommand command);
  // Ends the device's work; done is called on a pool thread once it has.
  void Stop(StopMode mode, std::function<void()> done);
  // Cancels the library call in progress (a login or logout that waits for
  // a device that does not answer), so that Stop ends soon. Any thread.
  void Abort();

  // IKivaraListener, on the library's threads.
  long OnError(long code, const char* text) override;
  long OnDeviceStatus(long channel, long status) override;
  long OnOperationStatus(long channel, long status) override;
  long OnAlarmStatus(long source, long message, const char* time, long indication) override;
  long OnRecCtrlStatus(long channel, long status) override;

 private:
  enum class Phase { kConnecting, kOnline, kLost, kStopped };
  // Whether the first poll after a login is known to be complete, so that
  // channels it did not report can be published as 0 (see OnAlarmStatus).
  enum class Sync { kAwaitFirstPoll, kAwaitLaterPoll, kSynced };

  struct AlarmState {
    bool known = false;
    long indication = 0;
    long source = 0;
    long message = 0;
    std::string device_time;
  };
  struct ChannelValue {
    bool known = false;
    bool reported = false;  // since the last login
    long value = 0;
  };
  using Channels = std::array<ChannelValue, kivara::kMaxChannels + 1>;

  void Post(std::function<void(DeviceWorker&)> work);
  uint64_t PostAfter(Clock::duration delay, std::function<void(DeviceWorker&)> work);

  // Work in the queue.
  void LoginTask();
  void LostTask(std::string reason, long code);
  void RunCommand(const Command& command, const Json& id);
  long Execute(const Command& command, std::string* message);
  void EndMovement(long channel, uint64_t generation);
  bool PerChannelRecording();
  void StopTask(StopMode mode, const std::function<void()>& done);
  void ScheduleLogin(Clock::duration delay);
  void ArmSyncMarker();
  void SendResult(const Json& id, std::string_view command, long code, std::string_view message);

  // With mu_ held.
  void RetainLocked(const std::string& topic, std::string payload);
  void PublishAllLocked();
  void PublishAlarmLocked();
  void PublishRecordingLocked(long channel);
  void PublishCameraLocked(long channel);
  void PublishOperationLocked(long channel);
  void FinishSyncLocked();
  bool Publishes(const std::vector<long>& channels, long channel) const;
  void ReportLost(std::string reason, long code);

  // The library's last error, as code and text.
  long LastError(std::string* text);

  const DeviceConfig config_;
  const Secret password_;
  const DeviceContext context_;
  const std::shared_ptr<SerialQueue> queue_ = WorkPool::NewQueue();

  // The session. Created at Start and destroyed by Stop, in the queue; the
  // lock only keeps Abort from using it meanwhile.
  std::mutex device_mu_;
  std::unique_ptr<CKivara> device_;

  std::atomic<long> queued_{0};
  std::atomic<bool> stopping_{false};

  // Between the listener calls and the queue.
  std::mutex mu_;
  Phase phase_ = Phase::kConnecting;
  Sync sync_ = Sync::kAwaitFirstPoll;
  bool marker_armed_ = false;
  bool lost_pending_ = false;
  bool reachable_ = true;  // a camera or encoder answers its polls
  bool published_ = false;  // facts and plan known: state may be published
  DeviceFacts facts_;
  ChannelPlan plan_;
  bool discovery_sent_ = false;
  AlarmState alarm_;
  Channels recording_{};
  Channels camera_{};
  Channels operation_{};
  std::map<std::pair<long, long>, bool> aux_;
  std::set<std::string> retained_;
  std::set<std::string> inherited_;
  std::string offline_reason_;
  int errors_this_second_ = 0;
  Clock::time_point error_second_{};

  // The queue's own.
  Clock::duration relogin_delay_;
  bool lost_before_ = false;
  Clock::time_point logged_in_at_{};
  uint64_t login_timer_ = 0;
  struct Movement {
    uint64_t timer = 0;  // of its stop, or of the stop's confirmation
    uint64_t generation = 0;
    bool stopped = false;  // the stop was sent; the timer confirms it
  };
  std::map<long, Movement> movements_;  // by channel
  uint64_t movement_generation_ = 0;
  std::string last_login_failure_;
};

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_DEVICE_WORKER_H_
