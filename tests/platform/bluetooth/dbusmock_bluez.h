#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::test {

// python-dbusmock's "bluez5" template, running on a bus of its own (the wrapper script
// with_dbusmock_bluez.sh starts it under dbus-run-session), driven from a test: adapters
// and devices through the template's org.bluez.Mock calls, GATT services and
// characteristics as plain mock objects. An independent BlueZ beside the project's fake.
class DbusmockBlueZ {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // The bus the wrapper's mock is on; empty when the tests run without it.
  static std::string busAddress();

  // Connects and resets the mock to the bare template (no adapter, no device).
  explicit DbusmockBlueZ(const std::string& busAddress);
  ~DbusmockBlueZ();
  DbusmockBlueZ(const DbusmockBlueZ&) = delete;
  DbusmockBlueZ& operator=(const DbusmockBlueZ&) = delete;
  bool isConnected() const;

  // Object paths of what is made.
  std::string addAdapter(const std::string& name);
  std::string addDevice(const std::string& adapter,
                        const std::string& address,
                        const std::string& name);
  // What the device advertises: its signal, services and manufacturer data.
  void advertise(const std::string& device,
                 int rssi,
                 const std::vector<std::string>& serviceUUIDs,
                 std::optional<std::pair<std::uint16_t, Bytes>> manufacturerData);
  void setServicesResolved(const std::string& device, bool resolved);
  std::string addService(const std::string& device, int index, const std::string& uuid);
  // Flags as BlueZ names them ("read", "write-without-response", "notify"); mtu, when given,
  // is the link's MTU the characteristic reports.
  std::string addCharacteristic(const std::string& service,
                                int index,
                                const std::string& uuid,
                                const std::vector<std::string>& flags,
                                const Bytes& value,
                                std::optional<std::uint16_t> mtu);
  void setMtu(const std::string& characteristic, std::uint16_t mtu);
  // A notification: the characteristic's value changes.
  void notify(const std::string& characteristic, const Bytes& value);

  // Calls the mock logged on an object: for WriteValue the value and its "type" option.
  struct Write {
    Bytes value;
    std::string type;
  };
  std::vector<Write> writes(const std::string& characteristic) const;
  int calls(const std::string& path, const std::string& method) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::test
