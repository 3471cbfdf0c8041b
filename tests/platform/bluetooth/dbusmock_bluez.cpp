/*
 * Drives a mocked BlueZ over a D-Bus connection of its own so that tests can stage Bluetooth
 * events. The public methods pack their arguments into GVariants and send blocking calls through
 * Impl, which reports a failure on stderr and carries on. Adapters and devices come from the mock
 * template's own methods, while services and characteristics are generic mock objects whose paths
 * are built from the parent's path. A characteristic's stored value links notifications and reads,
 * and the mock's call log is read back to see what the code under test wrote. Check isConnected()
 * before anything else, since a failed connection leaves no bus to call.
 */
#include "tests/platform/bluetooth/dbusmock_bluez.h"

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

namespace platform::test {
namespace {

constexpr const char* kBlueZ = "org.bluez";
constexpr const char* kMock = "org.freedesktop.DBus.Mock";
constexpr const char* kBlueZMock = "org.bluez.Mock";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr const char* kService = "org.bluez.GattService1";
constexpr const char* kCharacteristic = "org.bluez.GattCharacteristic1";
constexpr int kTimeoutMs = 10000;

// The result is a floating "ay" holding a copy of the bytes. The builder it is added to takes the
// reference over, so callers do not unref it.
GVariant* bytesVariant(const DbusmockBlueZ::Bytes& bytes) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
}

// GLib hands back a pointer into value's own memory, so the bytes are copied here and the caller
// may unref value afterwards. An empty array gives an empty vector.
DbusmockBlueZ::Bytes bytesOf(GVariant* value) {
  gsize n = 0;
  const auto* data =
      static_cast<const std::uint8_t*>(g_variant_get_fixed_array(value, &n, sizeof(std::uint8_t)));
  return DbusmockBlueZ::Bytes(data, data + n);
}

}  // namespace

// Owns the connection and funnels the calls to the mock through call(). bus stays null when
// connecting failed, and the outer destructor closes and releases it.
struct DbusmockBlueZ::Impl {
  GDBusConnection* bus = nullptr;

  // A synchronous call; the reply (or nullptr, reported) for the caller to unref.
  GVariant* call(const std::string& path,
                 const char* iface,
                 const char* method,
                 GVariant* params,
                 const GVariantType* replyType = nullptr) const {
    GError* error = nullptr;
    // Floating params are consumed by the call. A reply that does not match replyType counts as an
    // error, so callers naming a type can unpack without checking; nullptr accepts any reply.
    GVariant* reply =
        g_dbus_connection_call_sync(bus, kBlueZ, path.c_str(), iface, method, params, replyType,
                                    G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &error);
    if (!reply) {
      // GLib returns null without filling in error when its own argument checks fail, hence the
      // fallback text.
      std::fprintf(stderr, "dbusmock %s.%s on %s: %s\n", iface, method, path.c_str(),
                   error ? error->message : "?");
      g_clear_error(&error);
    }
    return reply;
  }
  void callIgnoringReply(const std::string& path,
                         const char* iface,
                         const char* method,
                         GVariant* params) const {
    if (GVariant* reply = call(path, iface, method, params))
      g_variant_unref(reply);
  }
  // For template methods on "/" that answer with one string. A failed call gives an empty string,
  // which callers must tell from a real path.
  std::string callForPath(const char* method, GVariant* params) const {
    GVariant* reply = call("/", kBlueZMock, method, params, G_VARIANT_TYPE("(s)"));
    if (!reply)
      return {};
    const gchar* path = nullptr;
    // "&s" borrows the string from reply, so it has to be copied into out before reply is
    // released.
    g_variant_get(reply, "(&s)", &path);
    std::string out = path;
    g_variant_unref(reply);
    return out;
  }
  // Takes the builder still open: the "a{sv}" in the format ends and consumes it, so callers must
  // neither end it nor use it again. The mock stores the values and emits PropertiesChanged.
  void update(const std::string& path, const char* iface, GVariantBuilder* properties) const {
    callIgnoringReply(path, kMock, "UpdateProperties",
                      g_variant_new("(sa{sv})", iface, properties));
  }
  // A mock object of one interface, announced as BlueZ announces its objects.
  void addObject(const std::string& path,
                 const char* iface,
                 GVariant* properties,
                 GVariant* methods) const {
    // properties goes into two messages. Sinking the floating reference lets each message take its
    // own, and the unref at the end drops ours; otherwise the first message would consume it.
    // methods is used once and can stay floating.
    g_variant_ref_sink(properties);
    callIgnoringReply(
        "/", kMock, "AddObject",
        g_variant_new("(ss@a{sv}@a(ssss))", path.c_str(), iface, properties, methods));
    // ObjectManager clients learn of new objects from InterfacesAdded, which carries the path and
    // a map from interface to properties. It is sent after AddObject so that a client reacting to
    // it finds the object in place.
    GVariantBuilder interfaces;
    g_variant_builder_init(&interfaces, G_VARIANT_TYPE("a{sa{sv}}"));
    g_variant_builder_add(&interfaces, "{s@a{sv}}", iface, properties);
    // EmitSignal takes the signal's arguments as an array of variants, with the real signature
    // beside it as a string, so the path and the map are boxed separately.
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
    g_variant_builder_add(&args, "v", g_variant_new_object_path(path.c_str()));
    g_variant_builder_add(&args, "v", g_variant_builder_end(&interfaces));
    callIgnoringReply("/", kMock, "EmitSignal",
                      g_variant_new("(sssav)", "org.freedesktop.DBus.ObjectManager",
                                    "InterfacesAdded", "oa{sa{sv}}", &args));
    g_variant_unref(properties);
  }
};

