#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/types.h"

namespace platform::ui {

class View;

// Key paths of a view and the offsets an effect asks for them.
using MotionEffectValues = std::vector<std::pair<std::string, double>>;

// An effect that moves a view with the tilt of the device. The desktop has no motion
// sensor, so the tilt stays upright (no view moves) unless something sets it: tests, or
// a sensor back end. Views with effects then show moved by the sum of what their effects
// ask for "center.x" and "center.y" (other key paths are ignored); their frames stay.
class MotionEffect : public Object {
 public:
  // viewerOffset: the tilt, each axis from -1 to 1 (0 is upright).
  virtual MotionEffectValues keyPathsAndRelativeValuesForViewerOffset(Point viewerOffset) const = 0;

  // The tilt now, and setting it (main thread): every view with effects follows at once.
  static Point viewerOffset();
  static void setViewerOffset(Point offset);
};

// Interpolates one key path between two relative values along one axis.
class InterpolatingMotionEffect : public MotionEffect {
 public:
  enum class Type { TiltAlongHorizontalAxis, TiltAlongVerticalAxis };

  InterpolatingMotionEffect(std::string keyPath, Type type)
      : keyPath_(std::move(keyPath)), type_(type) {}

  const std::string& keyPath() const { return keyPath_; }
  Type type() const { return type_; }
  double minimumRelativeValue() const { return minimum_; }
  void setMinimumRelativeValue(double value) { minimum_ = value; }
  double maximumRelativeValue() const { return maximum_; }
  void setMaximumRelativeValue(double value) { maximum_ = value; }

  MotionEffectValues keyPathsAndRelativeValuesForViewerOffset(Point viewerOffset) const override;

 private:
  std::string keyPath_;
  Type type_;
  double minimum_ = 0;
  double maximum_ = 0;
};

// Several effects applied together, in order.
class MotionEffectGroup : public MotionEffect {
 public:
  const std::vector<std::shared_ptr<MotionEffect>>& motionEffects() const { return effects_; }
  void setMotionEffects(std::vector<std::shared_ptr<MotionEffect>> effects) {
    effects_ = std::move(effects);
  }

  MotionEffectValues keyPathsAndRelativeValuesForViewerOffset(Point viewerOffset) const override;

 private:
  std::vector<std::shared_ptr<MotionEffect>> effects_;
};

// A view's motion effects, main thread only (also as View members). Adding an
// effect the view already has does nothing; removing one it lacks does nothing. The
// list goes with the view.
void addMotionEffect(View& view, std::shared_ptr<MotionEffect> effect);
void removeMotionEffect(View& view, const std::shared_ptr<MotionEffect>& effect);
std::vector<std::shared_ptr<MotionEffect>> motionEffects(const View& view);

}  // namespace platform::ui
