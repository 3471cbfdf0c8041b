#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/geometry.h"
#include "src/screens/analysis/vx_chart_spot_pointer.h"

namespace platform::ui {
class ImageView;
class Label;
class LayoutConstraint;
class View;
}  // namespace platform::ui
class VXChart;
class VXDatabaseSession;
class VXHairlineView;

// The heart-rate page's box of two values: the session's average and maximum rate, or while a
// finger holds the curve the time and the rate under it, each value sliding over its title,
// with a triangle from the box pointing at the spot.
class VXHeartRateValueBox {
 public:
  // One half of the box: icon, title and the value following the title.
  struct Half {
    std::shared_ptr<platform::ui::ImageView> icon;
    std::shared_ptr<platform::ui::Label> title, value;
    // The value's space after the title; the read-out pulls the value over the title.
    std::shared_ptr<platform::ui::LayoutConstraint> valueSpace;
  };

  // The box's views, built at frame.
  std::shared_ptr<platform::ui::View> make(const platform::graphics::Rect& frame);
  // The curve below the box, and the view holding both where the triangle hangs.
  void attach(std::shared_ptr<VXChart> chart, std::weak_ptr<platform::ui::View> host);
  void setSession(std::shared_ptr<VXDatabaseSession> session) { session_ = std::move(session); }
  // Fonts and colours from the app's style sheet; the titles in the user's language.
  void style();
  void localize();

  // The finger at x of the curve (VXChartSpotPointer::Finger).
  void fingerAt(float x, int finger);
  // The rate the curve found under the finger; none where it has none.
  void setCurrentRate(std::optional<double> rate) { currentRate_ = rate; }
  // The time and rate under the finger (current) or the session's average and maximum.
  void showValues(bool current);

  const std::shared_ptr<platform::ui::View>& view() const { return view_; }
  const Half& left() const { return left_; }
  const Half& right() const { return right_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& triangle() const { return pointer_.triangle(); }
  // Milliseconds into the session under the finger.
  const std::optional<double>& currentDuration() const { return currentDuration_; }

 private:
  void showCurrentValues();
  bool readDuration(float x);

  std::shared_ptr<platform::ui::View> view_;
  std::shared_ptr<VXHairlineView> separator_;
  Half left_, right_;
  VXChartSpotPointer pointer_;
  std::shared_ptr<VXDatabaseSession> session_;
  std::optional<double> currentRate_;
  std::optional<double> currentDuration_;
};