std::string DbusmockBlueZ::busAddress() {
  // A std::string must not be built from a null pointer, so an unset variable becomes the empty
  // string.
  const char* address = std::getenv("KV_DBUSMOCK_BLUEZ_BUS");
  return address ? address : "";
}

DbusmockBlueZ::DbusmockBlueZ(const std::string& busAddress) : impl_(std::make_unique<Impl>()) {
  GError* error = nullptr;
  // The message bus flag makes GLib say Hello and obtain a unique name, without which a bus
  // refuses to route calls. The connection is not the shared one from g_bus_get, so the destructor
  // can close it without cutting off other users.
  impl_->bus = g_dbus_connection_new_for_address_sync(
      busAddress.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  // The object is still constructed when there is no bus; isConnected() then returns false.
  if (!impl_->bus) {
    std::fprintf(stderr, "dbusmock: no bus at %s: %s\n", busAddress.c_str(),
                 error ? error->message : "?");
    g_clear_error(&error);
    return;
  }
  // Back to the bare template: what earlier tests made is gone.
  impl_->callIgnoringReply("/", kMock, "Reset", nullptr);
}

DbusmockBlueZ::~DbusmockBlueZ() {
  if (impl_->bus) {
    g_dbus_connection_close_sync(impl_->bus, nullptr, nullptr);
    g_object_unref(impl_->bus);
  }
}

bool DbusmockBlueZ::isConnected() const {
  return impl_->bus != nullptr;
}

std::string DbusmockBlueZ::addAdapter(const std::string& name) {
  return impl_->callForPath("AddAdapter", g_variant_new("(ss)", name.c_str(), "kestravon-test"));
}

// The template looks the adapter up by the device name given to addAdapter, such as hci0, not by
// the object path addAdapter returns.
std::string DbusmockBlueZ::addDevice(const std::string& adapter,
                                     const std::string& address,
                                     const std::string& name) {
  return impl_->callForPath("AddDevice",
                            g_variant_new("(sss)", adapter.c_str(), address.c_str(), name.c_str()));
}

void DbusmockBlueZ::advertise(const std::string& device,
                              int rssi,
                              const std::vector<std::string>& serviceUUIDs,
                              std::optional<std::pair<std::uint16_t, Bytes>> manufacturerData) {
  if (manufacturerData) {
    // The mock's UpdateProperties cannot pass a dictionary on; its Properties.Set can.
    GVariantBuilder data;
    // BlueZ keys manufacturer data by a 16-bit company identifier, with the bytes boxed as a
    // variant. One entry is sent per call.
    g_variant_builder_init(&data, G_VARIANT_TYPE("a{qv}"));
    g_variant_builder_add(&data, "{qv}", manufacturerData->first,
                          bytesVariant(manufacturerData->second));
    impl_->callIgnoringReply(device, "org.freedesktop.DBus.Properties", "Set",
                             g_variant_new("(ssv)", kDevice, "ManufacturerData",
                                           g_variant_builder_end(&data)));
  }
  // UUIDs and RSSI travel in one update. An empty serviceUUIDs still makes a valid empty "as",
  // because the builder knows its type.
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  GVariantBuilder uuids;
  g_variant_builder_init(&uuids, G_VARIANT_TYPE("as"));
  for (const auto& uuid : serviceUUIDs)
    g_variant_builder_add(&uuids, "s", uuid.c_str());
  g_variant_builder_add(&properties, "{sv}", "UUIDs", g_variant_builder_end(&uuids));
  // The signal last: BlueZ reports a device as seen with its RSSI.
  g_variant_builder_add(&properties, "{sv}", "RSSI",
                        g_variant_new_int16(static_cast<gint16>(rssi)));
  impl_->update(device, kDevice, &properties);
}

// Call it with true after adding the services and characteristics, since BlueZ clients take this
// property as the sign that the GATT objects are there to be read.
void DbusmockBlueZ::setServicesResolved(const std::string& device, bool resolved) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "ServicesResolved", g_variant_new_boolean(resolved));
  impl_->update(device, kDevice, &properties);
}

