/*
 * Plays the part of the BlueZ daemon on a D-Bus connection, backed by a simulated radio. Method
 * calls arrive on a bus thread and become calls on the backend link; the link's callbacks hop back
 * to that thread, where they answer the waiting invocation or change the exported objects and emit
 * signals. The object tables belong to the bus thread while it runs: start() fills them before the
 * thread exists and stop() frees them after joining it. PrivateBus separately launches a
 * dbus-daemon and keeps the address it prints.
 */
#include "tests/support/fake_bluez.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include "tests/support/temp_dir.h"

namespace kv::test {

using platform::BluetoothBackend;
using platform::BluetoothBytes;

// Starts the daemon and blocks until it has printed its address or closed the pipe. If any step
// fails, address_ is left as it was, so callers have to check for an address before using the bus.
PrivateBus::PrivateBus() {
  int fds[2];
  if (pipe(fds) != 0)
    return;
  std::string config = (testDataDir() / "bluetooth" / "private_bus.conf").string();
  // These strings are built before the fork, so the child has nothing to allocate. They stay in
  // scope until execvp has used the pointers in argv.
  std::string configArg = "--config-file=" + config;
  std::string printArg = "--print-address=" + std::to_string(fds[1]);
  const char* argv[] = {"dbus-daemon", configArg.c_str(), "--nofork", printArg.c_str(), nullptr};
  // The daemon goes with the test process, however that ends; its own
  // complaints (no right to raise its fd limit) are noise here.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers a parent that dies after prctl. If the parent was gone before that,
    // no signal will come, but the parent id has changed, and the child leaves by itself.
    if (getppid() != parent)
      _exit(127);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    // The child needs just the write end. That one stays open across execvp, because pipe() sets
    // no close-on-exec flag, and the daemon finds it by the number given in --print-address.
    close(fds[0]);
    execvp("dbus-daemon", const_cast<char**>(argv));
    _exit(127);
  }
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  pid_ = pid;
  // The parent's copy of the write end has to go before reading. While it is open, a daemon that
  // dies without printing would never produce end of file, and the read below would hang.
  close(fds[1]);
  char buf[512];
  std::string line;
  ssize_t n;
  // One read may bring just part of the line, so pieces are collected until a newline turns up.
  // End of file or a read error ends the loop too, and then no address is taken.
  while (line.find('\n') == std::string::npos && (n = read(fds[0], buf, sizeof buf)) > 0)
    line.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  auto end = line.find('\n');
  if (end != std::string::npos)
    address_ = line.substr(0, end);
}

// One bus for the whole process, started by the first call and stopped when static objects are
// destroyed.
const PrivateBus& PrivateBus::shared() {
  static PrivateBus bus;
  return bus;
}

// Waiting after the signal reaps the child, so no zombie is left. A pid_ that is not positive
// means that no daemon was started.
PrivateBus::~PrivateBus() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

namespace {

// GDBus checks incoming calls and property reads against this description. A property stored with
// set() can be read by clients through Get only if it is declared here, and a new method needs an
// entry here as well as a branch in handle().
const char* kIntrospection = R"XML(
<node>
  <interface name="org.freedesktop.DBus.ObjectManager">
    <method name="GetManagedObjects"><arg type="a{oa{sa{sv}}}" direction="out"/></method>
    <signal name="InterfacesAdded"><arg type="o"/><arg type="a{sa{sv}}"/></signal>
    <signal name="InterfacesRemoved"><arg type="o"/><arg type="as"/></signal>
  </interface>
  <interface name="org.bluez.Adapter1">
    <method name="SetDiscoveryFilter"><arg type="a{sv}" direction="in"/></method>
    <method name="StartDiscovery"/>
    <method name="StopDiscovery"/>
    <property name="Powered" type="b" access="read"/>
    <property name="Address" type="s" access="read"/>
  </interface>
  <interface name="org.bluez.Device1">
    <method name="Connect"/>
    <method name="Disconnect"/>
    <property name="Address" type="s" access="read"/>
    <property name="Name" type="s" access="read"/>
    <property name="RSSI" type="n" access="read"/>
    <property name="TxPower" type="n" access="read"/>
    <property name="UUIDs" type="as" access="read"/>
    <property name="ManufacturerData" type="a{qv}" access="read"/>
    <property name="ServiceData" type="a{sv}" access="read"/>
    <property name="Connected" type="b" access="read"/>
    <property name="ServicesResolved" type="b" access="read"/>
  </interface>
  <interface name="org.bluez.GattService1">
    <property name="UUID" type="s" access="read"/>
    <property name="Device" type="o" access="read"/>
    <property name="Primary" type="b" access="read"/>
  </interface>
  <interface name="org.bluez.GattCharacteristic1">
    <method name="ReadValue"><arg type="a{sv}" direction="in"/><arg type="ay" direction="out"/></method>
    <method name="WriteValue"><arg type="ay" direction="in"/><arg type="a{sv}" direction="in"/></method>
    <method name="StartNotify"/>
    <method name="StopNotify"/>
    <property name="UUID" type="s" access="read"/>
    <property name="Service" type="o" access="read"/>
    <property name="Flags" type="as" access="read"/>
    <property name="Value" type="ay" access="read"/>
    <property name="Notifying" type="b" access="read"/>
  </interface>
</node>)XML";

