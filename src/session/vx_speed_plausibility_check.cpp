/*
 * Decides whether a location fix is believable from the rise in speed since the last accepted fix,
 * against a limit read from the settings at each check. The base class keeps the accepted state
 * and makes the decision, while a subclass only supplies the new speed, from the distance
 * travelled or from the fix itself.
 */
#include "src/session/vx_speed_plausibility_check.h"

#include <cmath>

#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_session_settings.h"

void SpeedPlausibilityData::resetData() {
  location.reset();
  speed = 0;
  valid = false;
}

double SpeedPlausibilityData::getTimeStamp() const {
  return location ? location->timestamp.timeIntervalSince1970() : 0;
}

void SpeedPlausibilityCheck::resetValidData() {
  lastValidData_.resetData();
  firstCheck_ = true;
}

bool SpeedPlausibilityCheck::checkPlausibility(const platform::Location& fix) {
  if (firstCheck_ || !lastValidData_.location) {
    firstCheck_ = false;
    lastValidData_.location = fix;
    lastValidData_.speed = fix.speed >= 0 ? static_cast<float>(fix.speed) : 0.0f;
    lastValidData_.valid = true;
    return true;
  }
  const float limit = VXSettings::settings()->get(settings::speedFilterForInvalidAcceleration);
  const float dt =
      static_cast<float>(fix.timestamp.timeIntervalSince1970() - lastValidData_.getTimeStamp());
  const auto v = speedOf(fix, dt);
  float a = 0;
  if (v && dt != 0)
    a = (*v - lastValidData_.speed) / std::fabs(dt);
  // NaN (a fix without a position or time) never passes.
  if (!v || !(a <= limit)) {
    // Location and speed stay those of the last accepted fix, so the next one is measured over a
    // longer time. From 5 m/s, a fix at 15 m/s after 1 s means 10 m/s², but after 5 s only 2.
    lastValidData_.valid = false;
    return false;
  }
  lastValidData_.location = fix;
  lastValidData_.speed = *v;
  lastValidData_.valid = true;
  return true;
}

std::optional<float> PositionBasedSpeedPlausibilityCheck::speedOf(const platform::Location& fix,
                                                                  float dt) const {
  if (dt == 0)
    return 0.0f;
  const float d = static_cast<float>(lastValidData().location->distanceFromLocation(fix));
  return d / std::fabs(dt);
}

std::optional<float> GPSSpeedPlausibilityCheck::speedOf(const platform::Location& fix,
                                                        float) const {
  if (!(fix.speed >= 0))
    return std::nullopt;
  return static_cast<float>(fix.speed);
}
