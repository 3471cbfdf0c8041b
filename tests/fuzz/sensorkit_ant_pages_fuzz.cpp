// ANT+ data pages from the air, for every sensor type (the first byte picks
// it): any run of pages decodes without fault and counters only grow.
#include <cstddef>
#include <cstdint>

#include "platform/sensorkit/ant_plus_radio.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_sensorkit_ant_pages(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  constexpr std::uint32_t kTypes[] = {
      platform::kSensorTypeHeartrate, platform::kSensorTypeBikeSpeed,
      platform::kSensorTypeBikeCadence, platform::kSensorTypeBikeSpeedCadence,
      platform::kSensorTypeFootpod};
  platform::ANTPageDecoder decoder(kTypes[data[0] % 5]);
  platform::SensorData reading;
  std::uint64_t beats = 0, wheel = 0, crank = 0, strides = 0;
  for (std::size_t at = 1; at + 8 <= size; at += 8) {
    platform::ANTPage page;
    for (int i = 0; i < 8; ++i)
      page[i] = data[at + i];
    decoder.add(page, static_cast<double>(at), reading);
    if (reading.heartrate) {
      kv::fuzz::check(reading.heartrate->accumBeatCount >= beats, "beats went back");
      beats = reading.heartrate->accumBeatCount;
    }
    if (reading.speed) {
      kv::fuzz::check(reading.speed->accumWheelRevolutions >= wheel, "wheel went back");
      wheel = reading.speed->accumWheelRevolutions;
    }
    if (reading.cadence) {
      kv::fuzz::check(reading.cadence->accumCrankRevolutions >= crank, "crank went back");
      crank = reading.cadence->accumCrankRevolutions;
    }
    if (reading.footpod) {
      kv::fuzz::check(reading.footpod->accumStrideCount >= strides, "strides went back");
      strides = reading.footpod->accumStrideCount;
    }
  }
  return 0;
}
