/*
 * Draws a triangle as a shape layer at a value box's lower edge and slides it along with the
 * finger. fingerDown builds the layer and fixes its top, fingerMoved then shifts it sideways only,
 * and fingerUp takes it away. attach has to come first, because the box and the chart are used
 * without a check.
 */
#include "src/screens/analysis/vx_chart_spot_pointer.h"

#include "platform/ui/animation.h"
#include "platform/ui/view.h"
#include "src/charts/vx_chart.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Rect;

namespace {

constexpr double kSpotPointerWidth = 28;
constexpr double kSpotPointerHeight = 18;
// The stroke leaves out the top edge, which lies on the box's own.
constexpr double kSpotPointerStrokeStart = 0.3803985;

}  // namespace

// Turns a content position into the triangle's left edge in the host, with the tip under the
// finger: x 150 scrolled by 100, on a chart starting at 16, gives 50 + 16 - 14 = 52.
double VXChartSpotPointer::triangleLeft(float x, float contentOffsetX) const {
  const double onScreen = x - contentOffsetX;
  return onScreen + parts_.chart->frame().minX() - kSpotPointerWidth / 2;
}

bool VXChartSpotPointer::onChart(float x, float contentOffsetX) const {
  return x >= 0 && x - contentOffsetX <= parts_.chart->frame().width();
}

std::optional<double> VXChartSpotPointer::share(float x) const {
  const int total = parts_.chart->totalWidth();
  if (total <= 0)
    return std::nullopt;
  return x / static_cast<double>(total);
}

void VXChartSpotPointer::fingerDown(float x,
                                    float contentOffsetX,
                                    std::optional<platform::graphics::Color> boxColor,
                                    double overlap) {
  const Rect box = parts_.box->frame();
  const double left = triangleLeft(x, contentOffsetX);
  triangleTop_ = box.minY() + box.height() - overlap;
  platform::graphics::Path path;
  path.moveTo({0, 0});
  path.lineTo({kSpotPointerWidth, 0});
  path.lineTo({kSpotPointerWidth / 2, kSpotPointerHeight});
  path.lineTo({0, 0});
  triangle_ = std::make_shared<platform::ui::ShapeLayer>();
  triangle_->setFrame(Rect(left, triangleTop_, kSpotPointerWidth, kSpotPointerHeight));
  triangle_->setPath(path);
  triangle_->setLineWidth(0.5);
  if (parts_.line)
    triangle_->setStrokeColor(parts_.line->hairlineColor());
  triangle_->setStrokeStart(kSpotPointerStrokeStart);
  triangle_->setFillColor(boxColor);
  if (auto host = parts_.host.lock())
    host->layer()->addSublayer(triangle_);
}

bool VXChartSpotPointer::fingerMoved(float x, float contentOffsetX) {
  if (!onChart(x, contentOffsetX) || !triangle_)
    return false;
  // A layer's position change animates by itself; with actions disabled the triangle keeps up with
  // the finger instead of trailing it. The position is the layer's centre, so half its size is
  // added back.
  platform::ui::Transaction::begin();
  platform::ui::Transaction::setDisableActions(true);
  triangle_->setPosition({triangleLeft(x, contentOffsetX) + kSpotPointerWidth / 2,
                          triangleTop_ + kSpotPointerHeight / 2});
  platform::ui::Transaction::commit();
  return true;
}

// Dropping the layer also makes fingerMoved return false until the next fingerDown.
void VXChartSpotPointer::fingerUp() {
  if (triangle_)
    triangle_->removeFromSuperlayer();
  triangle_.reset();
}
