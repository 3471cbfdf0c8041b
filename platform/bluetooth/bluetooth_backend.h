#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_types.h"
#include "platform/foundation/uuid.h"

namespace platform {

// One central's link to a radio. Devices are named by an id of the back end's
// choosing (a D-Bus object path, a simulated device's key); characteristics by
// a key from discover(). A completion is called at most once, on any thread (a
// device that hangs never answers); the central adds the time-outs that make
// every operation end, and the hop to its queue.
class BluetoothBackend {
 public:
  struct GattCharacteristicInfo {
    BluetoothUUID uuid;
    std::uint32_t properties = 0;
    std::string key;
  };
  struct GattServiceInfo {
    BluetoothUUID uuid;
    bool isPrimary = true;
    std::vector<GattCharacteristicInfo> characteristics;
  };
  struct Discovery {
    std::string id;
    UUID identifier;  // stable across runs for one adapter and device address
    std::string name;
    int rssi = 0;
    AdvertisementData advertisement;
  };
  // Events may come on any thread, after start() and until shutdown() returns.
  struct Sink {
    std::function<void(CentralManagerState)> stateChanged;
    std::function<void(const Discovery&)> discovered;
    std::function<void(const std::string& id)> connected;
    std::function<void(const std::string& id, const Error&)> connectFailed;
    std::function<void(const std::string& id, const std::optional<Error>&)> disconnected;
    std::function<void(const std::string& id, const std::string& key, const BluetoothBytes&)>
        valueChanged;
  };

  virtual ~BluetoothBackend() = default;
  // Reports the first state through the sink, never from inside start().
  virtual void start(Sink sink) = 0;
  // After it returns the sink is not called again.
  virtual void shutdown() = 0;
  virtual void scan(const std::vector<BluetoothUUID>& services, bool allowDuplicates) = 0;
  virtual void stopScan() = 0;
  virtual void connect(const std::string& id) = 0;
  virtual void cancelConnection(const std::string& id) = 0;
  virtual void discover(const std::string& id,
                        std::function<void(Result<std::vector<GattServiceInfo>>)> done) = 0;
  virtual void read(const std::string& id,
                    const std::string& key,
                    std::function<void(Result<BluetoothBytes>)> done) = 0;
  virtual void write(const std::string& id,
                     const std::string& key,
                     const BluetoothBytes& value,
                     bool withResponse,
                     std::function<void(Status)> done) = 0;
  virtual void setNotify(const std::string& id,
                         const std::string& key,
                         bool on,
                         std::function<void(Status)> done) = 0;
  // The last known RSSI; connected devices report the one of their last advertisement.
  virtual void readRSSI(const std::string& id, std::function<void(Result<int>)> done) = 0;
  virtual size_t maximumWriteLength(const std::string& id, bool withResponse) const = 0;
  // Calls done (on any thread) once everything the radio had said before the
  // call has been handed to the sink. Lets a test know the link is quiet.
  virtual void flush(std::function<void()> done) { done(); }
};

using BluetoothBackendFactory = std::function<std::unique_ptr<BluetoothBackend>()>;

// Which radio new centrals use: set once at start-up (or by a test); by default
// a radio that reports Bluetooth as unsupported.
class BluetoothServices {
 public:
  static void setBackendFactory(BluetoothBackendFactory factory);
  static std::unique_ptr<BluetoothBackend> makeBackend();
  // A back end whose only state is unsupported (no adapter, "--bluetooth none").
  static std::unique_ptr<BluetoothBackend> makeUnsupportedBackend();
};

}  // namespace platform
