#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/error.h"

namespace platform {

// Which radio the app's centrals use, as chosen on the command line.
struct BluetoothOptions {
  enum class Radio { kBlueZ, kNone };
  Radio radio = Radio::kBlueZ;   // --bluetooth bluez|none
  std::string adapter;           // --bluetooth-adapter NAME (default: BlueZ's first)
  bool simulateSensors = false;  // --simulate-sensors: strap, bike and tracker, simulated
};

// Picks --bluetooth, --bluetooth-adapter and --simulate-sensors out of the
// arguments (argv without the program name); other arguments are left alone.
Result<BluetoothOptions> parseBluetoothOptions(const std::vector<std::string>& args);

// Installs the chosen radio for every central made from now on. With simulated
// sensors the returned object holds the radio and its devices (values wander);
// keep it for the run. Main thread.
std::shared_ptr<void> installBluetooth(const BluetoothOptions& options);

}  // namespace platform
