// Taps, long presses and edge auto-scroll of the scrolling chart.
#include <cmath>

#include "platform/foundation/run_loop.h"
#include "src/charts/vx_chart.h"
#include "src/charts/vx_chart_rendering_engine.h"

using platform::graphics::Color;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::View;

namespace {

constexpr double kEdgeZone = 30;
// Equal to one step, so the last permitted step lands at or before the content's end. Keep it no
// smaller than kAutoScrollStep.
constexpr double kEndGuard = 6;
constexpr double kAutoScrollStep = 6;
constexpr double kAutoScrollInterval = 0.03;

int stateCode(GestureRecognizerState s) {
  switch (s) {
    case GestureRecognizerState::Possible:
      return 0;
    case GestureRecognizerState::Began:
      return 1;
    case GestureRecognizerState::Changed:
      return 2;
    case GestureRecognizerState::Ended:
      return 3;
    case GestureRecognizerState::Cancelled:
      return 4;
    case GestureRecognizerState::Failed:
      return 5;
  }
  return 0;
}

// Removal changes the view's own list, so the loop walks a local copy.
void removeSubviews(View& view) {
  auto subviews = view.subviews();
  for (auto& v : subviews)
    v->removeFromSuperview();
}

}  // namespace

// Shares the content width evenly among the segments: with width 600 and 4 segments, a tap at x
// 320 gives 320 / 150 = 2.13, so index 2. The selection is made before the delegate hears of it.
void VXChartRenderingEngine::chartTapped(GestureRecognizer& recognizer) {
  Point p = recognizer.locationInView(chartView_.get());
  if (!(numberOfSegments_ > 0))
    return;
  double index = p.x / (seriesContentSize_.width / numberOfSegments_);
  // A content width of 0 makes the quotient infinite or NaN, and casting that, or a value beyond
  // int's range, is undefined. The check must come before the cast.
  if (!std::isfinite(index) || std::fabs(index) > 1e9)
    return;
  int i = static_cast<int>(index);
  selectSegmentAtIndex(i);
  auto c = chart();
  if (auto d = c ? c->delegate() : nullptr)
    d->selectedSegmentAtIndex(i);
}

// Began attaches the container, Changed rebuilds its contents and the three end states take it
// down. The delegate is told last, even for a state that changes no view.
void VXChartRenderingEngine::chartLongPressed(GestureRecognizer& recognizer) {
  Point p = recognizer.locationInView(chartView_.get());
  auto state = recognizer.state();
  switch (state) {
    case GestureRecognizerState::Began:
      chartView_->addSubview(longPressContainer_);
      addAnnotationViewsToSeriesWithTapPoint(p);
      handleEdgeAutoScrollingForPoint(p);
      break;
    case GestureRecognizerState::Changed:
      // The call below only adds views, so those for the previous finger position go first.
      removeSubviews(*longPressContainer_);
      addAnnotationViewsToSeriesWithTapPoint(p);
      handleEdgeAutoScrollingForPoint(p);
      break;
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled:
    case GestureRecognizerState::Failed:
      // A press the system takes away is cleaned up like one that ends.
      removeSubviews(*longPressContainer_);
      longPressContainer_->removeFromSuperview();
      stopAutoScrollTimer();
      // The next press must start without a previous x, or its first position would be read as a
      // move and could hold back auto-scroll.
      lastMoveX_.reset();
      break;
    default:
      break;
  }
  auto c = chart();
  if (auto d = c ? c->delegate() : nullptr)
    d->tapIndicatorMovedToContentOffsetXWithState(static_cast<float>(p.x),
                                                  static_cast<float>(chartView_->contentOffset().x),
                                                  stateCode(state));
}

