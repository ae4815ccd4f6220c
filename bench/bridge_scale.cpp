// kivara-bridge at scale: a Mosquitto broker, several kivara-sim processes
// with the simulated recorders, and one or more kivara-bridge processes that
// share the device list, each pinned to its CPUs. Measures the time until
// every device is online, the bridges' steady CPU, RSS and threads, and the
// delay from an alarm change at the recorders to its arrival at a
// subscriber, for every device.
//
//   tarnlib-bridge-scale --bridge PATH --sim PATH [--devices 1000] [--sims 10]
//     [--bridges 1] [--bridge-cpus 4,5] [--sim-cpus 8-14] [--broker-cpus 6]
//     [--channels N] [--measure 20] [--alarms 5]
//
// --bridge-cpus lists two CPUs per bridge (4,5,6,7 for two). Every process
// it starts ends with it (and with its death).
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "recorder_fleet.h"  // ParseCpuList, MonotonicNs

namespace {

using tarn::bench::MonotonicNs;
using tarn::bench::ParseCpuList;

// Writes the configuration files, starts the broker, the simulators and then the bridges as
// children, and times what reaches its own MQTT subscribers. The order in main matters: ports read
// from the simulators' logs go into the device list, and the subscribers connect before a bridge
// runs. Process owns a child and the pipe to its stdin, which carries the alarm commands.
// Subscriber is armed with Expect, filled by its network thread in On, then read with WaitAll and
// Arrivals. A device's index links it all: it fixes the name, port, simulator and arrival slot.
extern "C" char** environ;

// Defaults for a single bridge. ParseArgs overwrites them and insists on bridge and sim, which
// have no default.
struct Options {
  std::string bridge;
  std::string sim;
  std::string broker = "/usr/sbin/mosquitto";
  int devices = 1000;
  int sims = 10;
  int bridges = 1;
  // Taken in pairs, so the default serves one bridge; --bridges 2 needs a list of at least four
  // CPUs, or an empty one.
  std::vector<int> bridge_cpus = {4, 5};
  std::vector<int> sim_cpus = {8, 9, 10, 11, 12, 13, 14};
  std::vector<int> broker_cpus = {6};
  int channels = 0;  // 0: every channel
  int measure_s = 20;
  // Seconds between the wait for the devices and the CPU measurement, so that the login work is
  // not counted as steady load.
  int settle_s = 10;
  int alarms = 5;
  // Empty: main makes a temporary folder and removes it after a good run. A folder given by the
  // caller is kept.
  std::string dir;
};

// A child process pinned to cpus, killed with this one.
class Process {
 public:
  // Every early return in main relies on this to end the children started so far.
  ~Process() { Kill(); }
  // Forks and executes argv[0], which must be a path because execve does not search PATH. True
  // means only that the fork worked: a failed exec shows up later as exit status 127. The child's
  // output and errors both go to log, which is emptied first.
  bool Start(const std::vector<std::string>& argv, const std::vector<int>& cpus, const std::string& log,
             const std::vector<std::string>& env_extra, bool stdin_pipe) {
    // Argument and environment arrays are built before the fork, since a child forked from a
    // program with threads should not allocate memory. The string vectors must not change once the
    // pointers into them are taken.
    std::vector<std::string> args = argv;
    std::vector<char*> a;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), env_extra.begin(), env_extra.end());
    std::vector<char*> e;
    for (auto& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    int in[2] = {-1, -1};
    // Close-on-exec keeps these pipe ends out of children started later; a stray copy of the write
    // end would keep the reader from seeing end of file. The dup2 calls below clear the flag on
    // the child's own descriptors 0, 1 and 2.
    if (stdin_pipe && pipe2(in, O_CLOEXEC) != 0) return false;
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    // Taken before the fork for the child to compare with: if the parent dies before prctl takes
    // effect, no death signal comes, but getppid has changed and the child exits by itself.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      if (!cpus.empty()) sched_setaffinity(0, sizeof set, &set);
      if (stdin_pipe) dup2(in[0], 0);
      dup2(out, 1);
      dup2(out, 2);
      execve(a[0], a.data(), e.data());
      _exit(127);
    }
    close(out);
    // The parent drops the read end, so that a write fails once the child is gone instead of
    // filling a pipe nobody reads.
    if (stdin_pipe) {
      close(in[0]);
      in_ = in[1];
    }
    return pid_ > 0;
  }
  // Loops because a pipe may take only part of a long command list at a time. A failed write ends
  // it silently; this needs SIGPIPE ignored, as main does, or the signal would end the program.
  void Write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(in_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  void Signal(int s) {
    if (pid_ > 0) kill(pid_, s);
  }
  // Blocks until the child ends and gives its exit status, or -1 if a signal ended it. Forgetting
  // the pid keeps a later Kill from signalling an unrelated process that got the same number.
  int Wait() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Can be called repeatedly, and after Wait: both members are reset to -1. The waitpid reaps the
  // child so that no zombie stays behind.
  void Kill() {
    if (in_ >= 0) close(in_);
    in_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  // Write end of the child's stdin; -1 when it was started without a pipe.
  int in_ = -1;
};

// Reads until end of file without asking for a size, which matters for /proc files, as they report
// a size of 0. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// User and system time of a process, in seconds.
double CpuSeconds(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The second field is the command name in parentheses and may itself hold spaces or parentheses,
  // so counting starts after the last ')'. Skipping ") " makes the next word field 3; user and
  // system time are fields 14 and 15, in clock ticks.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Finds the line starting with "key:" and reads its number; atoll skips the padding and stops at
// the unit, so "VmRSS:   2048 kB" gives 2048. A missing key or a process that is gone gives 0.
long long StatusValue(pid_t pid, const std::string& key) {
  std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::atoll(line.c_str() + key.size() + 1);
  }
  return 0;
}

// Binds to port 0 on loopback, which makes the kernel choose an unused port, then asks which one
// it was. The socket is closed before returning so that the broker can bind the port itself.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// Pads to four digits, so index 7 becomes "d0007". Subscriber::On relies on this width when it
// splits a topic, which holds for indexes up to 9999.
std::string DeviceName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "d%04d", i);
  return name;
}

