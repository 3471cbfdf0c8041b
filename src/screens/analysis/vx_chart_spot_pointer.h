#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/layer.h"

namespace platform::ui {
class View;
}  // namespace platform::ui
class VXChart;
class VXHairlineView;

// The triangle that hangs from a value box's lower edge and points at the finger's spot on the
// chart below the box, following the finger along the visible chart until it is lifted.
class VXChartSpotPointer {
 public:
  struct Parts {
    // The box and the chart, both laid out in the host.
    std::shared_ptr<platform::ui::View> box;
    std::shared_ptr<VXChart> chart;
    // The view whose layer holds the triangle.
    std::weak_ptr<platform::ui::View> host;
    // The box's line whose colour the triangle's edges take.
    std::shared_ptr<VXHairlineView> line;
  };
  // The finger on the chart, as the chart tells it.
  enum Finger { kFingerDown = 1, kFingerMoved = 2, kFingerUp = 3 };

  void attach(Parts parts) { parts_ = std::move(parts); }

  // The finger down at x of the chart's content scrolled by contentOffsetX; the triangle, filled
  // in the box's colour, reaches overlap points up over the box's lower edge, covering its line.
  void fingerDown(float x,
                  float contentOffsetX,
                  std::optional<platform::graphics::Color> boxColor,
                  double overlap);
  // Moves the triangle with the finger; false, and nothing moves, where the spot lies off the
  // visible chart or no finger is down.
  bool fingerMoved(float x, float contentOffsetX);
  void fingerUp();

  // Whether x of the content lies on the visible chart.
  bool onChart(float x, float contentOffsetX) const;
  // How far along the whole scrollable chart x lies, 0 to 1; none before the chart has a width.
  std::optional<double> share(float x) const;

  const std::shared_ptr<platform::ui::ShapeLayer>& triangle() const { return triangle_; }

 private:
  double triangleLeft(float x, float contentOffsetX) const;

  Parts parts_;
  std::shared_ptr<platform::ui::ShapeLayer> triangle_;
  double triangleTop_ = 0;
};
