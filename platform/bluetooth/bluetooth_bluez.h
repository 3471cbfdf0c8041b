#pragma once

#include <memory>
#include <string>

#include "platform/bluetooth/bluetooth_backend.h"

namespace platform {

struct BlueZOptions {
  // D-Bus address of the bus BlueZ is on; empty for the system bus.
  std::string busAddress;
  // Adapter by name ("hci1"); empty for the first one BlueZ lists.
  std::string adapter;
};

// True when this build talks to BlueZ.
bool blueZSupported();
// A radio reached through BlueZ's D-Bus API. Its bus loop runs on its own
// thread. Without bluetoothd or an adapter it reports unsupported (logged once).
std::unique_ptr<BluetoothBackend> makeBlueZBackend(BlueZOptions options);

}  // namespace platform