constexpr const char* kAdapterPath = "/org/bluez/hci0";

// Copies the bytes into a floating variant, so the caller's buffer may go away. Whoever receives
// the result, such as set() or a variant format string, takes ownership of it.
GVariant* bytes(const BluetoothBytes& b) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, b.data(), b.size(), 1);
}

// Several platform errors fold into one D-Bus name: ATT codes 2 and 3 both give NotPermitted. The
// domain has to match as well, so a code 6 from another domain ends as the general Failed, as does
// an ATT code not listed here.
const char* errorName(const platform::Error& e) {
  if (e.domain == platform::kCBATTErrorDomain) {
    if (e.code == 2 || e.code == 3)
      return "org.bluez.Error.NotPermitted";
    if (e.code == 6)
      return "org.bluez.Error.NotSupported";
    if (e.code == 13)
      return "org.bluez.Error.InvalidValueLength";
  }
  if (e.domain == platform::kCBErrorDomain && e.code == platform::kCBErrorNotConnected)
    return "org.bluez.Error.NotConnected";
  return "org.bluez.Error.Failed";
}

}  // namespace

// Has to be owned by a shared_ptr before start() runs, because hop() calls shared_from_this() to
// get the weak reference that radio callbacks carry.
struct FakeBlueZ::Impl : std::enable_shared_from_this<Impl> {
  // Object path -> interface -> property -> value (owned references). Bus thread only.
  using Props = std::map<std::string, GVariant*>;
  std::map<std::string, std::map<std::string, Props>> objects;
  // GDBus ids for each path, one per interface. They are needed to unregister, which has to happen
  // while the connection is still open.
  std::map<std::string, std::vector<guint>> registrations;
  std::map<std::string, std::string> simIdOf;    // device path -> radio id
  std::map<std::string, std::string> pathOfSim;  // radio id -> device path
  // Connect calls still waiting for an answer, by radio id. An entry leaves when service discovery
  // ends, when the connection fails, or at shutdown.
  std::map<std::string, GDBusMethodInvocation*> pendingConnect;
  // Services named by the latest SetDiscoveryFilter, handed to the link by the next
  // StartDiscovery.
  std::vector<platform::BluetoothUUID> filter;

  // A context of its own keeps D-Bus callbacks on the bus thread, away from the default context of
  // the test process.
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* node = nullptr;
  std::thread thread;
  std::unique_ptr<BluetoothBackend> link;
  std::shared_ptr<platform::SimulatedRadio> radio;
  std::atomic<bool> running{false};
  std::atomic<std::uint64_t> activity{0};

