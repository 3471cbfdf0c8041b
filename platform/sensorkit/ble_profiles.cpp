/*
 * Turns Bluetooth LE fitness values into running totals. The decode functions read a value field
 * by field and return an error when it ends too soon; the accumulators then take each decoded
 * measurement with its arrival time. wrappingCounterStep() supplies the step between two counter
 * readings, here and in the ANT+ decoder, and tells a wrap from a reset. Accumulators carry state
 * between calls, so measurements must be added in order of arrival.
 */
#include "platform/sensorkit/ble_profiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

// Reads little-endian fields; a read past the end marks the reader failed.
class Reader {
 public:
  explicit Reader(const BluetoothBytes& v) : v_(v) {}
  std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
  bool failed() const { return failed_; }
  size_t remaining() const { return v_.size() - at_; }

 private:
  // Once a read fails, it and all later ones give 0 and leave at_ alone, so a decoder can read its
  // fields in a row and test failed() once. Bytes 34 12 (hex) give 0x1234.
  std::uint64_t take(size_t n) {
    if (failed_ || at_ + n > v_.size()) {
      failed_ = true;
      return 0;
    }
    std::uint64_t out = 0;
    for (size_t i = 0; i < n; ++i)
      out |= static_cast<std::uint64_t>(v_[at_ + i]) << (8 * i);
    at_ += n;
    return out;
  }
  // Only a reference: the bytes must outlive the reader.
  const BluetoothBytes& v_;
  size_t at_ = 0;
  bool failed_ = false;
};

Error shortValue(const char* what, size_t size) {
  std::fprintf(stderr, "Sensor kit: a %s of %zu bytes is shorter than its flags say\n", what, size);
  return Error("com.kestravon.sensorkit", 1,
               std::string("The ") + what + " is shorter than its flags say.");
}

}  // namespace

// Hex 10 3C 00 04 gives 60 beats per minute and one interval of 1024, a second.
Result<HeartRateMeasurement> decodeHeartRateMeasurement(const BluetoothBytes& value) {
  Reader r(value);
  HeartRateMeasurement m;
  std::uint8_t flags = r.u8();
  m.heartRate = (flags & 0x01) ? r.u16() : r.u8();
  if (flags & 0x04)
    m.contactDetected = (flags & 0x02) != 0;
  if (flags & 0x08)
    m.energyExpended = r.u16();
  if (r.failed())
    return shortValue("heart-rate measurement", value.size());
  // Intervals fill the rest of the value, so they are read last, and an odd byte left over means a
  // cut-off one.
  if (flags & 0x10) {
    if (r.remaining() % 2 != 0)
      return shortValue("heart-rate measurement", value.size());
    while (r.remaining() >= 2)
      m.rrIntervals.push_back(r.u16());
  }
  return m;
}

Result<CSCMeasurement> decodeCSCMeasurement(const BluetoothBytes& value) {
  Reader r(value);
  CSCMeasurement m;
  std::uint8_t flags = r.u8();
  if (flags & 0x01) {
    m.wheelRevolutions = r.u32();
    m.wheelEventTime = r.u16();
  }
  if (flags & 0x02) {
    m.crankRevolutions = r.u16();
    m.crankEventTime = r.u16();
  }
  if (r.failed())
    return shortValue("speed-and-cadence measurement", value.size());
  return m;
}

Result<RSCMeasurement> decodeRSCMeasurement(const BluetoothBytes& value) {
  Reader r(value);
  RSCMeasurement m;
  std::uint8_t flags = r.u8();
  m.speed = r.u16();
  m.cadence = r.u8();
  if (flags & 0x01)
    m.strideLength = r.u16();
  if (flags & 0x02)
    m.totalDistance = r.u32();
  m.running = (flags & 0x04) != 0;
  if (r.failed())
    return shortValue("running speed-and-cadence measurement", value.size());
  return m;
}

std::optional<std::uint64_t> wrappingCounterStep(std::uint64_t last,
                                                 std::uint64_t now,
                                                 std::uint64_t wrap,
                                                 double elapsedSeconds,
                                                 double maxPerSecond) {
  if (now >= last)
    return now - last;
  // With wrap 65536 and at most 25 per second, 65530 to 4 after a second is 10, a wrap; 5000 to 3
  // would be 60539, a reset. Both readings must be below wrap, or the sum is wrong.
  const std::uint64_t wrapped = now + wrap - last;
  // Readings close together, a clock that stepped back or a non-finite time count as one second.
  const double seconds = std::max(1.0, std::isfinite(elapsedSeconds) ? elapsedSeconds : 0.0);
  if (static_cast<double>(wrapped) > maxPerSecond * seconds)
    return std::nullopt;
  return wrapped;
}

