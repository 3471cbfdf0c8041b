// Heart-rate, speed-and-cadence and running measurements from the air (the
// first byte picks the profile): decoding never reads past the value, and the
// kit's accumulators take whatever decodes.
#include <cstddef>
#include <cstdint>

#include "platform/sensorkit/ble_profiles.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_sensorkit_ble_profiles(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const platform::BluetoothBytes value(data + 1, data + size);
  switch (data[0] % 3) {
    case 0:
      if (auto m = platform::decodeHeartRateMeasurement(value); m.ok()) {
        kv::fuzz::check(m->rrIntervals.size() * 2 <= value.size(), "more RR intervals than bytes");
        platform::HeartRateAccumulator acc;
        acc.add(*m, 1.0);
        kv::fuzz::check(acc.add(*m, 2.0).accumBeatCount >= 1 || m->heartRate == 0, "beats lost");
      }
      break;
    case 1:
      if (auto m = platform::decodeCSCMeasurement(value); m.ok()) {
        platform::CSCAccumulator acc;
        acc.add(*m);
        acc.add(*m);
        kv::fuzz::check(!acc.speed() || acc.speed()->instantWheelRPM == 0, "rpm without turns");
      }
      break;
    default:
      if (auto m = platform::decodeRSCMeasurement(value); m.ok()) {
        platform::RSCAccumulator acc;
        acc.add(*m, 0);
        auto d = acc.add(*m, 1);
        kv::fuzz::check(d.accumDistance >= 0, "negative distance");
      }
  }
  return 0;
}
