#pragma once

#include <map>
#include <memory>
#include <optional>

#include "platform/ui/control.h"
#include "platform/ui/controls/value_animation.h"

namespace platform::ui {

// An on/off switch: a tap (released inside) flips it and sends value-changed.
class Switch : public Control {
 public:
  Switch();
  explicit Switch(const Rect& frame);
  bool isOn() const { return on_; }
  // Programmatic changes send no event.
  void setOn(bool on, bool animated = false);
  std::optional<Color> onTintColor() const { return onTint_; }
  void setOnTintColor(std::optional<Color> c);
  std::optional<Color> thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(std::optional<Color> c);

  Size sizeThatFits(Size) const override { return Size{51, 31}; }
  Size intrinsicContentSize() const override { return Size{51, 31}; }
  void endTrackingWithTouch(const Touch* touch, const Event* event) override;
  void drawRect(const Rect& rect) override;
  void stateDidChange() override;

 private:
  void drawControl(graphics::Context& ctx) const;

  bool on_ = false;
  std::optional<Color> onTint_;
  std::optional<Color> thumbTint_;
};

// A value between a minimum and a maximum set by dragging a thumb along a track.
// Continuous sliders send value-changed on every move, others once on release.
class Slider : public Control {
 public:
  Slider();
  explicit Slider(const Rect& frame);

  double value() const { return value_; }
  // Clamped to the range; no event. value() is the new value at once; with
  // animation the thumb travels there over the phone's duration.
  void setValue(double v, bool animated = false);
  // Where the thumb is shown now.
  double presentedValue() const;
  double minimumValue() const { return min_; }
  void setMinimumValue(double v);
  double maximumValue() const { return max_; }
  void setMaximumValue(double v);
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool c) { continuous_ = c; }

  std::optional<Color> minimumTrackTintColor() const { return minTint_; }
  void setMinimumTrackTintColor(std::optional<Color> c);
  std::optional<Color> maximumTrackTintColor() const { return maxTint_; }
  void setMaximumTrackTintColor(std::optional<Color> c);
  std::optional<Color> thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(std::optional<Color> c);
  void setThumbImage(std::shared_ptr<const Image> image, unsigned state);
  std::shared_ptr<const Image> thumbImageForState(unsigned state) const;
  std::shared_ptr<const Image> currentThumbImage() const { return thumbImageForState(state()); }
  void setMinimumTrackImage(std::shared_ptr<const Image> image, unsigned state);
  std::shared_ptr<const Image> minimumTrackImageForState(unsigned state) const;
  void setMaximumTrackImage(std::shared_ptr<const Image> image, unsigned state);
  std::shared_ptr<const Image> maximumTrackImageForState(unsigned state) const;

  // Subclasses move the track (the app draws thicker tracks this way).
  virtual Rect trackRectForBounds(const Rect& bounds) const;
  virtual Rect thumbRectForBounds(const Rect& bounds, const Rect& trackRect, double value) const;
  // The value under a point along the track.
  double valueForPoint(Point p) const;

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  bool beginTrackingWithTouch(const Touch& touch, const Event* event) override;
  bool continueTrackingWithTouch(const Touch& touch, const Event* event) override;
  void endTrackingWithTouch(const Touch* touch, const Event* event) override;
  void drawRect(const Rect& rect) override;

 private:
  Size thumbSize() const;
  bool moveTo(const Touch& touch);
  double value_ = 0;
  AnimatedNumber shown_;
  double min_ = 0;
  double max_ = 1;
  bool continuous_ = true;
  bool changedWhileTracking_ = false;
  std::optional<Color> minTint_, maxTint_, thumbTint_;
  std::map<unsigned, std::shared_ptr<const Image>> thumbs_, minTracks_, maxTracks_;
};

// Minus and plus halves that step a value within a range.
class Stepper : public Control {
 public:
  Stepper();
  explicit Stepper(const Rect& frame);
  double value() const { return value_; }
  void setValue(double v);
  double minimumValue() const { return min_; }
  void setMinimumValue(double v);
  double maximumValue() const { return max_; }
  void setMaximumValue(double v);
  double stepValue() const { return step_; }
  void setStepValue(double s);
  bool wraps() const { return wraps_; }
  void setWraps(bool w) { wraps_ = w; }
  // One step up or down as a tap on that half does (value-changed when it moved).
  void increment();
  void decrement();

  Size sizeThatFits(Size) const override { return Size{94, 29}; }
  Size intrinsicContentSize() const override { return Size{94, 29}; }
  void endTrackingWithTouch(const Touch* touch, const Event* event) override;
  void drawRect(const Rect& rect) override;

 private:
  void stepBy(double delta);
  double value_ = 0;
  double min_ = 0;
  double max_ = 100;
  double step_ = 1;
  bool wraps_ = false;
};

}  // namespace platform::ui
