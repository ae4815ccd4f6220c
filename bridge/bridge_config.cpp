/*
 * Turns TOML text into a checked BridgeConfig and throws ConfigError at the first value that
 * cannot be used. LoadConfig reads the file and works out its folder; ParseConfig then goes
 * through the tables with a TableReader for each, whose typed getters leave the default in place
 * when a key is missing. The getters also record the keys they were asked for, so Finish has to
 * come after the last read of a table. Device defaults are read before the device lists because a
 * device starts as a copy of them. The lists are merged and checked for double names before
 * ShareOf picks this bridge's devices.
 */
#include "bridge/bridge_config.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "bridge/topic_names.h"
#include "kivara/kivara_values.h"

namespace tarn::bridge {
namespace {

// A row serves both directions: ParseFamily searches by name, FamilyName by number, so a new
// family needs only its row here to be known to both.
struct FamilyName_ {
  const char* name;
  long family;
};

// KivaraNetworkParam::DeviceType of each family.
constexpr FamilyName_ kFamilies[] = {
    {"brisk", kivara::device_type::kBrisk},   {"cobalt", kivara::device_type::kCobalt},
    {"camera", kivara::device_type::kCamera}, {"encoder", kivara::device_type::kEncoder},
    {"flint", kivara::device_type::kFlint},
};

std::string Where(const std::string& source, const toml::source_region& region) {
  std::string text = source;
  if (region.begin.line > 0) {
    text += ":" + std::to_string(region.begin.line) + ":" + std::to_string(region.begin.column);
  }
  return text;
}

// One table of the file: typed reads that refuse a value of the wrong type
// or out of range, and, at the end, every key that nothing read (a
// misspelled key is an error, not a silent default).
class TableReader {
 public:
  // Keeps references to the table and the source name, so both must outlive the reader; only the
  // table's display name is held by value.
  TableReader(const toml::table& table, std::string name, const std::string& source)
      : table_(table), name_(std::move(name)), source_(source) {}

  [[noreturn]] void Fail(const toml::node& node, const std::string& what) const {
    throw ConfigError(Where(source_, node.source()) + ": " + what);
  }

  // Marks the key as known even when it is absent. Null means absent, and the getters below turn
  // that into false without touching *out, which is how defaults survive.
  const toml::node* Find(std::string_view key) {
    known_.insert(std::string(key));
    return table_.get(key);
  }

  bool String(std::string_view key, std::string* out, std::size_t max_length = 255) {
    const toml::node* node = Find(key);
    if (node == nullptr) return false;
    const auto* value = node->as_string();
    if (value == nullptr) Fail(*node, Name(key) + " must be a text");
    const std::string& text = value->get();
    // The limit counts bytes, not characters: a two-byte UTF-8 letter uses up two.
    if (text.size() > max_length) Fail(*node, Name(key) + " is longer than " + std::to_string(max_length));
    for (char c : text) {
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
      // would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) Fail(*node, Name(key) + " holds a control character");
    }
    *out = text;
    return true;
  }

  bool Integer(std::string_view key, long min, long max, long* out) {
    const toml::node* node = Find(key);
    if (node == nullptr) return false;
    const auto* value = node->as_integer();
    if (value == nullptr) Fail(*node, Name(key) + " must be a whole number");
    const int64_t v = value->get();
    // The check is made on the 64-bit value, before narrowing, so a number too large for long is
    // refused instead of wrapping into the range.
    if (v < min || v > max) Fail(*node, Name(key) + " must be from " + std::to_string(min) + " to " + std::to_string(max));
    *out = static_cast<long>(v);
    return true;
  }

  // For int fields. The caller's min and max must themselves fit an int, since the value is
  // narrowed with no further check.
  bool Integer(std::string_view key, long min, long max, int* out) {
    long v = 0;
    if (!Integer(key, min, max, &v)) return false;
    *out = static_cast<int>(v);
    return true;
  }

