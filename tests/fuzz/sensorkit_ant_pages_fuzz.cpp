// ANT+ data pages from the air, for every sensor type (the first byte picks it; each page
// arrives 8 s after the one before): any run of pages decodes without fault, counters
// only grow, and a counter that steps back (a wrap or a sensor reset) adds no more than
// the sensor can count since the page that last counted it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/sensorkit/ant_plus_radio.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A raw counter as the decoder last counted it, and when (pages it did not use leave both).
struct Raw {
  std::optional<unsigned> value;
  double at = 0;
};

// Checks what a page added to a total when its raw counter stepped back: no more than the
// sensor counts in the time since the page that last counted it.
void checkStepBack(Raw& last,
                   unsigned raw,
                   double now,
                   double added,
                   double perSecond,
                   const char* what) {
  if (last.value && raw < *last.value)
    kv::fuzz::check(added <= perSecond * std::max(1.0, now - last.at) + 1e-6, what);
  last.value = raw;
  last.at = now;
}

}  // namespace

int kvFuzz_sensorkit_ant_pages(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  constexpr std::uint32_t kTypes[] = {
      platform::kSensorTypeHeartrate, platform::kSensorTypeBikeSpeed,
      platform::kSensorTypeBikeCadence, platform::kSensorTypeBikeSpeedCadence,
      platform::kSensorTypeFootpod};
  const auto type = kTypes[data[0] % 5];
  platform::ANTPageDecoder decoder(type);
  platform::SensorData reading;
  std::uint64_t beats = 0, wheel = 0, crank = 0, strides = 0;
  float distance = 0;
  Raw lastWheel, lastCrank, lastMetres, lastStrides;
  for (std::size_t at = 1; at + 8 <= size; at += 8) {
    platform::ANTPage page;
    for (int i = 0; i < 8; ++i)
      page[i] = data[at + i];
    const double now = static_cast<double>(at);
    const bool used = decoder.add(page, now, reading);
    const unsigned number = page[0] & 0x7F;
    if (reading.heartrate) {
      kv::fuzz::check(reading.heartrate->accumBeatCount >= beats, "beats went back");
      beats = reading.heartrate->accumBeatCount;
    }
    if (reading.speed) {
      kv::fuzz::check(reading.speed->accumWheelRevolutions >= wheel, "wheel went back");
      if (used && number != 80) {
        const unsigned raw = page[6] | page[7] << 8;
        checkStepBack(lastWheel, raw, now,
                      static_cast<double>(reading.speed->accumWheelRevolutions - wheel),
                      platform::kMaxWheelRevolutionsPerSecond, "a step back spiked the wheel");
      }
      wheel = reading.speed->accumWheelRevolutions;
    }
    if (reading.cadence) {
      kv::fuzz::check(reading.cadence->accumCrankRevolutions >= crank, "crank went back");
      if (used && number != 80) {
        const bool combined = type == platform::kSensorTypeBikeSpeedCadence;
        const unsigned raw = combined ? (page[2] | page[3] << 8) : (page[6] | page[7] << 8);
        checkStepBack(lastCrank, raw, now,
                      static_cast<double>(reading.cadence->accumCrankRevolutions - crank),
                      platform::kMaxCrankRevolutionsPerSecond, "a step back spiked the crank");
      }
      crank = reading.cadence->accumCrankRevolutions;
    }
    if (reading.footpod) {
      kv::fuzz::check(reading.footpod->accumStrideCount >= strides, "strides went back");
      if (used && number == 1) {
        checkStepBack(lastStrides, page[6], now,
                      static_cast<double>(reading.footpod->accumStrideCount - strides),
                      platform::kMaxFootpodStridesPerSecond, "a step back spiked the strides");
        // Whole metres; the sixteenths of the last page come on top.
        checkStepBack(lastMetres, page[3], now,
                      static_cast<double>(reading.footpod->accumDistance - distance) - 1.0,
                      platform::kMaxFootpodMetresPerSecond, "a step back spiked the distance");
      }
      strides = reading.footpod->accumStrideCount;
      distance = reading.footpod->accumDistance;
    }
  }
  return 0;
}