// The subscriber: the arrival time of the last message per topic that
// matches what the round waits for.
class Subscriber {
 public:
  // One slot per device index, where 0 means nothing has arrived yet.
  explicit Subscriber(int devices) : arrived_ns_(static_cast<std::size_t>(devices), 0) {}
  ~Subscriber() {
    if (m_ == nullptr) return;
    // Disconnected, the network thread ends by itself and is joined; a
    // forced stop would cancel it wherever it is, perhaps holding a lock.
    mosquitto_disconnect(m_);
    mosquitto_loop_stop(m_, false);
    mosquitto_destroy(m_);
  }
  // The callback is set before the network thread starts, so no message can slip past it. The
  // library keeps this as the callback's context, so the object must stay at its address. There is
  // a single connection attempt, and success means the subscription was sent, not that the broker
  // has confirmed it.
  bool Connect(int port, const std::string& filter) {
    m_ = mosquitto_new(nullptr, true, this);
    mosquitto_message_callback_set(m_, [](mosquitto*, void* self, const mosquitto_message* msg) {
      static_cast<Subscriber*>(self)->On(msg);
    });
    if (mosquitto_connect(m_, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS) return false;
    mosquitto_loop_start(m_);
    return mosquitto_subscribe(m_, nullptr, filter.c_str(), 1) == MOSQ_ERR_SUCCESS;
  }
  // What a message must hold to count, and which topic level names the
  // device ("kivara/dNNNN/..."). Clears the arrivals.
  void Expect(const std::string& leaf, const std::string& contains) {
    std::lock_guard<std::mutex> lock(mu_);
    leaf_ = leaf;
    contains_ = contains;
    std::fill(arrived_ns_.begin(), arrived_ns_.end(), 0);
    count_ = 0;
  }
  // Returns as soon as each device has a match, or false at the timeout; Arrivals then shows which
  // are missing by their zeros.
  bool WaitAll(int timeout_ms) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                        [&] { return count_ == arrived_ns_.size(); });
  }
  std::vector<int64_t> Arrivals() {
    std::lock_guard<std::mutex> lock(mu_);
    return arrived_ns_;
  }
  std::size_t messages() const { return messages_.load(); }

 private:
  // Runs on the library's network thread, hence the lock around the shared state. The clock is
  // read first, so that parsing and waiting for the lock do not add to the measured delay.
  void On(const mosquitto_message* msg) {
    const int64_t now = MonotonicNs();
    // Counted before any filtering: the retained-message check in main uses this total without
    // ever calling Expect.
    ++messages_;
    const std::string topic = msg->topic;
    // In "kivara/d0042/alarm" the number starts at offset 8 and the leaf "/alarm" at 12. The
    // length check keeps the compare at offset 12 from throwing on a short topic.
    if (topic.size() < 12 || topic.compare(0, 8, "kivara/d") != 0) return;
    const int index = std::atoi(topic.c_str() + 8);
    const std::string payload(static_cast<const char*>(msg->payload), static_cast<std::size_t>(msg->payloadlen));
    std::lock_guard<std::mutex> lock(mu_);
    if (index < 0 || index >= static_cast<int>(arrived_ns_.size())) return;
    if (topic.compare(12, std::string::npos, leaf_) != 0) return;
    if (payload.find(contains_) == std::string::npos) return;
    // Only a device's first match since Expect is kept, so repeats neither move its time nor raise
    // count_ twice. count_ thus equals the number of non-zero slots, which is what WaitAll tests.
    if (arrived_ns_[static_cast<std::size_t>(index)] == 0) {
      arrived_ns_[static_cast<std::size_t>(index)] = now;
      if (++count_ == arrived_ns_.size()) cv_.notify_all();
    }
  }

  mosquitto* m_ = nullptr;
  std::mutex mu_;
  std::condition_variable cv_;
  std::string leaf_;
  std::string contains_;
  std::vector<int64_t> arrived_ns_;
  std::size_t count_ = 0;
  std::atomic<std::size_t> messages_{0};
};