std::string DbusmockBlueZ::addService(const std::string& device,
                                      int index,
                                      const std::string& uuid) {
  char name[32];
  // The index becomes at least four hex digits: 16 gives "/service0010". Indexes must differ
  // within a device, or two services share a path.
  std::snprintf(name, sizeof name, "/service%04x", index);
  const std::string path = device + name;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "UUID", g_variant_new_string(uuid.c_str()));
  // device must be a valid object path, which the empty string from a failed addDevice is not.
  g_variant_builder_add(&properties, "{sv}", "Device", g_variant_new_object_path(device.c_str()));
  g_variant_builder_add(&properties, "{sv}", "Primary", g_variant_new_boolean(TRUE));
  // An empty array has no element to take its type from, so the type is spelled out.
  impl_->addObject(path, kService, g_variant_builder_end(&properties),
                   g_variant_new_array(G_VARIANT_TYPE("(ssss)"), nullptr, 0));
  // Computed here rather than returned by the mock, so it comes back even if AddObject failed.
  return path;
}

std::string DbusmockBlueZ::addCharacteristic(const std::string& service,
                                             int index,
                                             const std::string& uuid,
                                             const std::vector<std::string>& flags,
                                             const Bytes& value,
                                             std::optional<std::uint16_t> mtu) {
  char name[32];
  std::snprintf(name, sizeof name, "/char%04x", index);
  const std::string path = service + name;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "UUID", g_variant_new_string(uuid.c_str()));
  g_variant_builder_add(&properties, "{sv}", "Service", g_variant_new_object_path(service.c_str()));
  GVariantBuilder flagList;
  g_variant_builder_init(&flagList, G_VARIANT_TYPE("as"));
  for (const auto& flag : flags)
    g_variant_builder_add(&flagList, "s", flag.c_str());
  g_variant_builder_add(&properties, "{sv}", "Flags", g_variant_builder_end(&flagList));
  g_variant_builder_add(&properties, "{sv}", "Value", bytesVariant(value));
  // Stays false after StartNotify, which has no code behind it in the mock.
  g_variant_builder_add(&properties, "{sv}", "Notifying", g_variant_new_boolean(FALSE));
  if (mtu)
    g_variant_builder_add(&properties, "{sv}", "MTU", g_variant_new_uint16(*mtu));
  // The methods BlueZ offers; reads answer the stored value, the rest are only logged.
  const char* iface = kCharacteristic;
  // Each entry is a name, an input signature, an output signature and the Python the mock runs.
  // ReadValue looks the property up when called, so it returns what notify() last stored;
  // WriteValue leaves Value as it was.
  GVariantBuilder methods;
  g_variant_builder_init(&methods, G_VARIANT_TYPE("a(ssss)"));
  g_variant_builder_add(&methods, "(ssss)", "ReadValue", "a{sv}", "ay",
                        "ret = self.props['org.bluez.GattCharacteristic1']['Value']");
  g_variant_builder_add(&methods, "(ssss)", "WriteValue", "aya{sv}", "", "");
  g_variant_builder_add(&methods, "(ssss)", "StartNotify", "", "", "");
  g_variant_builder_add(&methods, "(ssss)", "StopNotify", "", "", "");
  impl_->addObject(path, iface, g_variant_builder_end(&properties),
                   g_variant_builder_end(&methods));
  return path;
}

