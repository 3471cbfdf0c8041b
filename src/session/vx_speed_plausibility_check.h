#pragma once

#include <optional>

#include "platform/foundation/object.h"
#include "platform/location/location.h"

// The last accepted state of a plausibility check.
class SpeedPlausibilityData : public platform::Object {
 public:
  SpeedPlausibilityData() { resetData(); }
  void resetData();
  double getTimeStamp() const;

  std::optional<platform::Location> location;
  float speed = 0;
  bool valid = false;
};

// Rejects a fix whose implied acceleration exceeds the setting
// speedFilterForInvalidAcceleration (m/s²). Only a rise in speed can fail; the first fix after
// creation or a reset always passes.
class SpeedPlausibilityCheck : public platform::Object {
 public:
  bool checkPlausibility(const platform::Location& fix);
  void resetValidData();
  float getSpeed() const { return lastValidData_.speed; }
  bool isValid() const { return lastValidData_.valid; }
  const SpeedPlausibilityData& lastValidData() const { return lastValidData_; }

 protected:
  // The speed the fix implies and whether it may be measured at all; nullopt rejects.
  virtual std::optional<float> speedOf(const platform::Location& fix, float dt) const = 0;

 private:
  SpeedPlausibilityData lastValidData_;
  bool firstCheck_ = true;
};

// Speed from the distance to the last accepted fix.
class PositionBasedSpeedPlausibilityCheck : public SpeedPlausibilityCheck {
 protected:
  std::optional<float> speedOf(const platform::Location& fix, float dt) const override;
};

// The platform's own speed of the fix; a fix without one fails.
class GPSSpeedPlausibilityCheck : public SpeedPlausibilityCheck {
 protected:
  std::optional<float> speedOf(const platform::Location& fix, float dt) const override;
};
