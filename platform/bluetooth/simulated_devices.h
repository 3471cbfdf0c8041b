#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_options.h"
#include "platform/bluetooth/bluetooth_simulated.h"
#include "platform/bluetooth/tracker_framing.h"
#include "platform/foundation/run_loop.h"

namespace platform {

// Standard UUIDs the simulated devices serve.
namespace ble {
inline const BluetoothUUID kHeartRateService = BluetoothUUID::from16(0x180D);
inline const BluetoothUUID kHeartRateMeasurement = BluetoothUUID::from16(0x2A37);
inline const BluetoothUUID kBodySensorLocation = BluetoothUUID::from16(0x2A38);
inline const BluetoothUUID kCyclingSpeedAndCadenceService = BluetoothUUID::from16(0x1816);
inline const BluetoothUUID kCSCMeasurement = BluetoothUUID::from16(0x2A5B);
inline const BluetoothUUID kCSCFeature = BluetoothUUID::from16(0x2A5C);
inline const BluetoothUUID kRunningSpeedAndCadenceService = BluetoothUUID::from16(0x1814);
inline const BluetoothUUID kRSCMeasurement = BluetoothUUID::from16(0x2A53);
inline const BluetoothUUID kRSCFeature = BluetoothUUID::from16(0x2A54);
inline const BluetoothUUID kDeviceInformationService = BluetoothUUID::from16(0x180A);
inline const BluetoothUUID kManufacturerName = BluetoothUUID::from16(0x2A29);
inline const BluetoothUUID kModelNumber = BluetoothUUID::from16(0x2A24);
inline const BluetoothUUID kFirmwareRevision = BluetoothUUID::from16(0x2A26);
inline const BluetoothUUID kHardwareRevision = BluetoothUUID::from16(0x2A27);
inline const BluetoothUUID kSoftwareRevision = BluetoothUUID::from16(0x2A28);
inline const BluetoothUUID kBatteryService = BluetoothUUID::from16(0x180F);
inline const BluetoothUUID kBatteryLevel = BluetoothUUID::from16(0x2A19);
inline const BluetoothUUID kTrackerService =
    BluetoothUUID::withString("6E400001-B5A3-F393-E0A9-E50E24DCCA9E");
inline const BluetoothUUID kTrackerWrite =
    BluetoothUUID::withString("6E400003-B5A3-F393-E0A9-E50E24DCCA9E");
inline const BluetoothUUID kTrackerNotify =
    BluetoothUUID::withString("6E400004-B5A3-F393-E0A9-E50E24DCCA9E");
}  // namespace ble

// Common part of the simulated sensors: a measurement once a second on the
// main run loop while a central listens, values that wander when asked to.
class SimulatedSensor {
 public:
  virtual ~SimulatedSensor();
  const std::shared_ptr<SimulatedPeripheral>& peripheral() const { return peripheral_; }
  // Values drift a little every second (--simulate-sensors); off in tests.
  void setWandering(bool on, std::uint32_t seed = 1);
  // With a feed, speed and cadence come from the athlete's motion (and the heart rate from the
  // effort) instead of the values set; wandering then leaves speed and cadence alone.
  void setMotionFeed(SimulatedMotionFeed feed) { motion_ = std::move(feed); }
  // Sends the next measurement now (tests; the timer does it every second).
  void tick();

 protected:
  SimulatedSensor() = default;
  void attach(std::shared_ptr<SimulatedPeripheral> peripheral,
              BluetoothUUID service,
              BluetoothUUID measurement);
  virtual BluetoothBytes measure(double seconds) = 0;
  virtual void wander(std::mt19937& random) {}
  // The athlete moves at `metresPerSecond` for the next second.
  virtual void follow(double metresPerSecond) {}
  bool followsMotion() const { return static_cast<bool>(motion_); }
  double drift(double value, double step, double low, double high);

  std::shared_ptr<SimulatedPeripheral> peripheral_;
  BluetoothUUID service_;
  BluetoothUUID measurement_;
  std::shared_ptr<Timer> timer_;
  double lastTick_ = 0;
  bool wandering_ = false;
  std::mt19937 random_;
  SimulatedMotionFeed motion_;
};

// A runner's or rider's cadence at a speed (steps or crank turns a minute, 0 standing).
double simulatedRunningCadence(double metresPerSecond);
double simulatedPedallingCadence(double metresPerSecond);
// The heart rate that the effort of moving at a speed settles at.
double simulatedHeartRateForSpeed(double metresPerSecond);

// Device-information and battery services every simulated device carries.
void addDeviceInformation(SimulatedPeripheral::Builder& builder,
                          const std::string& manufacturer,
                          const std::string& model);
void addBattery(SimulatedPeripheral::Builder& builder, std::uint8_t level);

// Heart-rate strap: 180D (2A37 with 8- or 16-bit rate and RR intervals, 2A38), 180A, 180F.
class SimulatedHeartRateStrap : public SimulatedSensor {
 public:
  struct Options {
    std::string name = "KV Heart Strap";
    std::string manufacturer = "Kestravon";
    bool sixteenBit = false;
    bool rrIntervals = true;
  };
  static std::unique_ptr<SimulatedHeartRateStrap> create(Options options);
  void setHeartRate(int bpm) { bpm_ = bpm; }
  int heartRate() const { return static_cast<int>(std::lround(bpm_)); }