  ~Impl() {
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  // Runs work on the thread that owns the context. From another thread it is queued; on the bus
  // thread itself it runs at once, before this call returns. The function object lives on the heap
  // until the destroy callback frees it.
  void onBus(std::function<void()> work) {
    auto* heap = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
  // From the radio's (main) thread to the bus thread, while the fake lives.
  std::function<void(std::function<void(Impl&)>)> hop() {
    // The closures hold weak references, so a callback stored in the link does not keep the fake
    // alive. The first lock decides whether there is still a context to post to, the second
    // whether the fake is still there when the work runs.
    std::weak_ptr<Impl> weak = shared_from_this();
    return [weak](std::function<void(Impl&)> f) {
      if (auto self = weak.lock())
        self->onBus([weak, f] {
          if (auto s = weak.lock()) {
            // Counts radio events, as methodCall() counts client calls, so that activity()
            // reflects both directions.
            ++s->activity;
            f(*s);
          }
        });
    };
  }

  GDBusInterfaceInfo* info(const char* name) {
    return g_dbus_node_info_lookup_interface(node, name);
  }

  // Takes ownership of a floating value and drops the one it replaces. Pass announce as false
  // while an object is being built, since exportObject() then publishes all its properties
  // together; pass true for changes to an object that clients already know.
  void set(const std::string& path,
           const std::string& iface,
           const std::string& name,
           GVariant* v,
           bool announce) {
    // A property seen for the first time gets a null slot here, hence the test before the unref.
    auto& slot = objects[path][iface][name];
    if (slot)
      g_variant_unref(slot);
    slot = g_variant_ref_sink(v);
    if (!announce)
      return;
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", name.c_str(), slot);
    // The builder is consumed by the format string. The null for the last part gives an empty list
    // of invalidated properties, as the new value itself is in the signal.
    g_dbus_connection_emit_signal(
        bus, nullptr, path.c_str(), "org.freedesktop.DBus.Properties", "PropertiesChanged",
        g_variant_new("(sa{sv}as)", iface.c_str(), &changed, nullptr), nullptr);
  }

  // Snapshot of an object's interfaces and properties, in the shape that both InterfacesAdded and
  // GetManagedObjects need. The result is floating and is consumed by the "@" in the callers'
  // formats.
  GVariant* interfacesOf(const std::string& path) {
    GVariantBuilder ifaces;
    g_variant_builder_init(&ifaces, G_VARIANT_TYPE("a{sa{sv}}"));
    for (auto& [iface, props] : objects[path]) {
      GVariantBuilder p;
      g_variant_builder_init(&p, G_VARIANT_TYPE("a{sv}"));
      for (auto& [name, value] : props)
        g_variant_builder_add(&p, "{sv}", name.c_str(), value);
      g_variant_builder_add(&ifaces, "{sa{sv}}", iface.c_str(), &p);
    }
    return g_variant_builder_end(&ifaces);
  }

  // Call this after the properties are set, because the signal carries their values as they stand
  // now. Registration comes before the signal, so a client that reacts to it at once finds the
  // object there.
  void exportObject(const std::string& path, const std::vector<std::string>& ifaces) {
    for (auto& iface : ifaces) {
      // The null entry is the property setter: the properties are all declared read-only.
      static const GDBusInterfaceVTable vtable = {
          &Impl::methodCall, &Impl::getProperty, nullptr, {}};
      // GDBus delivers calls for this object in the context that is the thread default at this
      // moment. That is why start() pushes its own context before it exports anything. The raw
      // this pointer requires unregistering before Impl is destroyed.
      guint id = g_dbus_connection_register_object(bus, path.c_str(), info(iface.c_str()), &vtable,
                                                   this, nullptr, nullptr);
      registrations[path].push_back(id);
    }
    if (path != "/")
      g_dbus_connection_emit_signal(
          bus, nullptr, "/", "org.freedesktop.DBus.ObjectManager", "InterfacesAdded",
          g_variant_new("(o@a{sa{sv}})", path.c_str(), interfacesOf(path)), nullptr);
  }

  void removeObject(const std::string& path) {
    auto it = objects.find(path);
    if (it == objects.end())
      return;
    // The interface names are gathered before the entry is erased, since the signal sent at the
    // end still has to list them.
    GVariantBuilder names;
    g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
    for (auto& [iface, props] : it->second) {
      g_variant_builder_add(&names, "s", iface.c_str());
      for (auto& [n, v] : props)
        g_variant_unref(v);
    }
    objects.erase(it);
    for (auto id : registrations[path])
      g_dbus_connection_unregister_object(bus, id);
    registrations.erase(path);
    g_dbus_connection_emit_signal(bus, nullptr, "/", "org.freedesktop.DBus.ObjectManager",
                                  "InterfacesRemoved", g_variant_new("(oas)", path.c_str(), &names),
                                  nullptr);
  }

  static GVariant* getProperty(GDBusConnection*,
                               const gchar*,
                               const gchar* path,
                               const gchar* iface,
                               const gchar* name,
                               GError** error,
                               gpointer data) {
    auto* self = static_cast<Impl*>(data);
    auto& props = self->objects[path][iface];
    auto it = props.find(name);
    // Reached for declared properties without a stored value, such as TxPower on a device that did
    // not advertise one.
    if (it == props.end()) {
      g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "No such property");
      return nullptr;
    }
    // GDBus releases the variant it gets from this callback, so it is given a reference of its own
    // and the stored one survives.
    return g_variant_ref(it->second);
  }

  // Uses up the invocation, as fail() does, so a call may be answered once by one of the two. A
  // null value is the empty reply of a method without results.
  void reply(GDBusMethodInvocation* inv, GVariant* value) {
    g_dbus_method_invocation_return_value(inv, value);
  }
  void fail(GDBusMethodInvocation* inv, const char* name, const std::string& message) {
    g_dbus_method_invocation_return_dbus_error(inv, name, message.c_str());
  }

  static void methodCall(GDBusConnection*,
                         const gchar*,
                         const gchar* path,
                         const gchar* iface,
                         const gchar* method,
                         GVariant* params,
                         GDBusMethodInvocation* inv,
                         gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // Listing objects changes nothing (it is how a central checks the bus is quiet).
    if (std::string_view(method) != "GetManagedObjects")
      ++self->activity;
    self->handle(path, iface, method, params, inv);
  }

  // Dispatches by method name on the bus thread. Adapter and object manager methods come first, as
  // their paths belong to no device; the rest need a radio id. Quick calls are answered here,
  // while the others keep the invocation in a callback and answer when the link reports back.
  void handle(std::string path,
              std::string iface,
              std::string method,
              GVariant* params,
              GDBusMethodInvocation* inv) {
    auto back = hop();
    if (method == "GetManagedObjects") {
      GVariantBuilder all;
      g_variant_builder_init(&all, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
      for (auto& [p, ifaces] : objects)
        if (p != "/")
          g_variant_builder_add(&all, "{o@a{sa{sv}}}", p.c_str(), interfacesOf(p));
      return reply(inv, g_variant_new("(a{oa{sa{sv}}})", &all));
    }
    if (method == "SetDiscoveryFilter") {
      // Each call replaces the whole filter. Without a UUIDs entry of the right type, or if none
      // of its strings parse, the filter stays empty.
      filter.clear();
      GVariant* dict = g_variant_get_child_value(params, 0);
      if (auto v = g_variant_lookup_value(dict, "UUIDs", G_VARIANT_TYPE_STRING_ARRAY)) {
        GVariantIter it;
        const gchar* u = nullptr;
        g_variant_iter_init(&it, v);
        // The "&s" format lends a pointer into v, which is why v is released after the loop.
        while (g_variant_iter_next(&it, "&s", &u))
          if (auto uuid = platform::BluetoothUUID::fromString(u))
            filter.push_back(*uuid);
        g_variant_unref(v);
      }
      g_variant_unref(dict);
      return reply(inv, nullptr);
    }
    if (method == "StartDiscovery") {
      // Answered right away; devices show up later through discovered().
      link->scan(filter, true);
      return reply(inv, nullptr);
    }
    if (method == "StopDiscovery") {
      link->stopScan();
      return reply(inv, nullptr);
    }
    std::string device = path;
    std::string key;
    if (iface == "org.bluez.GattCharacteristic1") {
      // .../dev_X/serviceI/charJ -> "I/J"
      auto charAt = path.rfind("/char");
      // For a path ending in dev_X/service0002/char0001, the device is the part up to dev_X and
      // the key becomes "2/1". The offsets 8 and 5 are the lengths of "/service" and "/char", and
      // stoi drops the leading zeros that resolved() writes.
      auto serviceAt = path.rfind("/service", charAt - 1);
      device = path.substr(0, serviceAt);
      key = std::to_string(std::stoi(path.substr(serviceAt + 8, charAt - serviceAt - 8))) + "/" +
            std::to_string(std::stoi(path.substr(charAt + 5)));
    }
    auto sim = simIdOf.find(device);
    if (sim == simIdOf.end())
      return fail(inv, "org.bluez.Error.DoesNotExist", "No such device");
    std::string id = sim->second;
    if (method == "Connect") {
      // Stored before the link is asked, so the outcome finds it. The reply waits until services
      // are resolved, not just until the link is up.
      pendingConnect[id] = inv;
      link->connect(id);
      return;
    }
    if (method == "Disconnect") {
      // The reply does not wait for the link to go down. Clients learn of that from the property
      // changes and removals made by disconnected().
      link->cancelConnection(id);
      return reply(inv, nullptr);
    }
    if (method == "ReadValue") {
      // The result arrives on the radio's thread, so the answer is sent by way of the bus thread.
      link->read(id, key, [back, inv](platform::Result<BluetoothBytes> r) {
        back([inv, r](Impl& s) {
          if (r.ok())
            s.reply(inv, g_variant_new("(@ay)", bytes(r.value())));
          else
            s.fail(inv, errorName(r.error()), r.error().localizedDescription());
        });
      });
      return;
    }
    auto finish = [back, inv](platform::Status st) {
      back([inv, st](Impl& s) {
        if (st.ok())
          s.reply(inv, nullptr);
        else
          s.fail(inv, errorName(st.error()), st.error().localizedDescription());
      });
    };
    if (method == "WriteValue") {
      GVariant* ay = g_variant_get_child_value(params, 0);
      GVariant* options = g_variant_get_child_value(params, 1);
      gsize n = 0;
      auto* p = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(ay, &n, 1));
      // Stays "request" when the option is missing, because g_variant_lookup leaves the variable
      // alone then. Only an explicit "command" asks for a write without response.
      const gchar* type = "request";
      g_variant_lookup(options, "type", "&s", &type);
      bool withResponse = std::string(type) != "command";
      // The bytes are copied here, as p points into ay, which is released just below.
      link->write(id, key, BluetoothBytes(p, p + n), withResponse, finish);
      g_variant_unref(ay);
      g_variant_unref(options);
      return;
    }
    if (method == "StartNotify" || method == "StopNotify") {
      bool on = method == "StartNotify";
      link->setNotify(id, key, on, [back, inv, path, on](platform::Status st) {
        back([inv, st, path, on](Impl& s) {
          if (st.ok()) {
            // The property change goes out before the reply, so a client has been sent the new
            // Notifying value by the time its call returns. On failure the property keeps its old
            // value.
            s.set(path, "org.bluez.GattCharacteristic1", "Notifying", g_variant_new_boolean(on),
                  true);
            s.reply(inv, nullptr);
          } else {
            s.fail(inv, errorName(st.error()), st.error().localizedDescription());
          }
        });
      });
      return;
    }
    fail(inv, "org.bluez.Error.NotSupported", "Not supported");
  }

  // Forms an address from the first six bytes of the identifier, so the same identifier gives the
  // same address and object path each time. Six hex pairs and five colons make 17 characters, plus
  // the terminator.
  static std::string addressOf(const platform::UUID& identifier) {
    char buf[18];
    auto& b = identifier.bytes();
    std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4],
                  b[5]);
    return buf;
  }

  // The first sighting of a radio id creates and exports a device object. Later ones just refresh
  // its manufacturer data and signal strength, announced as property changes.
  void discovered(const BluetoothBackend::Discovery& d) {
    auto known = pathOfSim.find(d.id);
    GVariantBuilder manufacturer;
    g_variant_builder_init(&manufacturer, G_VARIANT_TYPE("a{qv}"));
    if (d.advertisement.manufacturerData && d.advertisement.manufacturerData->size() >= 2) {
      auto& m = *d.advertisement.manufacturerData;
      // The first two bytes are the company number, low byte first, and the rest is the value: 34
      // 12 AA becomes key 0x1234 with the single byte AA. Data shorter than two bytes leaves the
      // dictionary empty.
      auto company = static_cast<guint16>(m[0] | m[1] << 8);
      g_variant_builder_add(&manufacturer, "{qv}", company,
                            bytes(BluetoothBytes(m.begin() + 2, m.end())));
    }
    GVariant* manufacturerData = g_variant_builder_end(&manufacturer);
    if (known != pathOfSim.end()) {
      set(known->second, "org.bluez.Device1", "ManufacturerData", manufacturerData, true);
      set(known->second, "org.bluez.Device1", "RSSI",
          g_variant_new_int16(static_cast<gint16>(d.rssi)), true);
      return;
    }
    std::string address = addressOf(d.identifier);
    std::string path = std::string(kAdapterPath) + "/dev_" + address;
    // Colons are not allowed in D-Bus object paths, so 0A:1B becomes 0A_1B there, while the
    // Address property keeps them.
    for (auto& c : path)
      if (c == ':')
        c = '_';
    // Both directions are recorded before the export, so a Connect sent in answer to the signal
    // can be resolved.
    simIdOf[path] = d.id;
    pathOfSim[d.id] = path;
    const char* dev = "org.bluez.Device1";
    GVariantBuilder uuids;
    g_variant_builder_init(&uuids, G_VARIANT_TYPE("as"));
    for (auto& u : d.advertisement.serviceUUIDs)
      g_variant_builder_add(&uuids, "s", u.fullString().c_str());
    GVariantBuilder serviceData;
    g_variant_builder_init(&serviceData, G_VARIANT_TYPE("a{sv}"));
    for (auto& [u, v] : d.advertisement.serviceData)
      g_variant_builder_add(&serviceData, "{sv}", u.fullString().c_str(), bytes(v));
    set(path, dev, "Address", g_variant_new_string(address.c_str()), false);
    set(path, dev, "Name", g_variant_new_string(d.name.c_str()), false);
    set(path, dev, "RSSI", g_variant_new_int16(static_cast<gint16>(d.rssi)), false);
    // Left out entirely when not advertised, so clients can tell a missing level from a level of
    // zero.
    if (d.advertisement.txPowerLevel)
      set(path, dev, "TxPower",
          g_variant_new_int16(static_cast<gint16>(*d.advertisement.txPowerLevel)), false);
    set(path, dev, "UUIDs", g_variant_builder_end(&uuids), false);
    set(path, dev, "ManufacturerData", manufacturerData, false);
    set(path, dev, "ServiceData", g_variant_builder_end(&serviceData), false);
    set(path, dev, "Connected", g_variant_new_boolean(FALSE), false);
    set(path, dev, "ServicesResolved", g_variant_new_boolean(FALSE), false);
    exportObject(path, {dev});
  }

  // Called directly on the radio's thread, so it must not touch the tables. It just starts service
  // discovery and sends the outcome to resolved() on the bus thread.
  void connected(const std::string& id) {
    auto back = hop();
    link->discover(id,
                   [back, id](platform::Result<std::vector<BluetoothBackend::GattServiceInfo>> r) {
                     back([id, r](Impl& s) { s.resolved(id, r); });
                   });
  }

  // Publishes the GATT tree, then marks the device connected and resolved, then answers Connect. A
  // client that looks for services when ServicesResolved turns true relies on this order.
  void resolved(const std::string& id,
                const platform::Result<std::vector<BluetoothBackend::GattServiceInfo>>& r) {
    auto path = pathOfSim[id];
    auto inv = pendingConnect.find(id);
    if (!r.ok()) {
      // A connection can come up with no Connect call waiting, in which case there is nobody to
      // answer.
      if (inv != pendingConnect.end()) {
        fail(inv->second, "org.bluez.Error.Failed", r.error().localizedDescription());
        pendingConnect.erase(inv);
      }
      return;
    }
    for (size_t i = 0; i < r->size(); ++i) {
      char sp[64];
      // The list index, padded to four digits, becomes part of the path: index 2 gives
      // /service0002. handle() and valueChanged convert between this form and the link's keys, so
      // the three have to agree.
      std::snprintf(sp, sizeof sp, "/service%04zu", i);
      std::string spath = path + sp;
      auto& info = (*r)[i];
      set(spath, "org.bluez.GattService1", "UUID",
          g_variant_new_string(info.uuid.fullString().c_str()), false);
      set(spath, "org.bluez.GattService1", "Device", g_variant_new_object_path(path.c_str()),
          false);
      set(spath, "org.bluez.GattService1", "Primary", g_variant_new_boolean(TRUE), false);
      exportObject(spath, {"org.bluez.GattService1"});
      for (size_t j = 0; j < info.characteristics.size(); ++j) {
        auto& c = info.characteristics[j];
        char cp[32];
        std::snprintf(cp, sizeof cp, "/char%04zu", j);
        std::string cpath = spath + cp;
        GVariantBuilder flags;
        g_variant_builder_init(&flags, G_VARIANT_TYPE("as"));
        const std::pair<std::uint32_t, const char*> names[] = {
            {platform::kCharacteristicPropertyRead, "read"},
            {platform::kCharacteristicPropertyWriteWithoutResponse, "write-without-response"},
            {platform::kCharacteristicPropertyWrite, "write"},
            {platform::kCharacteristicPropertyNotify, "notify"},
            {platform::kCharacteristicPropertyIndicate, "indicate"}};
        // Bits are tested one by one, so a characteristic with read and notify set lists "read",
        // "notify", in the order of the table.
        for (auto& [bit, name] : names)
          if (c.properties & bit)
            g_variant_builder_add(&flags, "s", name);
        const char* ch = "org.bluez.GattCharacteristic1";
        set(cpath, ch, "UUID", g_variant_new_string(c.uuid.fullString().c_str()), false);
        set(cpath, ch, "Service", g_variant_new_object_path(spath.c_str()), false);
        set(cpath, ch, "Flags", g_variant_builder_end(&flags), false);
        set(cpath, ch, "Value", bytes({}), false);
        set(cpath, ch, "Notifying", g_variant_new_boolean(FALSE), false);
        exportObject(cpath, {ch});
      }
    }
    set(path, "org.bluez.Device1", "Connected", g_variant_new_boolean(TRUE), true);
    set(path, "org.bluez.Device1", "ServicesResolved", g_variant_new_boolean(TRUE), true);
    if (inv != pendingConnect.end()) {
      reply(inv->second, nullptr);
      pendingConnect.erase(inv);
    }
  }

  // Takes the device's services and characteristics off the bus but keeps the device itself, so it
  // can be connected again under the same path.
  void disconnected(const std::string& id) {
    auto it = pathOfSim.find(id);
    if (it == pathOfSim.end())
      return;
    std::string path = it->second;
    // Paths are collected first, because removeObject() erases from the map being walked.
    std::vector<std::string> gatt;
    // The slash in the comparison keeps out paths that merely begin with the same text. The map is
    // sorted, so a service comes before its characteristics, and walking the list backwards gives
    // children first.
    for (auto& [p, ifaces] : objects)
      if (p.size() > path.size() && p.compare(0, path.size() + 1, path + "/") == 0)
        gatt.push_back(p);
    // Children first, as BlueZ removes them.
    for (auto p = gatt.rbegin(); p != gatt.rend(); ++p)
      removeObject(*p);
    set(path, "org.bluez.Device1", "ServicesResolved", g_variant_new_boolean(FALSE), true);
    set(path, "org.bluez.Device1", "Connected", g_variant_new_boolean(FALSE), true);
  }

  // Runs on the caller's thread and blocks until the bus is set up. On failure it prints the
  // reason and returns with running still false and neither link nor thread started.
  void start(const std::string& address) {
    GError* error = nullptr;
    g_main_context_push_thread_default(context);
    node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
      std::fprintf(stderr, "fake BlueZ: %s\n", error ? error->message : "no bus");
      g_clear_error(&error);
      g_main_context_pop_thread_default(context);
      return;
    }
    set(kAdapterPath, "org.bluez.Adapter1", "Powered",
        g_variant_new_boolean(radio->state() == platform::CentralManagerState::kPoweredOn), false);
    set(kAdapterPath, "org.bluez.Adapter1", "Address", g_variant_new_string("00:11:22:33:44:55"),
        false);
    // Exported before the name is requested, so a client waiting for org.bluez to appear finds the
    // adapter in place.
    exportObject("/", {"org.freedesktop.DBus.ObjectManager"});
    exportObject(kAdapterPath, {"org.bluez.Adapter1"});
    // Taken without queueing: a fake that cannot own the name is not running.
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.bluez", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, &error);
    guint32 result = 0;
    if (owned) {
      g_variant_get(owned, "(u)", &result);
      g_variant_unref(owned);
    }
    // A result of 1 means the name is now owned by this connection. Any other answer, or the 0
    // left by a failed call, undoes the registrations and closes the connection.
    if (result != 1) {
      std::fprintf(stderr, "fake BlueZ: org.bluez is not ours (%s)\n",
                   error ? error->message : std::to_string(result).c_str());
      g_clear_error(&error);
      for (auto& [path, ids] : registrations)
        for (auto id : ids)
          g_dbus_connection_unregister_object(bus, id);
      registrations.clear();
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_clear_object(&bus);
      g_main_context_pop_thread_default(context);
      return;
    }
    g_clear_error(&error);
    g_main_context_pop_thread_default(context);

    auto back = hop();
    BluetoothBackend::Sink sink;
    sink.stateChanged = [back](platform::CentralManagerState st) {
      back([st](Impl& s) {
        bool on = st == platform::CentralManagerState::kPoweredOn;
        s.set(kAdapterPath, "org.bluez.Adapter1", "Powered", g_variant_new_boolean(on), true);
        // Losing power ends the connections: each known device goes through the same teardown as a
        // disconnect, whether or not it was connected.
        if (!on)
          for (auto& [id, path] : s.pathOfSim)
            s.disconnected(id);
      });
    };
    sink.discovered = [back](const BluetoothBackend::Discovery& d) {
      back([d](Impl& s) { s.discovered(d); });
    };
    sink.connected = [this](const std::string& id) { connected(id); };
    sink.connectFailed = [back](const std::string& id, const platform::Error& e) {
      back([id, e](Impl& s) {
        auto inv = s.pendingConnect.find(id);
        // Ignored when no Connect call is waiting for this device.
        if (inv == s.pendingConnect.end())
          return;
        s.fail(inv->second, "org.bluez.Error.Failed", e.localizedDescription());
        s.pendingConnect.erase(inv);
      });
    };
    sink.disconnected = [back](const std::string& id, const std::optional<platform::Error>&) {
      back([id](Impl& s) { s.disconnected(id); });
    };
    sink.valueChanged = [back](const std::string& id, const std::string& key,
                               const BluetoothBytes& v) {
      back([id, key, v](Impl& s) {
        // The reverse of the key parsing in handle(): "2/1" becomes /service0002/char0001.
        auto slash = key.find('/');
        char sp[64];
        std::snprintf(sp, sizeof sp, "/service%04d/char%04d", std::stoi(key.substr(0, slash)),
                      std::stoi(key.substr(slash + 1)));
        std::string cpath = s.pathOfSim[id] + sp;
        // A value can arrive after the device has disconnected and its characteristics are gone.
        // Calling set() then would create a table entry for an object that is not registered on
        // the bus.
        if (s.objects.count(cpath))
          s.set(cpath, "org.bluez.GattCharacteristic1", "Value", bytes(v), true);
      });
    };
    link->start(std::move(sink));
    running = true;
    // From here until stop() joins it, this thread owns the tables and the connection. What
    // follows the loop is the shutdown, done here so that it stays on the same thread.
    thread = std::thread([this] {
      g_main_context_push_thread_default(context);
      g_main_loop_run(loop);
      // Clients still waiting in Connect get an error now instead of running into their timeout.
      for (auto& [id, inv] : pendingConnect)
        g_dbus_method_invocation_return_dbus_error(inv, "org.bluez.Error.Failed", "Shut down");
      pendingConnect.clear();
      for (auto& [path, ids] : registrations)
        for (auto id : ids)
          g_dbus_connection_unregister_object(bus, id);
      registrations.clear();
      // Given back before the connection closes, so the next fake on this bus
      // can take it at once.
      GVariant* released = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "ReleaseName", g_variant_new("(s)", "org.bluez"), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
          nullptr, nullptr);
      if (released)
        g_variant_unref(released);
      // Sends the replies and signals still queued, which closing the connection could otherwise
      // lose.
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
      bus = nullptr;
      while (g_main_context_iteration(context, FALSE)) {
      }
      g_main_context_pop_thread_default(context);
    });
  }

  // Also cleans up after a failed start, when there is no thread to join but properties and the
  // parsed XML are still held. The link is shut down first, and the tables are freed after the
  // join, when no other thread uses them.
  void stop() {
    if (link)
      link->shutdown();
    if (thread.joinable()) {
      // Posted to the loop instead of called from here: a quit that came before g_main_loop_run
      // had begun would have no effect. Work queued earlier at the same priority still runs first.
      onBus([this] { g_main_loop_quit(loop); });
      thread.join();
    }
    for (auto& [path, ifaces] : objects)
      for (auto& [iface, props] : ifaces)
        for (auto& [name, v] : props)
          g_variant_unref(v);
    objects.clear();
    if (node)
      g_dbus_node_info_unref(node);
    node = nullptr;
    running = false;
  }
};