// Takes the value at the nearest rank in a sorted copy: with 100 values, p = 0.99 gives 98.01 +
// 0.5, cut to index 98, and p = 1.0 gives the maximum. No values give 0.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

// Reads name and value pairs. The CPU lists are parsed inside the conditions, so their branches
// are empty and a malformed list falls through to the error.
bool ParseArgs(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    const std::string v = argv[i + 1];
    if (k == "--bridge") o->bridge = v;
    else if (k == "--sim") o->sim = v;
    else if (k == "--broker") o->broker = v;
    else if (k == "--devices") o->devices = std::atoi(v.c_str());
    else if (k == "--sims") o->sims = std::atoi(v.c_str());
    else if (k == "--bridges") o->bridges = std::atoi(v.c_str());
    else if (k == "--channels") o->channels = std::atoi(v.c_str());
    else if (k == "--measure") o->measure_s = std::atoi(v.c_str());
    else if (k == "--settle") o->settle_s = std::atoi(v.c_str());
    else if (k == "--alarms") o->alarms = std::atoi(v.c_str());
    else if (k == "--dir") o->dir = v;
    // An empty list: no pinning.
    else if (k == "--bridge-cpus" && (v.empty() ? (o->bridge_cpus.clear(), true) : ParseCpuList(v, &o->bridge_cpus))) {
    } else if (k == "--sim-cpus" && (v.empty() ? (o->sim_cpus.clear(), true) : ParseCpuList(v, &o->sim_cpus))) {
    } else if (k == "--broker-cpus" && (v.empty() ? (o->broker_cpus.clear(), true) : ParseCpuList(v, &o->broker_cpus))) {
    } else {
      std::fprintf(stderr, "unknown or bad option %s %s\n", k.c_str(), v.c_str());
      return false;
    }
  }
  // The loop ignores a last name without a value, so the odd count is caught here. Text that is no
  // number became 0 in atoi and fails the minimum of 1 for devices, sims and bridges.
  if ((argc - 1) % 2 != 0 || o->bridge.empty() || o->sim.empty() || o->devices < 1 || o->sims < 1 ||
      o->bridges < 1 || (!o->bridge_cpus.empty() && o->bridge_cpus.size() < static_cast<std::size_t>(2 * o->bridges))) {
    std::fprintf(stderr,
                 "usage: tarnlib-bridge-scale --bridge PATH --sim PATH [--devices N] [--sims N] [--bridges N]\n"
                 "  [--bridge-cpus LIST (two per bridge)] [--sim-cpus LIST] [--broker-cpus LIST] [--channels N]\n"
                 "  [--measure S] [--settle S] [--alarms N] [--broker PATH] [--dir FOLDER]\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, &o)) return 2;
  // A simulator that dies early then makes Process::Write fail instead of ending this program.
  signal(SIGPIPE, SIG_IGN);
  mosquitto_lib_init();
  const bool own_dir = o.dir.empty();
  if (own_dir) {
    // mkdtemp fills in the X characters in place, so it needs a writable array rather than a
    // literal.
    char tmpl[] = "/tmp/bridge-scale-XXXXXX";
    o.dir = mkdtemp(tmpl);
  }
  std::printf("folder %s\n", o.dir.c_str());

  // The broker, without limits on what waits for the subscriber.
  const int port = FreePort();
  {
    // The inner scope closes the file, and so flushes it, before the broker reads it.
    std::ofstream conf(o.dir + "/mosquitto.conf");
    conf << "listener " << port << " 127.0.0.1\nallow_anonymous true\npersistence false\n"
         << "max_queued_messages 1000000\nmax_inflight_messages 0\n";
    // As root the broker would switch to its own user, which clears the
    // signal that ends it with this program: a run cut short would leave
    // it running.
    if (geteuid() == 0) conf << "user root\n";
  }
  Process broker;
  broker.Start({o.broker, "-c", o.dir + "/mosquitto.conf"}, o.broker_cpus, o.dir + "/mosquitto.log", {}, false);

  // The simulated recorders: Flint recorders, spread over the processes.
  std::vector<std::unique_ptr<Process>> sims;
  // Entry [s][k] is the device index of simulator s's device number k + 1. Dealt out in turn: with
  // 10 simulators, devices 3, 13 and 23 are the first three of simulator 3.
  std::vector<std::vector<int>> sim_devices(static_cast<std::size_t>(o.sims));
  std::vector<int> ports;
  for (int s = 0; s < o.sims; ++s) {
    std::vector<std::string> args = {o.sim};
    for (int i = s; i < o.devices; i += o.sims) {
      args.push_back("--device");
      args.push_back("flint");
      sim_devices[static_cast<std::size_t>(s)].push_back(i);
    }
    sims.push_back(std::make_unique<Process>());
    sims.back()->Start(args, o.sim_cpus, o.dir + "/sim" + std::to_string(s) + ".log", {}, true);
  }
  ports.assign(static_cast<std::size_t>(o.devices), 0);
  for (int s = 0; s < o.sims; ++s) {
    const std::string log = o.dir + "/sim" + std::to_string(s) + ".log";
    const std::size_t want = sim_devices[static_cast<std::size_t>(s)].size();
    std::vector<int> found;
    for (int t = 0; t < 600 && found.size() < want; ++t) {
      found.clear();
      std::istringstream in(ReadFile(log));
      for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find("listening on 127.0.0.1:");
        if (line.rfind("device ", 0) == 0 && at != std::string::npos) found.push_back(std::atoi(line.c_str() + at + 23));
      }
      if (found.size() < want) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (found.size() < want) {
      std::fprintf(stderr, "kivara-sim %d did not start its devices (see %s)\n", s, log.c_str());
      return 1;
    }
    for (std::size_t k = 0; k < want; ++k) ports[static_cast<std::size_t>(sim_devices[static_cast<std::size_t>(s)][k])] = found[k];
  }

  // One device list, shared by the bridges.
  {
    std::ofstream devices(o.dir + "/devices.toml");
    for (int i = 0; i < o.devices; ++i) {
      devices << "[[device]]\nname = \"" << DeviceName(i) << "\"\nfamily = \"flint\"\nhost = \"127.0.0.1\"\nport = "
              << ports[static_cast<std::size_t>(i)] << "\n";
      // Without --channels the key is left out of the list entirely; otherwise channels 1 to N are
      // written.
      if (o.channels > 0) {
        devices << "channels = [";
        for (int c = 1; c <= o.channels; ++c) devices << (c > 1 ? ", " : "") << c;
        devices << "]\n";
      }
    }
  }
  Subscriber alarms(o.devices);
  Subscriber online(o.devices);
  // Gives the broker time to listen, as Connect does not retry.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (!alarms.Connect(port, "kivara/+/alarm") || !online.Connect(port, "kivara/+/availability")) {
    std::fprintf(stderr, "cannot subscribe to the broker on port %d\n", port);
    return 1;
  }
  // Armed before the first bridge starts, so that an early device is not lost.
  online.Expect("/availability", "\"online\"");

  std::vector<std::unique_ptr<Process>> bridges;
  // Taken before the launches, so the time to online includes the bridges' own start.
  const int64_t start_ns = MonotonicNs();
  for (int b = 0; b < o.bridges; ++b) {
    const std::string config = o.dir + "/bridge" + std::to_string(b + 1) + ".toml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the bridge opens it. share_index counts from 1.
    std::ofstream(config) << "devices_file = \"devices.toml\"\n[bridge]\nid = \"b" << b + 1 << "\"\nshare_count = "
                          << o.bridges << "\nshare_index = " << b + 1 << "\n[broker]\nport = " << port
                          << "\n[device_defaults]\nuser = \"admin\"\npassword_env = \"SCALE_PASSWORD\"\n";
    std::vector<int> cpus;
    if (!o.bridge_cpus.empty()) {
      // Bridge b gets entries 2b and 2b + 1: with 4,5,6,7 the second bridge runs on 6 and 7.
      cpus = {o.bridge_cpus[static_cast<std::size_t>(2 * b)], o.bridge_cpus[static_cast<std::size_t>(2 * b + 1)]};
    }
    bridges.push_back(std::make_unique<Process>());
    bridges.back()->Start({o.bridge, "--config", config}, cpus, o.dir + "/bridge" + std::to_string(b + 1) + ".log",
                          {"SCALE_PASSWORD=admin"}, false);
  }
  // Gives up after 180 s. The run then still goes through the remaining phases, but ends with
  // status 1.
  const bool all_online = online.WaitAll(180000);
  const double online_s = static_cast<double>(MonotonicNs() - start_ns) / 1e9;
  std::vector<int64_t> online_at = online.Arrivals();
  std::size_t online_count = 0;
  for (int64_t t : online_at) online_count += t != 0 ? 1 : 0;
  std::printf("devices online: %zu of %d after %.1f s%s\n", online_count, o.devices, online_s,
              all_online ? "" : " (not all)");

  // Steady state: the polls only.
  std::this_thread::sleep_for(std::chrono::seconds(o.settle_s));
  // CPU times are totals since each process started, so they are sampled before and after. A
  // bridge that used 8 s of CPU in 20 s of wall time ran at 0.400 cores.
  std::vector<double> cpu0;
  for (auto& b : bridges) cpu0.push_back(CpuSeconds(b->pid()));
  const double broker0 = CpuSeconds(broker.pid());
  const int64_t t0 = MonotonicNs();
  std::this_thread::sleep_for(std::chrono::seconds(o.measure_s));
  const double wall = static_cast<double>(MonotonicNs() - t0) / 1e9;
  for (std::size_t b = 0; b < bridges.size(); ++b) {
    const pid_t pid = bridges[b]->pid();
    std::printf("bridge %zu: steady CPU %.3f cores (of its 2), RSS %.1f MB, peak %.1f MB, threads %lld\n", b + 1,
                (CpuSeconds(pid) - cpu0[b]) / wall, static_cast<double>(StatusValue(pid, "VmRSS")) / 1024.0,
                static_cast<double>(StatusValue(pid, "VmHWM")) / 1024.0, StatusValue(pid, "Threads"));
  }
  std::printf("broker: steady CPU %.3f cores\n", (CpuSeconds(broker.pid()) - broker0) / wall);

  // Alarm changes at every recorder at once, raised and cleared in turn.
  std::vector<double> delays_ms;
  std::size_t missed = 0;
  for (int round = 0; round < o.alarms; ++round) {
    const bool raise = round % 2 == 0;
    // Each raise and clear pair uses the next source: rounds 0, 2 and 4 raise sources 1, 2 and 3,
    // and round 6 starts again at 1. A late message about another source therefore does not count
    // for the current raise.
    const int source = 1 + (round / 2) % 3;
    alarms.Expect("/alarm", raise ? "\"active\":true,\"indication\":1,\"source\":" + std::to_string(source)
                                  : "\"active\":false");
    // Read before the first write, so the delay includes handing the commands to all simulators
    // one after another.
    const int64_t changed = MonotonicNs();
    for (int s = 0; s < o.sims; ++s) {
      // Collected into one text per simulator, so that its devices change as close together as
      // possible. The k here is the simulator's own device number, from 1.
      std::string commands;
      const std::size_t n = sim_devices[static_cast<std::size_t>(s)].size();
      for (std::size_t k = 1; k <= n; ++k) {
        commands += "alarm " + std::to_string(k) + (raise ? " raise " + std::to_string(source) + " 1\n" : " clear\n");
      }
      sims[static_cast<std::size_t>(s)]->Write(commands);
    }
    // The result is not needed: devices still at 0 after 15 s are counted as missed below and left
    // out of the percentiles.
    alarms.WaitAll(15000);
    const std::vector<int64_t> arrived = alarms.Arrivals();
    std::vector<double> round_ms;
    for (int64_t t : arrived) {
      if (t == 0) {
        ++missed;
      } else {
        round_ms.push_back(static_cast<double>(t - changed) / 1e6);
      }
    }
    std::printf("alarm %s %d: median %.0f ms, p99 %.0f ms, max %.0f ms, %zu missed\n", raise ? "raise" : "clear",
                round + 1, Percentile(round_ms, 0.5), Percentile(round_ms, 0.99), Percentile(round_ms, 1.0),
                arrived.size() - round_ms.size());
    delays_ms.insert(delays_ms.end(), round_ms.begin(), round_ms.end());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
  std::printf("alarm to subscriber over %d changes x %d devices: median %.0f ms, p99 %.0f ms, max %.0f ms, %zu missed\n",
              o.alarms, o.devices, Percentile(delays_ms, 0.5), Percentile(delays_ms, 0.99), Percentile(delays_ms, 1.0),
              missed);

  // The retained state a new subscriber gets.
  {
    Subscriber all(o.devices);
    all.Connect(port, "#");
    std::size_t last = 0;
    // Retained messages carry no end mark, so the count is taken as complete once it is above zero
    // and unchanged for 200 ms, with a limit of about 20 s.
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (all.messages() == last && last > 0) break;
      last = all.messages();
    }
    std::printf("retained messages: %zu\n", all.messages());
  }

  // SIGTERM: every device logged out and offline.
  const int64_t stop_ns = MonotonicNs();
  // All bridges are signalled before the first wait, so they shut down side by side and the time
  // is that of the slowest. The simulators and the broker are still running, for the logouts and
  // the offline messages.
  for (auto& b : bridges) b->Signal(SIGTERM);
  int worst = 0;
  for (auto& b : bridges) worst = std::max(worst, b->Wait());
  std::printf("SIGTERM: the bridges stopped in %.1f s, exit status %d\n",
              static_cast<double>(MonotonicNs() - stop_ns) / 1e9, worst);
  // The simulators end on a command through stdin; the broker is killed by its destructor when
  // main returns.
  for (auto& s : sims) s->Write("quit\n");
  for (auto& s : sims) s->Wait();
  const bool ok = all_online && missed == 0 && worst == 0;
  // The logs stay for a run that went wrong.
  if (ok && own_dir) {
    // With an error code the removal does not throw, so leftover files cannot change the result of
    // the run.
    std::error_code ignored;
    std::filesystem::remove_all(o.dir, ignored);
  }
  return ok ? 0 : 1;
}