  // Seconds, as a whole or a decimal number.
  bool Seconds(std::string_view key, double min, double max, double* out) {
    const toml::node* node = Find(key);
    if (node == nullptr) return false;
    double v = 0;
    if (const auto* i = node->as_integer()) {
      v = static_cast<double>(i->get());
    } else if (const auto* f = node->as_floating_point()) {
      v = f->get();
    } else {
      Fail(*node, Name(key) + " must be a number of seconds");
    }
    // Written as a negated "inside the range" because TOML allows nan: a comparison with nan is
    // false, so nan fails here, while "v < min || v > max" would let it through.
    if (!(v >= min && v <= max)) {
      std::ostringstream range;
      range << Name(key) << " must be from " << min << " to " << max << " seconds";
      Fail(*node, range.str());
    }
    *out = v;
    return true;
  }

  bool Bool(std::string_view key, bool* out) {
    const toml::node* node = Find(key);
    if (node == nullptr) return false;
    const auto* value = node->as_boolean();
    if (value == nullptr) Fail(*node, Name(key) + " must be true or false");
    *out = value->get();
    return true;
  }

  // A list of distinct whole numbers from min to max.
  bool IntegerList(std::string_view key, long min, long max, std::vector<long>* out) {
    const toml::node* node = Find(key);
    if (node == nullptr) return false;
    const auto* array = node->as_array();
    if (array == nullptr) Fail(*node, Name(key) + " must be a list of numbers");
    std::vector<long> values;
    for (const toml::node& element : *array) {
      const auto* value = element.as_integer();
      if (value == nullptr) Fail(element, Name(key) + " must hold whole numbers only");
      const int64_t v = value->get();
      if (v < min || v > max) {
        Fail(element, Name(key) + " holds " + std::to_string(v) + "; each must be from " + std::to_string(min) +
                          " to " + std::to_string(max));
      }
      // A linear search is enough, as distinct values within the callers' ranges keep the list to
      // 256 entries at most.
      if (std::find(values.begin(), values.end(), v) != values.end()) {
        Fail(element, Name(key) + " holds " + std::to_string(v) + " twice");
      }
      values.push_back(static_cast<long>(v));
    }
    // Sorted so that the order in the file does not matter: [3, 1, 2] and [1, 2, 3] give equal
    // DeviceConfigs under operator==.
    std::sort(values.begin(), values.end());
    *out = std::move(values);
    return true;
  }

  // The password source: password_env or password_file, not both.
  bool Password(SecretSource* out) {
    // Filled apart and assigned whole, so a device's password_file replaces a password_env copied
    // from the defaults instead of standing beside it.
    SecretSource source;
    const bool env = String("password_env", &source.env);
    const bool file = String("password_file", &source.file, 4096);
    if (env && file) Fail(*table_.get("password_file"), "give password_env or password_file, not both");
    // Looked up without Find, only to give a more helpful message than the "unknown key" that
    // Finish would report.
    if (table_.contains("password")) {
      Fail(*table_.get("password"),
           "a password is not kept in the configuration: name an environment variable (password_env) or a file "
           "(password_file)");
    }
    // An empty name counts as given, so it is refused here rather than taken as "no password
    // source".
    if (env && source.env.empty()) Fail(*table_.get("password_env"), "password_env is empty");
    if (file && source.file.empty()) Fail(*table_.get("password_file"), "password_file is empty");
    if (!env && !file) return false;
    *out = source;
    return true;
  }

  // Null when the table is absent. The result points into the parsed file and needs a TableReader
  // of its own, since Finish here checks only that the key is known, not what the table holds.
  const toml::table* SubTable(std::string_view key) {
    const toml::node* node = Find(key);
    if (node == nullptr) return nullptr;
    const auto* table = node->as_table();
    if (table == nullptr) Fail(*node, Name(key) + " must be a table");
    return table;
  }

  // Throws for the first key that nothing asked for.
  void Finish() const {
    // Compares with what Find recorded, so a key read only after this call would be reported as
    // unknown.
    for (const auto& [key, node] : table_) {
      if (known_.count(std::string(key.str())) == 0) {
        throw ConfigError(Where(source_, key.source()) + ": unknown key \"" + Printable(key.str()) + "\" in " + name_);
      }
    }
  }

 private:
  std::string Name(std::string_view key) const { return name_ + "." + std::string(key); }

