#include "platform/bluetooth/bluetooth_bluez.h"

#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace platform {
namespace {

constexpr const char* kBlueZ = "org.bluez";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr const char* kService = "org.bluez.GattService1";
constexpr const char* kCharacteristic = "org.bluez.GattCharacteristic1";
// Write lengths: an attribute's longest value, a command on the smallest link (MTU 23),
// and the header a command takes of the MTU.
constexpr size_t kMaximumAttributeLength = 512;
constexpr size_t kDefaultWriteLength = 20;
constexpr int kAttHeader = 3;
constexpr int kCallTimeoutMs = 25000;

BluetoothBytes bytesOf(GVariant* ay) {
  gsize n = 0;
  auto* p = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(ay, &n, 1));
  return BluetoothBytes(p, p + n);
}

GVariant* variantOf(const BluetoothBytes& bytes) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
}

// BlueZ's error names as the phone's errors.
Error errorOf(const GError* error, bool writing) {
  std::string message = error ? error->message : "unknown";
  if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
    return bluetoothError(kCBErrorConnectionTimeout, "The operation has timed out.");
  if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return bluetoothError(kCBErrorOperationCancelled, "The operation was cancelled.");
  std::string name;
  if (error && g_dbus_error_is_remote_error(error)) {
    gchar* remote = g_dbus_error_get_remote_error(error);
    name = remote ? remote : "";
    g_free(remote);
  }
  if (name == "org.bluez.Error.NotPermitted" || name == "org.bluez.Error.NotAuthorized")
    return Error(kCBATTErrorDomain, writing ? 3 : 2, message);
  if (name == "org.bluez.Error.NotSupported")
    return Error(kCBATTErrorDomain, 6, message);
  if (name == "org.bluez.Error.InvalidValueLength")
    return Error(kCBATTErrorDomain, 13, message);
  if (name == "org.bluez.Error.NotConnected")
    return bluetoothError(kCBErrorNotConnected, message);
  return bluetoothError(kCBErrorUnknown, message);
}

