/*
 * Reads the six stored zone speeds into a value, moves one bound and its neighbours apart, and
 * writes the result back. An edit runs fromSettings, then set, then store on one local copy, so
 * the settings change only after the whole row of bounds is worked out. Fast-low and medium-high
 * are one boundary under two keys, as are slow-high and medium-low, and set moves each pair
 * together.
 */
#include "src/screens/training/vx_interval_zone_bounds.h"

#include <algorithm>

#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/framework/units/vx_unit_settings.h"

VXIntervalZoneBounds VXIntervalZoneBounds::fromSettings() {
  auto s = VXSettings::settings();
  VXIntervalZoneBounds b;
  b.fastHigh = s->get(settings::fastHighBoundSpeed);
  b.fastLow = s->get(settings::fastLowBoundSpeed);
  b.mediumHigh = s->get(settings::mediumHighBoundSpeed);
  b.mediumLow = s->get(settings::mediumLowBoundSpeed);
  b.slowHigh = s->get(settings::slowHighBoundSpeed);
  b.slowLow = s->get(settings::slowLowBoundSpeed);
  return b;
}

float VXIntervalZoneBounds::unitSpeed(bool metric) {
  return metric ? VXUnitConverter::kphToMps(1.0f) : VXUnitConverter::mphToMps(1.0f);
}

float VXIntervalZoneBounds::storedBound(int bound) {
  auto s = VXSettings::settings();
  switch (bound) {
    case 1:
      return s->get(settings::fastHighBoundSpeed);
    case 2:
      return s->get(settings::fastLowBoundSpeed);
    case 3:
      return s->get(settings::slowHighBoundSpeed);
    case 4:
      return s->get(settings::slowLowBoundSpeed);
    default:
      return 0.0f;
  }
}

void VXIntervalZoneBounds::update(int bound, float speed) {
  // store takes a number other than 1, 2 or 3 as slow-low, so numbers that name no bound must stop
  // here.
  if (bound < 1 || bound > 4)
    return;
  auto bounds = fromSettings();
  bounds.set(bound, speed, unitSpeed(VXSettings::settings()->get(settings::isMetric)));
  bounds.store(bound);
}

// A push reaches the next bound only if the gap has become too small. With u = 1 and bounds 12,
// 10, 9 and 5, set(1, 10.5) moves fast-low to 9.5 and slow-high to 8.5, while slow-low stays at 5.
void VXIntervalZoneBounds::set(int zone, float v, float u) {
  // Pushes downwards from the medium-low bound, and upwards from the fast-low bound.
  auto pushSlowLowDown = [&] {
    // Zero is the floor here: slowHigh = 0.5 with u = 1 gives slowLow = 0, a gap narrower than u.
    if (slowHigh - u < slowLow)
      slowLow = std::max(0.0f, slowHigh - u);
  };
  auto pushMediumDown = [&] {
    if (mediumHigh - u < mediumLow) {
      mediumLow = mediumHigh - u;
      slowHigh = mediumLow;
      pushSlowLowDown();
    }
  };
  auto pushFastHighUp = [&] {
    if (fastLow + u > fastHigh)
      fastHigh = fastLow + u;
  };
  auto pushMediumUp = [&] {
    if (mediumLow + u > mediumHigh) {
      mediumHigh = mediumLow + u;
      fastLow = mediumHigh;
      pushFastHighUp();
    }
  };
  switch (zone) {
    case 1:
      fastHigh = v;
      if (fastHigh - u < fastLow) {
        fastLow = fastHigh - u;
        mediumHigh = fastLow;
        pushMediumDown();
      }
      break;
    // An inner bound has neighbours on both sides, so both directions are tried; bounds 1 and 4
    // push one way.
    case 2:
      fastLow = v;
      mediumHigh = fastLow;
      pushMediumDown();
      pushFastHighUp();
      break;
    case 3:
      slowHigh = v;
      mediumLow = slowHigh;
      pushSlowLowDown();
      pushMediumUp();
      break;
    case 4:
      slowLow = v;
      if (slowLow + u > slowHigh) {
        slowHigh = slowLow + u;
        mediumLow = slowHigh;
        pushMediumUp();
      }
      break;
    default:
      break;
  }
}

void VXIntervalZoneBounds::store(int zone) const {
  auto s = VXSettings::settings();
  // Skips keys that already hold the value, the one written first included, so unchanged settings
  // get no write.
  auto keep = [&](const auto& key, float value) {
    if (s->get(key) != value)
      s->set(key, value);
  };
  if (zone == 1)
    s->set(settings::fastHighBoundSpeed, fastHigh);
  else if (zone == 2)
    s->set(settings::fastLowBoundSpeed, fastLow);
  else if (zone == 3)
    s->set(settings::slowHighBoundSpeed, slowHigh);
  else
    s->set(settings::slowLowBoundSpeed, slowLow);
  keep(settings::fastHighBoundSpeed, fastHigh);
  keep(settings::fastLowBoundSpeed, fastLow);
  keep(settings::mediumHighBoundSpeed, mediumHigh);
  keep(settings::mediumLowBoundSpeed, mediumLow);
  keep(settings::slowHighBoundSpeed, slowHigh);
  keep(settings::slowLowBoundSpeed, slowLow);
}
