#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_types.h"
#include "platform/foundation/error.h"

namespace platform {

// Decoded Bluetooth LE fitness measurements, as the profiles lay them out.
// Short or inconsistent values are errors (the flags promise fields the value
// does not hold), never partial readings.
struct HeartRateMeasurement {
  std::uint16_t heartRate = 0;  // beats per minute
  std::optional<bool> contactDetected;
  std::optional<std::uint16_t> energyExpended;  // kJ
  std::vector<std::uint16_t> rrIntervals;       // 1/1024 s each
};
Result<HeartRateMeasurement> decodeHeartRateMeasurement(const BluetoothBytes& value);

struct CSCMeasurement {
  std::optional<std::uint32_t> wheelRevolutions;
  std::uint16_t wheelEventTime = 0;  // 1/1024 s, wraps
  std::optional<std::uint16_t> crankRevolutions;
  std::uint16_t crankEventTime = 0;  // 1/1024 s, wraps
};
Result<CSCMeasurement> decodeCSCMeasurement(const BluetoothBytes& value);

struct RSCMeasurement {
  std::uint16_t speed = 0;                     // 1/256 m/s
  std::uint8_t cadence = 0;                    // per minute
  std::optional<std::uint16_t> strideLength;   // 1/100 m
  std::optional<std::uint32_t> totalDistance;  // 1/10 m
  bool running = false;
};
Result<RSCMeasurement> decodeRSCMeasurement(const BluetoothBytes& value);

// What the sensor kit reports per sensor type, the same for ANT+ and Bluetooth LE.
struct HeartrateData {
  std::uint8_t computedHeartrate = 0;
  std::uint64_t accumBeatCount = 0;
  std::uint16_t beatTime = 0;  // 1/1024 s of the last beat, wraps
};
struct BikeSpeedData {
  std::uint64_t accumWheelRevolutions = 0;
  double timestamp = 0;  // seconds of the last wheel event, counted from the first
  std::uint16_t instantWheelRPM = 0;
};
struct BikeCadenceData {
  std::uint64_t accumCrankRevolutions = 0;
  double timestamp = 0;
  std::uint8_t instantCrankRPM = 0;
};
struct FootpodData {
  std::uint64_t accumStrideCount = 0;
  double timestamp = 0;      // seconds of the reading (installed clock)
  float accumDistance = 0;   // metres
  float instantSpeed = 0;    // m/s
  float instantCadence = 0;  // per minute
};
// Device information as the device sends it: raw bytes as text, NULs kept.
struct BTLECommonData {
  std::string deviceName;  // the name the device advertises
  std::string manufacturerName;
  std::string modelNumber;
  std::string firmwareRevision;
  std::string hardwareRevision;
  std::string softwareRevision;
};

// How far a wrapping counter (modulo wrap) went from last to now. A step backwards is a
// wrap only when it is plausible: the counts it would mean over the time between the two
// readings (taken as at least a second) stay within maxPerSecond. Otherwise the sensor
// was reset (new battery, restart) and nullopt says the counter starts afresh.
std::optional<std::uint64_t> wrappingCounterStep(std::uint64_t last,
                                                 std::uint64_t now,
                                                 std::uint64_t wrap,
                                                 double elapsedSeconds,
                                                 double maxPerSecond);

// The fastest a counter plausibly runs, per second.
inline constexpr double kMaxWheelRevolutionsPerSecond = 25.0;  // 1500 rpm, 190 km/h on 2.1 m
inline constexpr double kMaxCrankRevolutionsPerSecond = 255.0 / 60.0;
inline constexpr double kMaxFootpodMetresPerSecond = 15.0;
inline constexpr double kMaxFootpodStridesPerSecond = 5.0;

// Heart rate: one beat per RR interval, the beat time advanced by each; a
// measurement without RR intervals counts one beat at its arrival time.
class HeartRateAccumulator {
 public:
  HeartrateData add(const HeartRateMeasurement& m, double arrivalSeconds);

 private:
  HeartrateData data_;
};

// Wheel and crank counters widened across their wraps; rpm from the deltas. A sensor
// reset (a step back that is no plausible wrap) keeps the totals and the last rpm.
class CSCAccumulator {
 public:
  void add(const CSCMeasurement& m, double arrivalSeconds);
  const std::optional<BikeSpeedData>& speed() const { return speed_; }
  const std::optional<BikeCadenceData>& cadence() const { return cadence_; }

 private:
  struct Counter {
    std::optional<std::uint32_t> lastRevs;
    std::uint16_t lastTime = 0;
    double lastArrival = 0;
    std::uint64_t revs = 0;
    double seconds = 0;
    double rpm = 0;
    void add(std::uint32_t revs,
             std::uint16_t time,
             double arrival,
             std::uint64_t wrap,
             double maxPerSecond);
  };
  Counter wheel_, crank_;
  std::optional<BikeSpeedData> speed_;
  std::optional<BikeCadenceData> cadence_;
};

// Speed and cadence as sent; distance from the device's total (widened; a reset keeps
// the distance so far) or, without one, integrated from speed; strides integrated from
// cadence.
class RSCAccumulator {
 public:
  FootpodData add(const RSCMeasurement& m, double arrivalSeconds);

 private:
  std::optional<double> lastArrival_;
  std::optional<std::uint32_t> lastTotal_;
  double lastTotalArrival_ = 0;
  double distance_ = 0;
  double strides_ = 0;
  double lastSpeed_ = 0;
  double lastCadence_ = 0;
};

}  // namespace platform
