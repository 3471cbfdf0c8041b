#include "platform/bluetooth/bluetooth_bluez.h"

#include <cstdio>

namespace platform {

bool blueZSupported() {
  return false;
}

std::unique_ptr<BluetoothBackend> makeBlueZBackend(BlueZOptions) {
  std::fprintf(stderr, "Bluetooth: this build has no BlueZ support\n");
  return BluetoothServices::makeUnsupportedBackend();
}

}  // namespace platform
