#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/error.h"

namespace platform {

// How fast the simulated athlete moves now, in metres per second (0 standing): the simulated
// sensors read it every second and follow it.
using SimulatedMotionFeed = std::function<double()>;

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
// sensors the returned object holds the radio and its devices (values wander;
// with a motion feed, speed, cadence and heart rate follow the athlete's motion);
// keep it for the run. Main thread.
std::shared_ptr<void> installBluetooth(const BluetoothOptions& options,
                                       SimulatedMotionFeed motion = {});

}  // namespace platform