 private:
  BluetoothBytes measure(double seconds) override;
  void wander(std::mt19937& random) override;
  void follow(double metresPerSecond) override;
  Options options_;
  double bpm_ = 120;
  double beatDebt_ = 0;  // beats due but not yet sent as RR intervals
};

// Bike speed-and-cadence sensor: 1816 (2A5B wheel u32/time u16, crank u16/time u16; 2A5C), 180A,
// 180F.
class SimulatedBikeSensor : public SimulatedSensor {
 public:
  static std::unique_ptr<SimulatedBikeSensor> create(std::string name = "KV Bike Sensor");
  static constexpr double kWheelCircumference = 2.096;  // metres
  void setSpeed(double metresPerSecond) { speed_ = metresPerSecond; }
  void setCadence(double rpm) { cadence_ = rpm; }
  // Starting counters, to exercise wraps.
  void setCounters(std::uint32_t wheel,
                   std::uint16_t wheelTime,
                   std::uint16_t crank,
                   std::uint16_t crankTime);
  double speed() const { return speed_; }
  double cadence() const { return cadence_; }

 private:
  BluetoothBytes measure(double seconds) override;
  void wander(std::mt19937& random) override;
  void follow(double metresPerSecond) override;
  double speed_ = 8.0;
  double cadence_ = 85.0;
  double wheel_ = 0, crank_ = 0;          // revolutions, fractional
  double wheelTime_ = 0, crankTime_ = 0;  // seconds of the last whole revolution
  double now_ = 0;
  std::uint32_t wheelBase_ = 0;
  std::uint16_t crankBase_ = 0;
  std::uint16_t wheelTimeBase_ = 0, crankTimeBase_ = 0;
};

// Foot pod: 1814 (2A53 speed 1/256 m/s, cadence, stride length, total distance 1/10 m; 2A54), 180A,
// 180F.
class SimulatedFootPod : public SimulatedSensor {
 public:
  static std::unique_ptr<SimulatedFootPod> create(std::string name = "KV Foot Pod");
  void setSpeed(double metresPerSecond) { speed_ = metresPerSecond; }
  void setCadence(int perMinute) { cadence_ = perMinute; }
  // The total it counts from, to exercise wraps and resets.
  void setTotalDistance(double metres) { distance_ = metres; }
  double speed() const { return speed_; }
  int cadence() const { return cadence_; }

 private:
  BluetoothBytes measure(double seconds) override;
  void follow(double metresPerSecond) override;
  double speed_ = 3.0;
  int cadence_ = 170;
  double distance_ = 0;
};

// The wearable tracker: service 6E400001-… with write 0003 (without response)
// and notify 0004, carrying framed messages; 180A and 180F. Whole request
// payloads go to the responder, whose replies go back framed.
class SimulatedTracker {
 public:
  using Reply = std::function<void(const BluetoothBytes& payload)>;
  using Responder = std::function<void(const BluetoothBytes& payload, const Reply& reply)>;
  struct Options {
    std::string name = "KV Tracker";
    bool bound = false;
    std::array<std::uint8_t, 6> hardwareId = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
    double packetInterval = 0.0;  // seconds between notified packets
  };
  static std::shared_ptr<SimulatedTracker> create(Options options);
  const std::shared_ptr<SimulatedPeripheral>& peripheral() const { return peripheral_; }
  void setResponder(Responder responder) { responder_ = std::move(responder); }
  const Responder& responder() const { return responder_; }
  // Sends a message to the app unasked.
  void send(const BluetoothBytes& payload);
  // Errors of malformed incoming frames, in order (tests).
  const std::vector<Error>& frameErrors() const { return frameErrors_; }

 private:
  SimulatedTracker() = default;
  Status received(const BluetoothBytes& packet);
  void sendNext();
  std::shared_ptr<SimulatedPeripheral> peripheral_;
  Options options_;
  Responder responder_;
  TrackerFrameAssembler assembler_;
  std::deque<BluetoothBytes> outgoing_;
  size_t sentInMessage_ = 0;
  std::deque<size_t> messageSizes_;  // packets per queued message
  bool waitingForPeer_ = false;
  bool swallowAcknowledgement_ = false;
  bool sending_ = false;
  std::vector<Error> frameErrors_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 public:
  ~SimulatedTracker() { *alive_ = false; }
};

}  // namespace platform