// A stable identifier per adapter and device address (FNV-1a over both, shaped
// as a name-based UUID).
UUID identifierFor(const std::string& adapterAddress, const std::string& deviceAddress) {
  std::array<std::uint8_t, 16> bytes{};
  std::uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull * 7;
  for (char c : adapterAddress + "/" + deviceAddress) {
    h1 = (h1 ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    h2 = (h2 ^ static_cast<std::uint8_t>(c)) * 1099511628211ull + 0x9E3779B97F4A7C15ull;
  }
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<std::uint8_t>(h1 >> (8 * i));
    bytes[8 + i] = static_cast<std::uint8_t>(h2 >> (8 * i));
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return UUID(bytes);
}

struct DeviceInfo {
  std::string address;
  std::string name;
  std::optional<int> rssi;
  std::optional<int> txPower;
  std::optional<BluetoothBytes> manufacturerData;
  std::vector<BluetoothUUID> uuids;
  std::map<BluetoothUUID, BluetoothBytes> serviceData;
  bool connected = false;
  bool servicesResolved = false;
};
struct ServiceInfo {
  BluetoothUUID uuid;
  std::string device;
  bool primary = true;
};
struct CharacteristicInfo {
  BluetoothUUID uuid;
  std::string service;
  std::uint32_t properties = 0;
  std::optional<int> mtu;
};

std::uint32_t propertiesOf(GVariant* flags) {
  std::uint32_t out = 0;
  GVariantIter it;
  const gchar* f = nullptr;
  g_variant_iter_init(&it, flags);
  while (g_variant_iter_next(&it, "&s", &f)) {
    std::string s = f;
    if (s == "broadcast")
      out |= kCharacteristicPropertyBroadcast;
    else if (s == "read")
      out |= kCharacteristicPropertyRead;
    else if (s == "write-without-response")
      out |= kCharacteristicPropertyWriteWithoutResponse;
    else if (s == "write")
      out |= kCharacteristicPropertyWrite;
    else if (s == "notify")
      out |= kCharacteristicPropertyNotify;
    else if (s == "indicate")
      out |= kCharacteristicPropertyIndicate;
  }
  return out;
}

bool isUnder(const std::string& path, const std::string& parent) {
  return path.size() > parent.size() && path.compare(0, parent.size(), parent) == 0 &&
         path[parent.size()] == '/';
}

class BlueZBackend final : public BluetoothBackend {
 public:
  explicit BlueZBackend(BlueZOptions options) : options_(std::move(options)) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    cancellable_ = g_cancellable_new();
  }

  ~BlueZBackend() override {
    shutdown();
    g_object_unref(cancellable_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  void start(Sink sink) override {
    {
      std::lock_guard lock(sinkMutex_);
      sink_ = std::move(sink);
    }
    thread_ = std::thread([this] { run(); });
  }

  void shutdown() override {
    {
      std::lock_guard lock(sinkMutex_);
      if (!alive_)
        return;
      alive_ = false;
      sink_ = {};
    }
    if (!thread_.joinable())
      return;
    onBus([this] {
      g_cancellable_cancel(cancellable_);
      stopping_ = true;
      maybeQuit();
    });
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();  // cannot happen through the central, which hops queues
    else
      thread_.join();
  }

  void scan(const std::vector<BluetoothUUID>& services, bool allowDuplicates) override {
    onBus([this, services, allowDuplicates] {
      if (!bus_ || adapter_.empty())
        return;
      GVariantBuilder uuids;
      g_variant_builder_init(&uuids, G_VARIANT_TYPE("as"));
      for (auto& u : services)
        g_variant_builder_add(&uuids, "s", u.fullString().c_str());
      GVariantBuilder filter;
      g_variant_builder_init(&filter, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&filter, "{sv}", "Transport", g_variant_new_string("le"));
      g_variant_builder_add(&filter, "{sv}", "UUIDs", g_variant_builder_end(&uuids));
      g_variant_builder_add(&filter, "{sv}", "DuplicateData",
                            g_variant_new_boolean(allowDuplicates));
      filter_ = services;
      call(adapter_, kAdapter, "SetDiscoveryFilter", g_variant_new("(a{sv})", &filter),
           [this](GVariant*, GError* error) {
             if (error)
               std::fprintf(stderr, "Bluetooth: SetDiscoveryFilter failed: %s\n", error->message);
             call(adapter_, kAdapter, "StartDiscovery", nullptr, [this](GVariant*, GError* e) {
               if (e) {
                 std::fprintf(stderr, "Bluetooth: StartDiscovery failed: %s\n", e->message);
                 return;
               }
               scanning_ = true;
               // Devices BlueZ already knows count as seen when they match.
               for (auto& [path, d] : devices_)
                 if (d.rssi && !d.connected)
                   report(path);
             });
           });
    });
  }

  void stopScan() override {
    onBus([this] {
      if (!scanning_)
        return;
      scanning_ = false;
      call(adapter_, kAdapter, "StopDiscovery", nullptr, [](GVariant*, GError* e) {
        if (e)
          std::fprintf(stderr, "Bluetooth: StopDiscovery failed: %s\n", e->message);
      });
    });
  }

  void connect(const std::string& id) override {
    onBus([this, id] {
      wantConnection_.insert(id);
      call(id, kDevice, "Connect", nullptr, [this, id](GVariant*, GError* e) {
        if (!wantConnection_.count(id))
          return;  // cancelled meanwhile
        if (e) {
          wantConnection_.erase(id);
          std::fprintf(stderr, "Bluetooth: Connect %s failed: %s\n", id.c_str(), e->message);
          auto error = g_error_matches(e, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)
                           ? bluetoothError(kCBErrorConnectionTimeout,
                                            "The connection has timed out unexpectedly.")
                           : bluetoothError(kCBErrorConnectionFailed, e->message);
          emit([id, error](Sink& s) { s.connectFailed(id, error); });
          return;
        }
        maybeConnected(id);
      });
    });
  }

  void cancelConnection(const std::string& id) override {
    onBus([this, id] {
      bool was = wantConnection_.erase(id) > 0;
      if (!was)
        return;
      requestedDisconnect_.insert(id);
      call(id, kDevice, "Disconnect", nullptr, [](GVariant*, GError* e) {
        if (e)
          std::fprintf(stderr, "Bluetooth: Disconnect failed: %s\n", e->message);
      });
    });
  }

  void discover(const std::string& id,
                std::function<void(Result<std::vector<GattServiceInfo>>)> done) override {
    onBus([this, id, done] {
      auto it = devices_.find(id);
      if (it == devices_.end() || !it->second.servicesResolved)
        return done(bluetoothError(kCBErrorNotConnected, "The device is not connected."));
      std::vector<GattServiceInfo> out;
      for (auto& [spath, s] : services_) {
        if (s.device != id)
          continue;
        GattServiceInfo info;
        info.uuid = s.uuid;
        info.isPrimary = s.primary;
        for (auto& [cpath, c] : characteristics_)
          if (c.service == spath)
            info.characteristics.push_back({c.uuid, c.properties, cpath});
        out.push_back(std::move(info));
      }
      done(std::move(out));
    });
  }

  void read(const std::string& id,
            const std::string& key,
            std::function<void(Result<BluetoothBytes>)> done) override {
    onBus([this, key, done] {
      GVariantBuilder options;
      g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
      call(key, kCharacteristic, "ReadValue", g_variant_new("(a{sv})", &options),
           [done](GVariant* reply, GError* e) {
             if (e)
               return done(errorOf(e, false));
             GVariant* ay = g_variant_get_child_value(reply, 0);
             auto bytes = bytesOf(ay);
             g_variant_unref(ay);
             done(std::move(bytes));
           });
    });
  }

  void write(const std::string& id,
             const std::string& key,
             const BluetoothBytes& value,
             bool withResponse,
             std::function<void(Status)> done) override {
    onBus([this, key, value, withResponse, done] {
      GVariantBuilder options;
      g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&options, "{sv}", "type",
                            g_variant_new_string(withResponse ? "request" : "command"));
      call(key, kCharacteristic, "WriteValue",
           g_variant_new("(@aya{sv})", variantOf(value), &options),
           [done](GVariant*, GError* e) { done(e ? Status(errorOf(e, true)) : Status()); });
    });
  }

  void setNotify(const std::string& id,
                 const std::string& key,
                 bool on,
                 std::function<void(Status)> done) override {
    onBus([this, key, on, done] {
      call(key, kCharacteristic, on ? "StartNotify" : "StopNotify", nullptr,
           [done](GVariant*, GError* e) { done(e ? Status(errorOf(e, false)) : Status()); });
    });
  }

  void readRSSI(const std::string& id, std::function<void(Result<int>)> done) override {
    onBus([this, id, done] {
      auto it = devices_.find(id);
      if (it == devices_.end() || !it->second.rssi)
        return done(bluetoothError(kCBErrorUnknown, "No signal strength is known."));
      done(*it->second.rssi);
    });
  }

  // A round trip to BlueZ: its answer comes after every signal it sent before,
  // and the bus thread handles them in order.
  void flush(std::function<void()> done) override {
    onBus([this, done] {
      call("/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr,
           [done](GVariant*, GError*) { done(); });
    });
  }

  size_t maximumWriteLength(const std::string& id, bool withResponse) const override {
    // Long writes are split by BlueZ; a command must fit one packet, which the link's MTU
    // sets (less the 3 bytes of its header). Before BlueZ reports one, the smallest.
    if (withResponse)
      return kMaximumAttributeLength;
    std::lock_guard lock(mtuMutex_);
    auto it = mtus_.find(id);
    if (it == mtus_.end() || it->second <= kAttHeader + static_cast<int>(kDefaultWriteLength))
      return kDefaultWriteLength;
    return std::min<size_t>(static_cast<size_t>(it->second - kAttHeader), kMaximumAttributeLength);
  }

 private:
  using Reply = std::function<void(GVariant* reply, GError* error)>;

  void onBus(std::function<void()> work) {
    auto* heap = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  template <typename F>
  void emit(F&& f) {
    std::lock_guard lock(sinkMutex_);
    if (alive_ && sink_.stateChanged)
      f(sink_);
  }

  void call(const std::string& path,
            const char* iface,
            const char* method,
            GVariant* params,
            Reply reply) {
    if (!bus_ || stopping_) {
      if (params)
        g_variant_unref(g_variant_ref_sink(params));
      GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "Bluetooth is shut down");
      reply(nullptr, e);
      g_error_free(e);
      return;
    }
    ++pendingCalls_;
    auto* heap = new std::pair<BlueZBackend*, Reply>(this, std::move(reply));
    g_dbus_connection_call(
        bus_, kBlueZ, path.c_str(), iface, method, params, nullptr, G_DBUS_CALL_FLAGS_NONE,
        kCallTimeoutMs, cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<std::pair<BlueZBackend*, Reply>*>(data);
          GError* error = nullptr;
          GVariant* value =
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          p->second(value, error);
          if (value)
            g_variant_unref(value);
          if (error)
            g_error_free(error);
          --p->first->pendingCalls_;
          p->first->maybeQuit();
          delete p;
        },
        heap);
  }

  void maybeQuit() {
    if (stopping_ && pendingCalls_ == 0)
      g_main_loop_quit(loop_);
  }

  void run() {
    g_main_context_push_thread_default(context_);
    open();
    g_main_loop_run(loop_);
    for (auto id : subscriptions_)
      g_dbus_connection_signal_unsubscribe(bus_, id);
    subscriptions_.clear();
    if (bus_)
      g_object_unref(bus_);
    bus_ = nullptr;
    // Let the unsubscriptions' clean-ups run.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
  }

  void unsupported(const std::string& why) {
    // Every central has a back end of its own: the reason is worth one line per run.
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
      std::fprintf(stderr, "Bluetooth: %s; Bluetooth is unsupported here\n", why.c_str());
    emit([](Sink& s) { s.stateChanged(CentralManagerState::kUnsupported); });
  }

  // The link's MTU as a characteristic of the device reports it (BlueZ 5.62 on).
  void noteMtu(const std::string& characteristic, GVariant* props) {
    guint16 mtu = 0;
    if (!g_variant_lookup(props, "MTU", "q", &mtu))
      return;
    auto& info = characteristics_[characteristic];
    info.mtu = mtu;
    auto service = services_.find(info.service);
    std::string device;
    if (service != services_.end()) {
      device = service->second.device;
    } else {
      // .../dev_XX/serviceNNNN/charNNNN
      auto cut = characteristic.rfind('/');
      cut = cut == std::string::npos || cut == 0 ? cut : characteristic.rfind('/', cut - 1);
      if (cut != std::string::npos)
        device = characteristic.substr(0, cut);
    }
    if (device.empty())
      return;
    std::lock_guard lock(mtuMutex_);
    mtus_[device] = mtu;
  }

  void open() {
    GError* error = nullptr;
    if (options_.busAddress.empty())
      bus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    else
      bus_ = g_dbus_connection_new_for_address_sync(
          options_.busAddress.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
    if (!bus_) {
      unsupported(std::string("no D-Bus for BlueZ (") + (error ? error->message : "?") + ")");
      if (error)
        g_error_free(error);
      return;
    }
    subscribe("org.freedesktop.DBus.ObjectManager", "InterfacesAdded", &BlueZBackend::onAdded);
    subscribe("org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", &BlueZBackend::onRemoved);
    subscribe("org.freedesktop.DBus.Properties", "PropertiesChanged", &BlueZBackend::onChanged);
    ++pendingCalls_;
    auto* self = this;
    g_dbus_connection_call(
        bus_, kBlueZ, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr,
        G_VARIANT_TYPE("(a{oa{sa{sv}}})"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* me = static_cast<BlueZBackend*>(data);
          GError* e = nullptr;
          GVariant* v = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &e);
          --me->pendingCalls_;
          if (!v) {
            if (!g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED))
              me->unsupported(std::string("BlueZ does not answer (") + e->message + ")");
            g_error_free(e);
            me->maybeQuit();
            return;
          }
          GVariant* objects = g_variant_get_child_value(v, 0);
          GVariantIter it;
          const gchar* path = nullptr;
          GVariant* ifaces = nullptr;
          g_variant_iter_init(&it, objects);
          while (g_variant_iter_next(&it, "{&o@a{sa{sv}}}", &path, &ifaces)) {
            me->addObject(path, ifaces, false);
            g_variant_unref(ifaces);
          }
          g_variant_unref(objects);
          g_variant_unref(v);
          if (me->adapter_.empty())
            me->unsupported("no Bluetooth adapter");
          else
            me->emitState();
          me->maybeQuit();
        },
        self);
  }

  using Handler = void (BlueZBackend::*)(const gchar* path, GVariant* params);
  void subscribe(const char* iface, const char* member, Handler handler) {
    auto* heap = new std::pair<BlueZBackend*, Handler>(this, handler);
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus_, kBlueZ, iface, member, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar*,
           GVariant* params, gpointer data) {
          auto* p = static_cast<std::pair<BlueZBackend*, Handler>*>(data);
          (p->first->*(p->second))(path, params);
        },
        heap, [](gpointer data) { delete static_cast<std::pair<BlueZBackend*, Handler>*>(data); }));
  }

  void emitState() {
    auto state = powered_ ? CentralManagerState::kPoweredOn : CentralManagerState::kPoweredOff;
    emit([state](Sink& s) { s.stateChanged(state); });
  }

  void addObject(const std::string& path, GVariant* ifaces, bool live) {
    GVariantIter it;
    const gchar* name = nullptr;
    GVariant* props = nullptr;
    g_variant_iter_init(&it, ifaces);
    while (g_variant_iter_next(&it, "{&s@a{sv}}", &name, &props)) {
      std::string iface = name;
      if (iface == kAdapter) {
        std::string adapterName = path.substr(path.rfind('/') + 1);
        if (adapter_.empty() && (options_.adapter.empty() || options_.adapter == adapterName)) {
          adapter_ = path;
          applyAdapter(props, live);
        }
      } else if (iface == kDevice && !adapter_.empty() && isUnder(path, adapter_)) {
        devices_[path];
        applyDevice(path, props, live);
      } else if (iface == kService) {
        ServiceInfo s;
        if (auto v = g_variant_lookup_value(props, "UUID", G_VARIANT_TYPE_STRING)) {
          s.uuid = BluetoothUUID::withString(g_variant_get_string(v, nullptr));
          g_variant_unref(v);
        }
        if (auto v = g_variant_lookup_value(props, "Device", G_VARIANT_TYPE_OBJECT_PATH)) {
          s.device = g_variant_get_string(v, nullptr);
          g_variant_unref(v);
        }
        gboolean primary = TRUE;
        g_variant_lookup(props, "Primary", "b", &primary);
        s.primary = primary;
        services_[path] = s;
      } else if (iface == kCharacteristic) {
        CharacteristicInfo c;
        if (auto v = g_variant_lookup_value(props, "UUID", G_VARIANT_TYPE_STRING)) {
          c.uuid = BluetoothUUID::withString(g_variant_get_string(v, nullptr));
          g_variant_unref(v);
        }
        if (auto v = g_variant_lookup_value(props, "Service", G_VARIANT_TYPE_OBJECT_PATH)) {
          c.service = g_variant_get_string(v, nullptr);
          g_variant_unref(v);
        }
        if (auto v = g_variant_lookup_value(props, "Flags", G_VARIANT_TYPE_STRING_ARRAY)) {
          c.properties = propertiesOf(v);
          g_variant_unref(v);
        }
        characteristics_[path] = c;
        noteMtu(path, props);
      }
      g_variant_unref(props);
    }
  }

  void applyAdapter(GVariant* props, bool live) {
    gboolean powered = FALSE;
    if (g_variant_lookup(props, "Powered", "b", &powered)) {
      bool was = powered_;
      powered_ = powered;
      if (live && was != powered_) {
        if (!powered_)
          scanning_ = false;
        emitState();
      }
    }
    const gchar* address = nullptr;
    if (g_variant_lookup(props, "Address", "&s", &address))
      adapterAddress_ = address;
  }

  void applyDevice(const std::string& path, GVariant* props, bool live) {
    auto& d = devices_[path];
    bool advertised = false;
    const gchar* s = nullptr;
    if (g_variant_lookup(props, "Address", "&s", &s))
      d.address = s;
    if (g_variant_lookup(props, "Name", "&s", &s))
      d.name = s;
    gint16 n = 0;
    if (g_variant_lookup(props, "RSSI", "n", &n)) {
      d.rssi = n;
      advertised = true;
    }
    if (g_variant_lookup(props, "TxPower", "n", &n))
      d.txPower = n;
    if (auto v = g_variant_lookup_value(props, "UUIDs", G_VARIANT_TYPE_STRING_ARRAY)) {
      d.uuids.clear();
      GVariantIter it;
      const gchar* u = nullptr;
      g_variant_iter_init(&it, v);
      while (g_variant_iter_next(&it, "&s", &u))
        if (auto uuid = BluetoothUUID::fromString(u))
          d.uuids.push_back(*uuid);
      g_variant_unref(v);
    }
    if (auto v = g_variant_lookup_value(props, "ManufacturerData", G_VARIANT_TYPE("a{qv}"))) {
      // The phone's form: the company id's two bytes, then the data.
      GVariantIter it;
      guint16 company = 0;
      GVariant* data = nullptr;
      g_variant_iter_init(&it, v);
      if (g_variant_iter_next(&it, "{qv}", &company, &data)) {
        if (g_variant_is_of_type(data, G_VARIANT_TYPE_BYTESTRING))
          d.manufacturerData = manufacturerDataWithCompany(company, bytesOf(data));
        g_variant_unref(data);
      }
      g_variant_unref(v);
      advertised = true;
    }
    if (auto v = g_variant_lookup_value(props, "ServiceData", G_VARIANT_TYPE("a{sv}"))) {
      d.serviceData.clear();
      GVariantIter it;
      const gchar* u = nullptr;
      GVariant* data = nullptr;
      g_variant_iter_init(&it, v);
      while (g_variant_iter_next(&it, "{&sv}", &u, &data)) {
        auto uuid = BluetoothUUID::fromString(u);
        if (uuid && g_variant_is_of_type(data, G_VARIANT_TYPE_BYTESTRING))
          d.serviceData[*uuid] = bytesOf(data);
        g_variant_unref(data);
      }
      g_variant_unref(v);
    }
    gboolean b = FALSE;
    if (g_variant_lookup(props, "ServicesResolved", "b", &b)) {
      d.servicesResolved = b;
      if (live && b)
        maybeConnected(path);
    }
    if (g_variant_lookup(props, "Connected", "b", &b)) {
      bool was = d.connected;
      d.connected = b;
      if (live && was && !b)
        lost(path);
    }
    if (live && advertised && scanning_ && !d.connected)
      report(path);
  }

  void report(const std::string& path) {
    auto& d = devices_[path];
    if (!d.rssi)
      return;
    if (!filter_.empty()) {
      bool match = false;
      for (auto& u : d.uuids)
        match = match || std::find(filter_.begin(), filter_.end(), u) != filter_.end();
      if (!match)
        return;
    }
    Discovery discovery;
    discovery.id = path;
    discovery.identifier = identifierFor(adapterAddress_, d.address);
    discovery.name = d.name;
    discovery.rssi = *d.rssi;
    discovery.advertisement.localName = d.name.empty() ? std::nullopt : std::optional(d.name);
    discovery.advertisement.manufacturerData = d.manufacturerData;
    discovery.advertisement.serviceUUIDs = d.uuids;
    discovery.advertisement.serviceData = d.serviceData;
    discovery.advertisement.txPowerLevel = d.txPower;
    emit([discovery](Sink& s) { s.discovered(discovery); });
  }

  // A connection counts once BlueZ has resolved its GATT objects.
  void maybeConnected(const std::string& path) {
    auto it = devices_.find(path);
    if (it == devices_.end() || !wantConnection_.count(path) || !it->second.servicesResolved ||
        announced_.count(path))
      return;
    announced_.insert(path);
    emit([path](Sink& s) { s.connected(path); });
  }

  void lost(const std::string& path) {
    std::erase_if(services_, [&](auto& s) { return s.second.device == path; });
    std::erase_if(characteristics_, [&](auto& c) { return isUnder(c.first, path); });
    bool asked = requestedDisconnect_.erase(path) > 0;
    bool wasAnnounced = announced_.erase(path) > 0;
    bool wanted = wantConnection_.erase(path) > 0;
    if (asked || (!wasAnnounced && !wanted))
      return emit([path](Sink& s) { s.disconnected(path, std::nullopt); });
    std::optional<Error> error =
        bluetoothError(kCBErrorConnectionTimeout, "The connection has timed out unexpectedly.");
    emit([path, error](Sink& s) { s.disconnected(path, error); });
  }

  void onAdded(const gchar*, GVariant* params) {
    const gchar* path = nullptr;
    GVariant* ifaces = nullptr;
    g_variant_get(params, "(&o@a{sa{sv}})", &path, &ifaces);
    bool hadAdapter = !adapter_.empty();
    addObject(path, ifaces, true);
    g_variant_unref(ifaces);
    if (!hadAdapter && !adapter_.empty())
      emitState();
  }

  void onRemoved(const gchar*, GVariant* params) {
    const gchar* path = nullptr;
    GVariant* names = nullptr;
    g_variant_get(params, "(&o@as)", &path, &names);
    std::string p = path;
    GVariantIter it;
    const gchar* name = nullptr;
    g_variant_iter_init(&it, names);
    while (g_variant_iter_next(&it, "&s", &name)) {
      std::string iface = name;
      if (iface == kDevice) {
        auto d = devices_.find(p);
        if (d != devices_.end() && (d->second.connected || wantConnection_.count(p)))
          lost(p);
        devices_.erase(p);
        std::lock_guard lock(mtuMutex_);
        mtus_.erase(p);
      } else if (iface == kService) {
        services_.erase(p);
      } else if (iface == kCharacteristic) {
        characteristics_.erase(p);
      } else if (iface == kAdapter && p == adapter_) {
        adapter_.clear();
        powered_ = false;
        emit([](Sink& s) { s.stateChanged(CentralManagerState::kUnsupported); });
      }
    }
    g_variant_unref(names);
  }

  void onChanged(const gchar* path, GVariant* params) {
    const gchar* iface = nullptr;
    GVariant* changed = nullptr;
    g_variant_get(params, "(&s@a{sv}@as)", &iface, &changed, nullptr);
    std::string i = iface, p = path;
    if (i == kAdapter && p == adapter_) {
      applyAdapter(changed, true);
    } else if (i == kDevice && devices_.count(p)) {
      applyDevice(p, changed, true);
    } else if (i == kCharacteristic && characteristics_.count(p)) {
      noteMtu(p, changed);
      if (auto v = g_variant_lookup_value(changed, "Value", G_VARIANT_TYPE_BYTESTRING)) {
        auto value = bytesOf(v);
        g_variant_unref(v);
        auto device = services_[characteristics_[p].service].device;
        emit([device, p, value](Sink& s) { s.valueChanged(device, p, value); });
      }
    }
    g_variant_unref(changed);
  }

  BlueZOptions options_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  std::thread thread_;
  std::mutex sinkMutex_;
  bool alive_ = true;
  Sink sink_;

  // Bus thread only.
  GDBusConnection* bus_ = nullptr;
  std::vector<guint> subscriptions_;
  int pendingCalls_ = 0;
  bool stopping_ = false;
  std::string adapter_;
  std::string adapterAddress_;
  bool powered_ = false;
  bool scanning_ = false;
  std::vector<BluetoothUUID> filter_;
  std::map<std::string, DeviceInfo> devices_;
  std::map<std::string, ServiceInfo> services_;
  std::map<std::string, CharacteristicInfo> characteristics_;
  std::set<std::string> wantConnection_, announced_, requestedDisconnect_;

  // Device path to its link's MTU: written on the bus thread, read by writers.
  mutable std::mutex mtuMutex_;
  std::map<std::string, int> mtus_;
};

}  // namespace

bool blueZSupported() {
  return true;
}

std::unique_ptr<BluetoothBackend> makeBlueZBackend(BlueZOptions options) {
  return std::make_unique<BlueZBackend>(std::move(options));
}

}  // namespace platform