FakeBlueZ::FakeBlueZ(const std::string& busAddress, std::shared_ptr<platform::SimulatedRadio> radio)
    : impl_(std::make_shared<Impl>()) {
  impl_->radio = std::move(radio);
  impl_->link = platform::BluetoothServices::makeBackend();
  // Problems are not thrown from here; the caller learns of them from isRunning().
  impl_->start(busAddress);
}

// The bus thread and the registrations use a plain pointer to Impl, so they have to be finished
// before impl_ lets go of it.
FakeBlueZ::~FakeBlueZ() {
  impl_->stop();
}

bool FakeBlueZ::isRunning() const {
  return impl_->running;
}

// Waits until the bus thread has done the work queued so far. Calls that a client has sent but
// that have not yet reached this context are not covered.
void FakeBlueZ::sync() {
  if (!impl_->running)
    return;
  // Sources of one priority run in the order they were attached, so this runs
  // after everything queued before it.
  auto done = std::make_shared<std::promise<void>>();
  // The promise is shared with the queued work, because this function can return while the bus
  // thread is still inside set_value.
  auto finished = done->get_future();
  impl_->onBus([done] { done->set_value(); });
  finished.wait();
}

// A running count, useful by comparing two readings: equal values mean that no counted call or
// radio event was handled in between.
std::uint64_t FakeBlueZ::activity() const {
  return impl_->activity;
}

}  // namespace kv::test