void DbusmockBlueZ::setMtu(const std::string& characteristic, std::uint16_t mtu) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "MTU", g_variant_new_uint16(mtu));
  impl_->update(characteristic, kCharacteristic, &properties);
}

// BlueZ delivers notifications as PropertiesChanged on Value, so an update is enough. It is sent
// whether or not the client called StartNotify.
void DbusmockBlueZ::notify(const std::string& characteristic, const Bytes& value) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "Value", bytesVariant(value));
  impl_->update(characteristic, kCharacteristic, &properties);
}

// An empty result can mean no writes or a failed call; calls() tells the two apart.
std::vector<DbusmockBlueZ::Write> DbusmockBlueZ::writes(const std::string& characteristic) const {
  std::vector<Write> out;
  GVariant* reply = impl_->call(characteristic, kMock, "GetMethodCalls",
                                g_variant_new("(s)", "WriteValue"), G_VARIANT_TYPE("(a(tav))"));
  if (!reply)
    return out;
  GVariant* list = g_variant_get_child_value(reply, 0);
  GVariantIter it;
  g_variant_iter_init(&it, list);
  guint64 when = 0;
  GVariant* args = nullptr;
  // "@av" yields a new reference on each turn, and g_variant_iter_next does not free the previous
  // one, so the loop body must.
  while (g_variant_iter_next(&it, "(t@av)", &when, &args)) {
    Write write;
    // WriteValue logs the value and then the options. An entry with fewer arguments still adds an
    // empty Write, keeping the count equal to the log's.
    if (g_variant_n_children(args) >= 2) {
      GVariant* value = g_variant_get_child_value(args, 0);
      // Log arguments are boxed in variants, so the box and its content each hold a reference to
      // release.
      GVariant* bytes = g_variant_get_variant(value);
      if (g_variant_is_of_type(bytes, G_VARIANT_TYPE_BYTESTRING))
        write.value = bytesOf(bytes);
      g_variant_unref(bytes);
      g_variant_unref(value);
      GVariant* optionsBox = g_variant_get_child_value(args, 1);
      GVariant* options = g_variant_get_variant(optionsBox);
      const gchar* type = nullptr;
      // g_variant_lookup works on dictionaries alone, hence the type check first. "&s" points into
      // options, so type is copied before options is released; without a string "type" entry it
      // stays empty.
      if (g_variant_is_of_type(options, G_VARIANT_TYPE("a{sv}")) &&
          g_variant_lookup(options, "type", "&s", &type))
        write.type = type;
      g_variant_unref(options);
      g_variant_unref(optionsBox);
    }
    out.push_back(std::move(write));
    g_variant_unref(args);
  }
  g_variant_unref(list);
  g_variant_unref(reply);
  return out;
}

// Returns 0 when the method was not called and -1 when the log could not be fetched.
int DbusmockBlueZ::calls(const std::string& path, const std::string& method) const {
  GVariant* reply = impl_->call(path, kMock, "GetMethodCalls", g_variant_new("(s)", method.c_str()),
                                G_VARIANT_TYPE("(a(tav))"));
  if (!reply)
    return -1;
  GVariant* list = g_variant_get_child_value(reply, 0);
  const int n = static_cast<int>(g_variant_n_children(list));
  g_variant_unref(list);
  g_variant_unref(reply);
  return n;
}

}  // namespace platform::test
