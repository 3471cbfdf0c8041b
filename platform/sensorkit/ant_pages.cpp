#include "platform/sensorkit/ant_plus_radio.h"

#include <algorithm>

namespace platform {
namespace {

std::uint16_t u16(const ANTPage& p, int at) {
  return static_cast<std::uint16_t>(p[at] | p[at + 1] << 8);
}

}  // namespace

std::uint8_t antDeviceTypeFor(std::uint32_t sensorType) {
  switch (sensorType) {
    case kSensorTypeHeartrate:
      return kANTDeviceTypeHeartrate;
    case kSensorTypeBikeSpeedCadence:
      return kANTDeviceTypeBikeSpeedCadence;
    case kSensorTypeBikeCadence:
      return kANTDeviceTypeBikeCadence;
    case kSensorTypeBikeSpeed:
      return kANTDeviceTypeBikeSpeed;
    case kSensorTypeFootpod:
      return kANTDeviceTypeFootpod;
  }
  return 0;
}

// Revolutions (u16) and event time (1/1024 s, u16) widened across their wraps;
// rpm from the deltas of two events. A reset (no plausible wrap) adds nothing and keeps
// the rpm; its count and time are the base from then on.
void ANTPageDecoder::Counter::add(std::uint16_t r,
                                  std::uint16_t t,
                                  double arrival,
                                  double maxPerSecond) {
  if (lastRevs && lastTime) {
    auto step = wrappingCounterStep(*lastRevs, r, 0x10000, arrival - lastArrival, maxPerSecond);
    auto dTime = static_cast<std::uint16_t>(t - *lastTime);
    if (step) {
      revs += *step;
      seconds += dTime / 1024.0;
      // The same event again (no new time) keeps the last rpm.
      if (dTime > 0)
        rpm = static_cast<double>(*step) * 60.0 * 1024.0 / dTime;
    }
  }
  lastRevs = r;
  lastTime = t;
  lastArrival = arrival;
}

bool ANTPageDecoder::add(const ANTPage& page, double arrivalSeconds, SensorData& data) {
  std::uint8_t number = page[0] & 0x7F;  // bit 7 is the page-change toggle
  if (number == 80) {
    // Common page: manufacturer's information.
    data.antCommonData = ANTCommonData{u16(page, 4), u16(page, 6), page[3]};
    return false;
  }
  switch (sensorType_) {
    case kSensorTypeHeartrate: {
      // Every data page ends in event time, beat count and computed rate.
      std::uint8_t count = page[6];
      if (lastBeats_)
        beats_ += static_cast<std::uint8_t>(count - *lastBeats_);
      lastBeats_ = count;
      data.heartrate = HeartrateData{page[7], beats_, u16(page, 4)};
      return true;
    }
    case kSensorTypeBikeSpeed:
    case kSensorTypeBikeCadence: {
      // Every page ends in event time and revolution count.
      const bool speed = sensorType_ == kSensorTypeBikeSpeed;
      auto& counter = speed ? wheel_ : crank_;
      counter.add(u16(page, 6), u16(page, 4), arrivalSeconds,
                  speed ? kMaxWheelRevolutionsPerSecond : kMaxCrankRevolutionsPerSecond);
      if (sensorType_ == kSensorTypeBikeSpeed)
        data.speed = BikeSpeedData{counter.revs, counter.seconds,
                                   static_cast<std::uint16_t>(counter.rpm + 0.5)};
      else
        data.cadence =
            BikeCadenceData{counter.revs, counter.seconds,
                            static_cast<std::uint8_t>(std::min(counter.rpm + 0.5, 255.0))};
      return true;
    }
    case kSensorTypeBikeSpeedCadence: {
      // One page only: cadence time and count, then speed time and count.
      crank_.add(u16(page, 2), u16(page, 0), arrivalSeconds, kMaxCrankRevolutionsPerSecond);
      wheel_.add(u16(page, 6), u16(page, 4), arrivalSeconds, kMaxWheelRevolutionsPerSecond);
      data.speed =
          BikeSpeedData{wheel_.revs, wheel_.seconds, static_cast<std::uint16_t>(wheel_.rpm + 0.5)};
      data.cadence = BikeCadenceData{crank_.revs, crank_.seconds,
                                     static_cast<std::uint8_t>(std::min(crank_.rpm + 0.5, 255.0))};
      return true;
    }
    case kSensorTypeFootpod: {
      FootpodData f = data.footpod.value_or(FootpodData{});
      if (number == 1) {
        // Distance: byte 3 whole metres, high nibble of byte 4 sixteenths (wraps at 256 m);
        // speed: low nibble of byte 4 whole m/s, byte 5 in 1/256; byte 6 strides (wraps).
        std::uint8_t metres = page[3];
        double frac = (page[4] >> 4) / 16.0;
        const double elapsed = arrivalSeconds - lastFootpodArrival_;
        // A reset pod starts its counts afresh: nothing is added for it.
        if (lastDistance_)
          distance_ += static_cast<double>(wrappingCounterStep(*lastDistance_, metres, 0x100,
                                                               elapsed, kMaxFootpodMetresPerSecond)
                                               .value_or(0));
        lastDistance_ = metres;
        if (lastStrides_)
          strides_ += wrappingCounterStep(*lastStrides_, page[6], 0x100, elapsed,
                                          kMaxFootpodStridesPerSecond)
                          .value_or(0);
        lastStrides_ = page[6];
        lastFootpodArrival_ = arrivalSeconds;
        f.accumDistance = static_cast<float>(distance_ + frac);
        f.instantSpeed = static_cast<float>((page[4] & 0x0F) + page[5] / 256.0);
        f.accumStrideCount = strides_;
      } else if (number == 2) {
        // Cadence: byte 3 whole strides per minute, high nibble of byte 4 sixteenths.
        f.instantCadence = static_cast<float>(page[3] + (page[4] >> 4) / 16.0);
        f.instantSpeed = static_cast<float>((page[4] & 0x0F) + page[5] / 256.0);
      } else {
        return false;
      }
      f.timestamp = arrivalSeconds;
      data.footpod = f;
      return true;
    }
  }
  return false;
}

}  // namespace platform