// Draws the indicator line, then the views for selectable series with a value here, then an
// optional summary. Only point.x is used.
void VXChartRenderingEngine::addAnnotationViewsToSeriesWithTapPoint(Point point) {
  auto c = chart();
  if (!c)
    return;
  const double x = point.x;
  const double areaH = seriesContentSize_.height;
  auto indicator = std::make_shared<View>(Rect(x - 1, 0, 1, areaH));
  indicator->setBackgroundColor(c->tapIndicatorColor());
  longPressContainer_->addSubview(indicator);

  auto ds = c->dataSource();
  auto d = c->delegate();
  std::vector<VXChartAnnotationPtr> annotations;
  std::vector<VXChartSeriesPtr> seriesList;
  std::optional<int> highestLevel;
  const int xi = static_cast<int>(x);
  for (const auto& view : seriesViews()) {
    auto s = view->series();
    if (!s)
      continue;
    if (s->selectable()) {
      auto values = view->valuesOfSeriesAtX(xi);
      std::optional<double> value;
      if (values) {
        value = values->second;
        auto annotation = reusableAnnotationOfType(kVXChartAnnotationTouch, value, *s);
        // The two lists grow together, so equal indexes match, even where the data source supplies
        // no view.
        seriesList.push_back(s);
        annotations.push_back(annotation);
        if (!highestLevel || s->level() > *highestLevel)
          highestLevel = s->level();
        if (auto v = ds ? ds->viewForAnnotation(*annotation, *s) : nullptr) {
          Size vs = v->frame().size;
          // The y found for the value leaves out the top padding. At x 100 and y 50, a 40 by 20
          // view without offsets starts at (80, 40), centred on the value.
          float y = static_cast<float>(values->first) + static_cast<float>(s->paddingTopPoints());
          v->setFrame(Rect(x - vs.width * 0.5 + annotation->centerOffsetX(),
                           y - vs.height * 0.5 + annotation->centerOffsetY(), vs.width, vs.height));
          v->layer()->setZPosition(s->level());
          annotation->setAnnotationView(v);
          longPressContainer_->addSubview(v);
        }
      }
      if (d)
        d->currentValueForSeries(*s, value);
    }
    auto line = std::dynamic_pointer_cast<VXChartLineSeries>(s);
    if (line && line->tapIndicatorHeightCappedBySeries()) {
      Rect f = indicator->frame();
      auto values = view->valuesOfSeriesAtX(static_cast<int>(f.minX()));
      if (values) {
        float top = static_cast<float>(values->first) + static_cast<float>(s->paddingTopPoints()) +
                    static_cast<float>(line->lineWidth()) * 0.5f;
        // Full height marks an indicator not yet capped, so the first value replaces it and later
        // ones can only lengthen it. With an area of 200 and tops at 120, then 80, the height goes
        // 200, 80, 120.
        if (areaH - top > f.height() || f.height() == areaH)
          indicator->setFrame(Rect(f.minX(), top, f.width(), areaH - top));
      } else if (f.height() == areaH) {
        // Hides the line for now; a later series with a value can still lengthen it from 0.
        indicator->setFrame(Rect(f.minX(), f.minY(), f.width(), 0));
      }
    }
  }
  if (ds) {
    if (auto v = ds->aggregatedViewForAnnotations(annotations, seriesList, xi)) {
      // With no value under the finger the summary sits at level 0.
      v->layer()->setZPosition(highestLevel.value_or(0));
      Rect f = indicator->frame();
      indicator->setFrame(
          Rect(f.minX(), v->frame().minY(), f.width(), f.height() - v->frame().height()));
      longPressContainer_->addSubview(v);
    }
  }
}

// With content 1000 wide and 320 visible, the last step may start at offset 674 and ends at 680,
// the right end.
bool VXChartRenderingEngine::autoScrollToRightPossible() const {
  double o = chartView_->contentOffset().x;
  return o <= seriesContentSize_.width - chartView_->bounds().width() - kEndGuard;
}

bool VXChartRenderingEngine::autoScrollToLeftPossible() const {
  return chartView_->contentOffset().x >= kEndGuard;
}

// Scrolls while the finger rests in an edge zone or moves outwards; stops when it moves inwards,
// leaves the zone or no step is left. At offset 100 with 320 visible, x 395 is 25 from the right
// edge and scrolls.
void VXChartRenderingEngine::handleEdgeAutoScrollingForPoint(Point point) {
  const double x = point.x;
  const double o = chartView_->contentOffset().x;
  const double w = chartView_->bounds().width();
  if (o + w - x <= kEdgeZone && autoScrollToRightPossible()) {
    if (lastMoveX_ && *lastMoveX_ > x) {
      stopAutoScrollTimer();
    } else {
      autoScrollToRight_ = true;
      if (!autoScrollTimer_)
        startAutoScrollTimer();
    }
  } else if (x - o <= kEdgeZone && autoScrollToLeftPossible()) {
    if (lastMoveX_ && *lastMoveX_ < x) {
      stopAutoScrollTimer();
    } else {
      autoScrollToLeft_ = true;
      if (!autoScrollTimer_)
        startAutoScrollTimer();
    }
  } else {
    stopAutoScrollTimer();
  }
  lastMoveX_ = x;
}

// Overwrites the handle without invalidating it, so call this only while autoScrollTimer_ is
// empty; an earlier timer would otherwise go on firing.
void VXChartRenderingEngine::startAutoScrollTimer() {
  // The timer must not keep the engine alive.
  std::weak_ptr<VXChartRenderingEngine> weak =
      std::static_pointer_cast<VXChartRenderingEngine>(shared_from_this());
  autoScrollTimer_ =
      platform::RunLoop::main().scheduleTimer(kAutoScrollInterval, true, [weak](platform::Timer&) {
        if (auto e = weak.lock())
          e->autoScrollChart();
      });
}

// Clears the directions too, so a later start inherits none.
void VXChartRenderingEngine::stopAutoScrollTimer() {
  if (autoScrollTimer_)
    autoScrollTimer_->invalidate();
  autoScrollTimer_.reset();
  autoScrollToLeft_ = false;
  autoScrollToRight_ = false;
}

void VXChartRenderingEngine::autoScrollChart() {
  double step;
  if (autoScrollToLeft_) {
    if (!autoScrollToLeftPossible()) {
      stopAutoScrollTimer();
      return;
    }
    step = -kAutoScrollStep;
  } else if (autoScrollToRight_) {
    if (!autoScrollToRightPossible()) {
      stopAutoScrollTimer();
      return;
    }
    step = kAutoScrollStep;
  } else {
    return;
  }
  Point offset = chartView_->contentOffset();
  chartView_->setContentOffset(Point{offset.x + step, offset.y});
  removeSubviews(*longPressContainer_);
  // The content moves under a still finger, so the finger's x in content coordinates shifts by the
  // same step.
  float nx = static_cast<float>(lastMoveX_.value_or(0) + step);
  addAnnotationViewsToSeriesWithTapPoint(Point{nx, 0});
  // Without this, a finger pressed at 395 would after 10 steps really be at 455, and pulling it
  // back to 445 would still look like a move to the right.
  lastMoveX_ = static_cast<double>(nx);
}
