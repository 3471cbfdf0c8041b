#include "platform/bluetooth/bluetooth_bluez.h"

#include <atomic>
#include <cstdio>

namespace platform {

bool blueZSupported() {
  return false;
}

std::unique_ptr<BluetoothBackend> makeBlueZBackend(BlueZOptions) {
  // One line per run, not one per central.
  static std::atomic<bool> said{false};
  if (!said.exchange(true))
    std::fprintf(stderr, "Bluetooth: this build has no BlueZ support\n");
  return BluetoothServices::makeUnsupportedBackend();
}

}  // namespace platform
