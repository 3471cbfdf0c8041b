// Heart-rate, speed-and-cadence and running measurements from the air: the first byte
// picks the profile, then each measurement is a length byte, a byte of tenths of a second
// since the one before, and its value. Decoding never reads past a value, and the
// kit's accumulators take whatever decodes: totals never go back, and a counter that
// steps back (a wrap or a sensor reset) adds no more than the sensor can count in the
// time since the reading that last carried that counter, so no spike reaches a listener.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/sensorkit/ble_profiles.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// What a step back may add: a plausible wrap over the time between the readings.
bool withinWrap(double added, double elapsed, double perSecond) {
  return added <= perSecond * std::max(1.0, elapsed) + 1e-6;
}

}  // namespace

int kvFuzz_sensorkit_ble_profiles(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const int profile = data[0] % 3;
  platform::HeartRateAccumulator heartRate;
  platform::CSCAccumulator csc;
  platform::RSCAccumulator rsc;
  double now = 0;
  std::optional<std::uint32_t> lastWheel, lastCrank;
  std::optional<std::uint32_t> lastTotal;
  // When each counter was last carried (a measurement without it leaves it).
  double wheelAt = 0, crankAt = 0, totalAt = 0;
  float lastDistance = 0;
  std::uint64_t lastBeats = 0;
  std::size_t at = 1;
  while (at + 2 <= size) {
    const std::size_t length = std::min<std::size_t>(data[at] % 24, size - at - 2);
    const double elapsed = data[at + 1] / 10.0;
    now += elapsed;
    const platform::BluetoothBytes value(data + at + 2, data + at + 2 + length);
    at += 2 + length;
    if (profile == 0) {
      auto m = platform::decodeHeartRateMeasurement(value);
      if (!m.ok())
        continue;
      kv::fuzz::check(m->rrIntervals.size() * 2 <= value.size(), "more RR intervals than bytes");
      auto d = heartRate.add(*m, now);
      kv::fuzz::check(d.accumBeatCount >= lastBeats, "beats went back");
      kv::fuzz::check(d.computedHeartrate == std::min<std::uint16_t>(m->heartRate, 255),
                      "the rate is not the one sent");
      lastBeats = d.accumBeatCount;
    } else if (profile == 1) {
      auto m = platform::decodeCSCMeasurement(value);
      if (!m.ok())
        continue;
      const auto speedBefore = csc.speed();
      const auto cadenceBefore = csc.cadence();
      csc.add(*m, now);
      if (m->wheelRevolutions && speedBefore && lastWheel) {
        const auto added = csc.speed()->accumWheelRevolutions - speedBefore->accumWheelRevolutions;
        kv::fuzz::check(csc.speed()->accumWheelRevolutions >= speedBefore->accumWheelRevolutions,
                        "wheel went back");
        if (*m->wheelRevolutions < *lastWheel)
          kv::fuzz::check(withinWrap(static_cast<double>(added), now - wheelAt,
                                     platform::kMaxWheelRevolutionsPerSecond),
                          "a step back added more turns than a wrap can");
      }
      if (m->crankRevolutions && cadenceBefore && lastCrank) {
        const auto added =
            csc.cadence()->accumCrankRevolutions - cadenceBefore->accumCrankRevolutions;
        kv::fuzz::check(
            csc.cadence()->accumCrankRevolutions >= cadenceBefore->accumCrankRevolutions,
            "crank went back");
        if (*m->crankRevolutions < *lastCrank)
          kv::fuzz::check(withinWrap(static_cast<double>(added), now - crankAt,
                                     platform::kMaxCrankRevolutionsPerSecond),
                          "a step back added more crank turns than a wrap can");
      }
      if (m->wheelRevolutions) {
        lastWheel = m->wheelRevolutions;
        wheelAt = now;
      }
      if (m->crankRevolutions) {
        lastCrank = m->crankRevolutions;
        crankAt = now;
      }
    } else {
      auto m = platform::decodeRSCMeasurement(value);
      if (!m.ok())
        continue;
      auto d = rsc.add(*m, now);
      kv::fuzz::check(d.accumDistance >= lastDistance, "distance went back");
      // The distance is a float: allow for its rounding at large values.
      const double rounding = 0.1 + static_cast<double>(lastDistance) * 3e-7;
      if (m->totalDistance && lastTotal && *m->totalDistance < *lastTotal)
        kv::fuzz::check(withinWrap(static_cast<double>(d.accumDistance - lastDistance) - rounding,
                                   now - totalAt, platform::kMaxFootpodMetresPerSecond),
                        "a step back added more distance than a wrap can");
      if (m->totalDistance) {
        lastTotal = m->totalDistance;
        totalAt = now;
      }
      lastDistance = d.accumDistance;
    }
  }
  return 0;
}
