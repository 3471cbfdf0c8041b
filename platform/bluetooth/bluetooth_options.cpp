/*
 * Turns command-line arguments into a radio choice and carries it out by replacing the
 * process-wide back-end factory. Parsing only fills a BluetoothOptions value; nothing changes
 * until that value reaches installBluetooth. There the simulated sensors win over the radio
 * choice, so a "--bluetooth" value has no effect beside them. The simulated branch returns an
 * owner for the radio and its devices, while the other two return null because their factories
 * need nothing kept alive.
 */
#include "platform/bluetooth/bluetooth_options.h"

#include <cstdio>

#include "platform/bluetooth/bluetooth_bluez.h"
#include "platform/bluetooth/simulated_devices.h"

namespace platform {

Result<BluetoothOptions> parseBluetoothOptions(const std::vector<std::string>& args) {
  BluetoothOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const auto& arg = args[i];
    if (arg == "--bluetooth" || arg == "--bluetooth-adapter") {
      if (i + 1 >= args.size())
        return Error("com.kestravon.options", 1, arg + " needs a value");
      // Stepping i past the value keeps the loop from reading it as an option: for "--bluetooth
      // none --simulate-sensors", i goes from 0 to 1 here and the loop resumes at 2. When an
      // option is repeated, the last value wins.
      const auto& v = args[++i];
      if (arg == "--bluetooth-adapter") {
        o.adapter = v;
      } else if (v == "bluez") {
        o.radio = BluetoothOptions::Radio::kBlueZ;
      } else if (v == "none") {
        o.radio = BluetoothOptions::Radio::kNone;
      } else {
        return Error("com.kestravon.options", 2, "--bluetooth takes bluez or none, not " + v);
      }
    } else if (arg == "--simulate-sensors") {
      o.simulateSensors = true;
    }
  }
  return o;
}

namespace {

// Members are destroyed in reverse order, so this hold on the radio is released after those on the
// devices.
struct SimulatedSensors {
  std::shared_ptr<SimulatedRadio> radio;
  std::unique_ptr<SimulatedHeartRateStrap> strap;
  std::unique_ptr<SimulatedBikeSensor> bike;
  std::shared_ptr<SimulatedTracker> tracker;
};

}  // namespace

std::shared_ptr<void> installBluetooth(const BluetoothOptions& options,
                                       SimulatedMotionFeed motion) {
  if (options.simulateSensors) {
    auto sensors = std::make_shared<SimulatedSensors>();
    sensors->radio = SimulatedRadio::install();
    sensors->strap = SimulatedHeartRateStrap::create({});
    sensors->strap->setWandering(true, 7);
    sensors->bike = SimulatedBikeSensor::create();
    sensors->bike->setWandering(true, 11);
    if (motion) {
      sensors->strap->setMotionFeed(motion);
      sensors->bike->setMotionFeed(motion);
    }
    sensors->tracker = SimulatedTracker::create({});
    // Until the app's tracker layer installs its own, the tracker acknowledges
    // what it was sent.
    sensors->tracker->setResponder(
        [](const BluetoothBytes& payload, const SimulatedTracker::Reply& reply) {
          std::string text = "tracker got " + std::to_string(payload.size()) + " bytes";
          reply(BluetoothBytes(text.begin(), text.end()));
        });
    sensors->radio->add(sensors->strap->peripheral());
    sensors->radio->add(sensors->bike->peripheral());
    sensors->radio->add(sensors->tracker->peripheral());
    std::printf("kestravon: simulated Bluetooth sensors: %s, %s, %s\n",
                sensors->strap->peripheral()->name().c_str(),
                sensors->bike->peripheral()->name().c_str(),
                sensors->tracker->peripheral()->name().c_str());
    // The installed factory refers to the radio only weakly, so this object is what keeps it
    // alive. Converting to shared_ptr<void> still destroys it as a SimulatedSensors.
    return sensors;
  }
  if (options.radio == BluetoothOptions::Radio::kNone) {
    BluetoothServices::setBackendFactory(
        [] { return BluetoothServices::makeUnsupportedBackend(); });
    return nullptr;
  }
  // The adapter name is copied into the lambda because the factory runs later, once for each back
  // end, when the options may be gone.
  BluetoothServices::setBackendFactory([adapter = options.adapter] {
    return makeBlueZBackend({"", adapter});
  });
  return nullptr;
}

}  // namespace platform