  const toml::table& table_;
  std::string name_;
  const std::string& source_;
  std::set<std::string> known_;
};

// Letters, digits, '-' and '_': safe as a topic level and as an object id of
// the discovery messages.
bool IsNameText(std::string_view text) {
  // The ranges are spelled out because std::isalnum depends on the locale and could admit other
  // letters.
  if (text.empty() || text.size() > 64) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

bool IsHostText(std::string_view text) {
  if (text.empty() || text.size() > 255) return false;
  // Printable ASCII without blanks. Bytes from 0x80 up fail whether char is signed (negative, so
  // below ' ') or unsigned (above 0x7f). Nothing is looked up here.
  return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// Turns the parser's own exception into ConfigError, so callers have one type to catch for syntax
// and for wrong values.
toml::table ParseToml(std::string_view text, const std::string& source_name) {
  try {
    return toml::parse(text, source_name);
  } catch (const toml::parse_error& e) {
    throw ConfigError(Where(source_name, e.source()) + ": " + std::string(e.description()));
  }
}

// Binary mode hands the bytes to the parser unchanged.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ReadBridge(TableReader& r, BridgeSettings* b) {
  // The text is stored before it is checked; that does no harm, as a failed check throws and the
  // half-filled settings are dropped.
  if (r.String("id", &b->id, 64) && !IsNameText(b->id)) {
    r.Fail(*r.Find("id"), "bridge.id must be 1 to 64 letters, digits, '-' or '_'");
  }
  r.Integer("workers", 1, 256, &b->workers);
  std::string level;
  if (r.String("log_level", &level) && !ParseLogLevel(level, &b->log_level)) {
    r.Fail(*r.Find("log_level"), "bridge.log_level must be error, warning, info or debug");
  }
  r.Integer("share_count", 1, 1000, &b->share_count);
  r.Integer("share_index", 1, 1000, &b->share_index);
  // Checked once both are read, since either may come first in the file. The default index 1
  // cannot exceed a count of at least 1, so a failing index was given in the file and Find returns
  // its node.
  if (b->share_index > b->share_count) {
    r.Fail(*r.Find("share_index"), "bridge.share_index must be from 1 to share_count");
  }
  r.Seconds("relogin_min", 0.05, 3600, &b->relogin_min_s);
  r.Seconds("relogin_max", 0.05, 3600, &b->relogin_max_s);
  // Raised instead of refused: relogin_min = 45 alone would otherwise clash with the default
  // maximum of 30; it gives 45 for both.
  if (b->relogin_max_s < b->relogin_min_s) b->relogin_max_s = b->relogin_min_s;
  r.Seconds("stop_timeout", 0.1, 600, &b->stop_timeout_s);
  r.Integer("queued_commands", 1, 1000, &b->queued_commands);
}

void ReadBroker(TableReader& r, BrokerConfig* b, const std::string& source) {
  if (r.String("host", &b->host) && !IsHostText(b->host)) r.Fail(*r.Find("host"), "broker.host is not a host name");
  r.Integer("port", 1, 65535, &b->port);
  r.String("client_id", &b->client_id, 23 * 4);
  r.String("user", &b->user);
  r.Password(&b->password);
  r.Integer("qos", 0, 2, &b->qos);
  if (r.String("topic_prefix", &b->topic_prefix, 100) && !IsTopicPrefix(b->topic_prefix)) {
    r.Fail(*r.Find("topic_prefix"),
           "broker.topic_prefix must be topic levels without '+', '#', empty levels or a leading '$'");
  }
  // Unlike topic_prefix this may be empty, which turns the discovery messages off, so emptiness is
  // tested before the topic check.
  if (r.String("discovery_prefix", &b->discovery_prefix, 100) && !b->discovery_prefix.empty() &&
      !IsTopicPrefix(b->discovery_prefix)) {
    r.Fail(*r.Find("discovery_prefix"), "broker.discovery_prefix must be empty or topic levels as topic_prefix");
  }
  r.Integer("keepalive", 5, 3600, &b->keepalive_s);
  r.Seconds("reconnect_min", 0.05, 3600, &b->reconnect_min_s);
  r.Seconds("reconnect_max", 0.05, 3600, &b->reconnect_max_s);
  // The same rule as for the relogin times; BrokerLink's growing pause relies on the maximum not
  // being below the minimum.
  if (b->reconnect_max_s < b->reconnect_min_s) b->reconnect_max_s = b->reconnect_min_s;
  if (const toml::table* tls = r.SubTable("tls")) {
    TableReader t(*tls, "broker.tls", source);
    t.String("ca_file", &b->tls.ca_file, 4096);
    t.String("ca_path", &b->tls.ca_path, 4096);
    t.String("cert_file", &b->tls.cert_file, 4096);
    t.String("key_file", &b->tls.key_file, 4096);
    t.Bool("insecure", &b->tls.insecure);
    // The presence of the table asks for TLS, but enabled() looks only at the CA settings. Without
    // this check a table holding just insecure = true would leave the connection unencrypted.
    if (!b->tls.enabled()) t.Fail(*tls, "broker.tls needs ca_file or ca_path");
    if (b->tls.cert_file.empty() != b->tls.key_file.empty()) {
      t.Fail(*tls, "broker.tls needs both cert_file and key_file, or neither");
    }
    t.Finish();
  }
}

// The keys a device and the device defaults share.
void ReadDeviceKeys(TableReader& r, DeviceConfig* d) {
  // Writes only the keys present, so the same function fills the defaults and then lays a device's
  // own keys over a copy of them. A list replaces the default list and is not added to it: default
  // channels [1, 2] and a device's [3] give [3]. Name, family and host are not read here, which is
  // why Finish refuses them in device_defaults.
  if (r.String("user", &d->user)) {
    for (char c : d->user) {
      if (c == ' ') r.Fail(*r.Find("user"), "user holds a blank");
    }
  }
  r.Password(&d->password);
  r.Integer("port", 1, 65535, &d->port);
  r.Integer("timeout", 1, 60, &d->timeout_s);
  r.Integer("retries", 0, 255, &d->retries);
  r.Integer("retry_time", 0, 600, &d->retry_time_s);
  r.Bool("health_check", &d->health_check);
  r.IntegerList("channels", 1, 64, &d->channels);
  r.IntegerList("presets", 1, 256, &d->presets);
}

// Appends to *devices, so it can run once for each file. The source is the file the table came
// from, so that errors point into the right one.
void ReadDevices(const toml::table& root, const DeviceConfig& defaults, const std::string& source,
                 std::vector<DeviceConfig>* devices) {
  const toml::node* list = root.get("device");
  // No list is not an error; the devices may be in the other file, or there may be none.
  if (list == nullptr) return;
  const toml::array* array = list->as_array();
  if (array == nullptr) throw ConfigError(Where(source, list->source()) + ": device must be a list of [[device]] tables");
  for (const toml::node& element : *array) {
    const toml::table* table = element.as_table();
    if (table == nullptr) throw ConfigError(Where(source, element.source()) + ": each device must be a table");
    TableReader r(*table, "device", source);
    DeviceConfig d = defaults;
    // A missing key has no position of its own, so the error points at the device's table.
    if (!r.String("name", &d.name, 64)) r.Fail(*table, "a device needs a name");
    // kBridgeTopicLevel would pass as a name, but is kept for the bridge itself.
    if (!IsNameText(d.name) || d.name == kBridgeTopicLevel) {
      r.Fail(*r.Find("name"), "device name \"" + Printable(d.name) +
                                  "\" must be 1 to 64 letters, digits, '-' or '_', and not \"bridge\"");
    }
    std::string family;
    if (!r.String("family", &family)) r.Fail(*table, "device " + d.name + " needs a family");
    if (!ParseFamily(family, &d.family)) {
      r.Fail(*r.Find("family"), "family must be brisk, cobalt, camera, encoder or flint");
    }
    if (!r.String("host", &d.host) || !IsHostText(d.host)) r.Fail(*table, "device " + d.name + " needs a host");
    ReadDeviceKeys(r, &d);
    r.Finish();
    devices->push_back(std::move(d));
  }
}

}  // namespace

// The match is exact and case-sensitive. *family stays as it was when the result is false.
bool ParseFamily(std::string_view name, long* family) {
  for (const auto& f : kFamilies) {
    if (name == f.name) {
      *family = f.family;
      return true;
    }
  }
  return false;
}

// Returns a string literal, valid for the whole run and not to be freed.
const char* FamilyName(long family) {
  for (const auto& f : kFamilies) {
    if (family == f.family) return f.name;
  }
  return "unknown";
}

bool IsRecorderFamily(long family) {
  return family == kivara::device_type::kBrisk || family == kivara::device_type::kCobalt ||
         family == kivara::device_type::kFlint;
}

// share_count must be at least 1, as zero would divide by zero; ReadBridge sees to that. Example:
// "a" hashes to 3826002220, which leaves 1 when divided by 3, so with three shares it falls into
// share 2.
long ShareOf(std::string_view device_name, long share_count) {
  // FNV-1a, 32 bits.
  uint32_t hash = 2166136261u;
  for (char c : device_name) {
    hash ^= static_cast<unsigned char>(c);
    // Unsigned, so the product wraps at 32 bits as the hash requires. Another hash or width would
    // move devices between bridges, and during a mixed rollout a device could be served twice or
    // not at all.
    hash *= 16777619u;
  }
  return static_cast<long>(hash % static_cast<uint32_t>(share_count)) + 1;
}

BridgeConfig ParseConfig(std::string_view text, const std::string& source_name, const std::string& base_dir) {
  const toml::table root = ParseToml(text, source_name);
  TableReader r(root, "the file", source_name);
  BridgeConfig config;
  if (const toml::table* t = r.SubTable("bridge")) {
    TableReader b(*t, "bridge", source_name);
    ReadBridge(b, &config.bridge);
    b.Finish();
  }
  if (const toml::table* t = r.SubTable("broker")) {
    TableReader b(*t, "broker", source_name);
    ReadBroker(b, &config.broker, source_name);
    b.Finish();
  }
  // Only now is bridge.id final, whatever the order of the tables; id "main" gives
  // "kivara-bridge-main". An MQTT broker drops the older of two clients with the same id, so
  // bridges on one broker need different ids.
  if (config.broker.client_id.empty()) config.broker.client_id = "kivara-bridge-" + config.bridge.id;

  DeviceConfig defaults;
  if (const toml::table* t = r.SubTable("device_defaults")) {
    TableReader d(*t, "device_defaults", source_name);
    ReadDeviceKeys(d, &defaults);
    d.Finish();
  }
  // ReadDevices takes the list straight from the root table, so the key is marked as known here or
  // r.Finish() would refuse it.
  r.Find("device");
  std::vector<DeviceConfig> all;
  ReadDevices(root, defaults, source_name, &all);

  std::string devices_file;
  if (r.String("devices_file", &devices_file, 4096)) {
    // A relative path is taken from the configuration's folder, not the working directory:
    // "devices.toml" with base_dir "/etc/kivara" gives "/etc/kivara/devices.toml".
    const std::string path =
        !devices_file.empty() && devices_file[0] != '/' && !base_dir.empty() ? base_dir + "/" + devices_file : devices_file;
    const std::string devices_text = ReadFile(path);
    const toml::table devices_root = ParseToml(devices_text, path);
    // The devices file may hold nothing but the device list; settings and defaults belong to the
    // main file, whose defaults apply to these devices too.
    TableReader dr(devices_root, "the devices file", path);
    dr.Find("device");
    dr.Finish();
    ReadDevices(devices_root, defaults, path, &all);
  }
  r.Finish();

  std::set<std::string> names;
  for (const DeviceConfig& d : all) {
    // Checked over the full list, before the shares are taken, so a double name is found by every
    // bridge that reads the list and not only by one that would serve both devices.
    if (!names.insert(d.name).second) throw ConfigError(source_name + ": device name \"" + d.name + "\" is used twice");
  }
  config.devices_listed = all.size();
  for (DeviceConfig& d : all) {
    // Across bridges with the same list and share_count, a device matches exactly one share_index.
    // A share may well be empty.
    if (ShareOf(d.name, config.bridge.share_count) == config.bridge.share_index) config.devices.push_back(std::move(d));
  }
  return config;
}

BridgeConfig LoadConfig(const std::string& path) {
  const std::string text = ReadFile(path);
  const std::size_t slash = path.rfind('/');
  // "/etc/kivara/bridge.toml" gives "/etc/kivara", "bridge.toml" gives "." and "/bridge.toml"
  // gives "/", where the plain substring would be empty.
  const std::string base_dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  return ParseConfig(text, path, base_dir);
}

}  // namespace tarn::bridge