HeartrateData HeartRateAccumulator::add(const HeartRateMeasurement& m, double arrivalSeconds) {
  data_.computedHeartrate = static_cast<std::uint8_t>(std::min<std::uint16_t>(m.heartRate, 255));
  if (!m.rrIntervals.empty()) {
    // Each interval moves the 16-bit beat time on: from 64000, intervals 1024 and 1000 lead to
    // 66024, stored as 488.
    for (auto rr : m.rrIntervals) {
      ++data_.accumBeatCount;
      data_.beatTime = static_cast<std::uint16_t>(data_.beatTime + rr);
    }
  } else if (m.heartRate > 0) {
    // Only the low 16 bits of the time are kept: 65 s is 66560, stored as 1024.
    ++data_.accumBeatCount;
    data_.beatTime = static_cast<std::uint16_t>(
        static_cast<std::uint64_t>(std::llround(arrivalSeconds * 1024.0)) & 0xFFFF);
  }
  return data_;
}

void CSCAccumulator::Counter::add(std::uint32_t r,
                                  std::uint16_t t,
                                  double arrival,
                                  std::uint64_t wrap,
                                  double maxPerSecond) {
  // The first reading sets the total to the device's own count; seconds and rpm need two readings
  // and stay 0.
  if (!lastRevs) {
    lastRevs = r;
    lastTime = t;
    lastArrival = arrival;
    revs = r;
    return;
  }
  auto step = wrappingCounterStep(*lastRevs, r, wrap, arrival - lastArrival, maxPerSecond);
  lastArrival = arrival;
  if (!step) {
    // Reset: the new count and time are the base from now on; nothing is added.
    lastRevs = r;
    lastTime = t;
    return;
  }
  std::uint64_t dRevs = *step;
  // 16-bit subtraction carries over a wrap: 65000 to 100 is 636 ticks. Two revolutions in 1024
  // ticks are 120 rpm; none sets the rpm to 0, and a step without new time keeps the last rpm.
  std::uint16_t dTime = static_cast<std::uint16_t>(t - lastTime);
  revs += dRevs;
  seconds += dTime / 1024.0;
  if (dRevs == 0)
    rpm = 0;
  else if (dTime > 0)
    rpm = static_cast<double>(dRevs) * 60.0 * 1024.0 / dTime;
  lastRevs = r;
  lastTime = t;
}

void CSCAccumulator::add(const CSCMeasurement& m, double arrivalSeconds) {
  if (m.wheelRevolutions) {
    wheel_.add(*m.wheelRevolutions, m.wheelEventTime, arrivalSeconds, std::uint64_t{1} << 32,
               kMaxWheelRevolutionsPerSecond);
    speed_ = BikeSpeedData{wheel_.revs, wheel_.seconds,
                           static_cast<std::uint16_t>(std::min(std::lround(wheel_.rpm), 65535L))};
  }
  if (m.crankRevolutions) {
    crank_.add(*m.crankRevolutions, m.crankEventTime, arrivalSeconds, std::uint64_t{1} << 16,
               kMaxCrankRevolutionsPerSecond);
    cadence_ = BikeCadenceData{crank_.revs, crank_.seconds,
                               static_cast<std::uint8_t>(std::min(std::lround(crank_.rpm), 255L))};
  }
}

FootpodData RSCAccumulator::add(const RSCMeasurement& m, double arrivalSeconds) {
  double speed = m.speed / 256.0;
  if (lastArrival_) {
    // A backward clock counts as no time. Cadence 160 then 170 over 2 s adds 165 / 60 * 2 = 5.5
    // strides.
    double dt = std::max(0.0, arrivalSeconds - *lastArrival_);
    // Strides: cadence counts per minute; the trapezoid keeps steady values exact.
    strides_ += (lastCadence_ + m.cadence) / 2.0 / 60.0 * dt;
    if (!m.totalDistance)
      distance_ += (lastSpeed_ + speed) / 2.0 * dt;
  }
  if (m.totalDistance) {
    if (lastTotal_) {
      // In tenths of a metre, over the time since the last total; a reset adds nothing.
      if (auto step = wrappingCounterStep(*lastTotal_, *m.totalDistance, std::uint64_t{1} << 32,
                                          arrivalSeconds - lastTotalArrival_,
                                          kMaxFootpodMetresPerSecond * 10.0))
        distance_ += static_cast<double>(*step) / 10.0;
    } else if (!lastArrival_) {
      // A total on the very first measurement is taken whole: 12345 is 1234.5 m.
      distance_ = *m.totalDistance / 10.0;
    }
    // A first total after measurements without one is only the base from now on: the
    // distance reckoned from the speed so far stays.
    lastTotal_ = m.totalDistance;
    lastTotalArrival_ = arrivalSeconds;
  }
  lastArrival_ = arrivalSeconds;
  lastSpeed_ = speed;
  lastCadence_ = m.cadence;
  FootpodData d;
  // The small addition keeps a sum like 2.9999999999 from rounding down to 2.
  d.accumStrideCount = static_cast<std::uint64_t>(std::floor(strides_ + 1e-9));
  d.timestamp = arrivalSeconds;
  d.accumDistance = static_cast<float>(distance_);
  d.instantSpeed = static_cast<float>(speed);
  d.instantCadence = m.cadence;
  return d;
}

}  // namespace platform
