/*
 * Turns a chart's model, axis, colour zones and data source answers into views and layers inside
 * one scroll view. A full render fixes the content size, clears the old content and reads the
 * position bounds, then adds series views, label guides, the axis, zone layers and segment layers;
 * later steps use sizes and positions that earlier ones leave in the engine's fields. Selection
 * and highlighting go by index into the sublayers of the containers built here, and scrolling uses
 * the segment width of the last render. Callbacks from series views are passed on to the chart's
 * delegate or data source.
 */
#include "src/charts/vx_chart_rendering_engine.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/text.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/tiled_layer.h"
#include "src/charts/vx_chart.h"

using platform::graphics::Color;
using platform::ui::GestureRecognizer;
using platform::ui::Layer;
using platform::ui::ScrollView;
using platform::ui::View;

// Engines must be made here: the constructor leaves chartView_ null, and the other methods use it
// without a check. The result has to be held by a shared_ptr, because renderSeries calls
// shared_from_this(). A null chart gives an engine with empty bounds whose renderChart returns at
// once.
std::shared_ptr<VXChartRenderingEngine> VXChartRenderingEngine::renderingEngineForChart(
    const std::shared_ptr<VXChart>& chart) {
  auto engine = std::make_shared<VXChartRenderingEngine>();
  engine->chart_ = chart;
  Rect bounds = chart ? chart->bounds() : Rect();
  engine->chartView_ = std::make_shared<ScrollView>(bounds);
  engine->chartView_->setScrollEnabled(true);
  engine->chartView_->setShowsVerticalScrollIndicator(false);
  engine->chartView_->setShowsHorizontalScrollIndicator(true);
  engine->chartView_->setBounces(false);
  engine->chartView_->setDelegate(engine);
  engine->longPressContainer_ = std::make_shared<View>(bounds);
  engine->longPressContainer_->layer()->setZPosition(100);
  // The engine owns the recognizers and they own these callbacks, so capturing the engine strongly
  // would form a cycle and it would not be destroyed.
  std::weak_ptr<VXChartRenderingEngine> weak = engine;
  engine->tap_ = std::make_shared<platform::ui::TapGestureRecognizer>([weak](GestureRecognizer& r) {
    if (auto e = weak.lock())
      e->chartTapped(r);
  });
  engine->chartView_->addGestureRecognizer(engine->tap_);
  engine->longPress_ =
      std::make_shared<platform::ui::LongPressGestureRecognizer>([weak](GestureRecognizer& r) {
        if (auto e = weak.lock())
          e->chartLongPressed(r);
      });
  engine->longPress_->setMinimumPressDuration(0.3);
  engine->chartView_->addGestureRecognizer(engine->longPress_);
  return engine;
}

VXChartRenderingEngine::~VXChartRenderingEngine() {
  stopAutoScrollTimer();
}

// The scroll view's children are the record of which series are shown; no separate list is kept.
// The cast skips other children such as the axis view. Label guides are included, since they too
// are drawn through renderSeries. The result is a new vector, so callers may remove views while
// walking it.
std::vector<VXChartTiledSeriesViewPtr> VXChartRenderingEngine::seriesViews() const {
  std::vector<VXChartTiledSeriesViewPtr> out;
  for (const auto& v : chartView_->subviews())
    if (auto sv = std::dynamic_pointer_cast<VXChartTiledSeriesView>(v))
      out.push_back(sv);
  return out;
}

// --- render ---

void VXChartRenderingEngine::calculateContentSizeOfChartView() {
  // Width per visible segment times the number of segments: a chart 320 wide with 7 visible of 28
  // segments gets 320 / 7 * 28 = 1280. When the segments all fit, or the chart is set to fit the
  // visible area, the content stays as wide as the chart and does not scroll sideways.
  auto c = chart();
  if (!c)
    return;
  double width = c->bounds().width();
  auto ds = c->dataSource();
  if (!c->fitChartToVisibleArea() && ds) {
    float n = ds->numberOfSegments();
    float v = ds->maxNumberOfVisibleSegments();
    // A visible count of none keeps the content as wide as the chart.
    if (n > v && v > 0) {
      // An infinite segment count passes the test above, so the result is checked before it can
      // reach the content size.
      double wide = width / v * n;
      if (std::isfinite(wide))
        width = wide;
    }
  }
  chartView_->setContentSize(Size{width, c->frame().height()});
}

void VXChartRenderingEngine::calculateSeriesContentSize() {
  // Reads the scroll view's content size, so calculateContentSizeOfChartView must have run first.
  // The axis height is taken off the bottom, and series, zones and segments share what is left.
  Size content = chartView_->contentSize();
  auto c = chart();
  double axis = c && c->xAxis() ? c->xAxis()->axisHeight() : 0;
  seriesContentSize_ = Size{content.width, content.height - axis};
}

void VXChartRenderingEngine::removeContent() {
  // Walks a copy of the list, because removing a view changes the scroll view's own children.
  auto subviews = chartView_->subviews();
  for (auto& v : subviews)
    v->removeFromSuperview();
  // Only what the engine put there: the scroll view keeps its own indicator layers.
  if (segments_)
    segments_->removeFromSuperlayer();
  if (zones_)
    zones_->removeFromSuperlayer();
}

void VXChartRenderingEngine::renderChart() {
  auto c = chart();
  if (!c)
    return;
  // The two size steps come first and in this order: the second reads what the first sets, and
  // everything drawn below is laid out in seriesContentSize_.
  calculateContentSizeOfChartView();
  calculateSeriesContentSize();
  removeContent();
  if (auto ds = c->dataSource()) {
    // The outer optional says whether the data source answered, the inner one is the answer.
    // Without an answer the bound of the previous render stays; an answer of nullopt clears it.
    if (auto maxP = ds->maxPosition())
      maxPosition_ = *maxP;
    if (auto minP = ds->minPosition())
      minPosition_ = *minP;
  }
  if (auto model = c->model()) {
    // A copy, so the loop is not disturbed if a data source callback made during rendering adds or
    // removes a series in the model.
    auto series = model->series();
    for (auto& s : series)
      renderSeries(s);
  }
  renderLabelGuides();
  renderXAxis();
  // Comes after the series because renderSeries writes the y positions into the zone objects that
  // the zone layers are then built from.
  renderColorZones();
  renderSegments();
  // Needs the segment count and width that renderSegments has just set. The flag is set even if
  // the data source names no default position, so later renders leave the user's scroll offset
  // alone.
  if (!initiallyScrolled_) {
    resetScrollToDefaultPositionAnimated(false);
    initiallyScrolled_ = true;
  }
}

void VXChartRenderingEngine::deleteSeries(const VXChartSeries* series) {
  // Matches by the identity of the series object, not by its values, so a series with equal data
  // keeps its view. A series that is not shown is simply not found.
  for (auto& view : seriesViews())
    if (view->series().get() == series)
      view->removeFromSuperview();
}

void VXChartRenderingEngine::deleteLabelGuides() {
  auto c = chart();
  if (!c)
    return;
  for (const auto& guide : c->labelGuides())
    deleteSeries(guide.get());
}

// Draws one series, replacing its earlier view, and returns the new view, or nullptr if nothing
// was added. It relies on seriesContentSize_ and the position bounds, so outside renderChart it
// works with those of the last render.
VXChartTiledSeriesViewPtr VXChartRenderingEngine::renderSeries(const VXChartSeriesPtr& series) {
  if (!series)
    return nullptr;
  // Done before the check for values, so that a series whose rendered values are gone also loses
  // its old view.
  deleteSeries(series.get());
  if (!series->renderedValues())
    return nullptr;
  auto c = chart();
  const int top = series->paddingTopPoints();
  const int bottom = series->paddingBottomPoints();
  // The view is made shorter by both paddings and later moved down by the top one. With a series
  // area 200 high and paddings of 10 and 20, it is 170 high and starts 10 lower.
  Size size{seriesContentSize_.width, seriesContentSize_.height - top - bottom};
  auto view = VXChartTiledSeriesView::viewForSeries(series, size);
  if (!view)
    return nullptr;
  view->setDelegate(std::static_pointer_cast<VXChartRenderingEngine>(shared_from_this()));
  // The chart's bounds line up the series with each other and with the axis. They must be set
  // before positionValuesUpdated() is called below.
  if (maxPosition_ && !series->ignoreChartMaxPosition())
    view->setMaxPosition(maxPosition_);
  if (minPosition_ && !series->ignoreChartMinPosition())
    view->setMinPosition(minPosition_);
  view->positionValuesUpdated();
  if (c && !c->colorZones().empty() && series->coloredInColorZones()) {
    view->setChartColorZones(c->colorZones());
    // The zone objects are shared, and the next series drawn overwrites their positions. The
    // snapshot therefore has to follow this call directly, while they still hold this view's
    // positions.
    calculateColorZonePositionsForSeriesView(*view);
    view->snapshotColorZones();
  }
  if (top != 0) {
    Rect f = view->frame();
    view->setFrame(Rect(f.minX(), f.minY() + top, f.width(), f.height()));
  }
  // 0 asks for a marker at the first point, 1 at the last, 2 at both; a larger value means none.
  // The points are read after the bounds are set, so the markers sit where the line is drawn.
  unsigned delimiting = series->delimitingAnnotations();
  if (delimiting <= 2 && !series->renderedValues()->empty()) {
    const auto& points = view->seriesPathPoints();
    if (!points.empty()) {
      if (delimiting == 0 || delimiting == 2)
        addAnnotationToSeriesView(reusableAnnotationOfType(kVXChartAnnotationStart, 0.0, *series),
                                  *view, points.front());
      if (delimiting == 1 || delimiting == 2)
        addAnnotationToSeriesView(reusableAnnotationOfType(kVXChartAnnotationEnd, 0.0, *series),
                                  *view, points.back());
    }
  }
  if (auto ds = c ? c->dataSource() : nullptr) {
    for (const auto& a : series->renderedAnnotations()) {
      if (!a || a->type() != kVXChartAnnotationValue || !a->position() || !a->value())
        continue;
      auto v = ds->viewForAnnotation(*a, *series);
      if (!v)
        continue;
      // Coordinates are those of the series view, so the top padding is not added here; the view's
      // shifted frame already accounts for it.
      double x = view->xValueForPosition(*a->position(), size);
      double y =
          view->yValueForValue(VXChartSeriesValue::seriesValue(a->value(), *a->position()), size);
      Size vs = v->frame().size;
      // A value annotation stands on its point: centred sideways, with its bottom edge at y. For a
      // point at (100, 60), a 20 by 10 view and no offsets, the frame starts at (90, 50).
      v->setFrame(Rect(x - vs.width * 0.5 + a->centerOffsetX(), y - vs.height + a->centerOffsetY(),
                       vs.width, vs.height));
      view->addSubview(v);
    }
  }
  if (auto tiled = std::dynamic_pointer_cast<platform::ui::TiledLayer>(view->layer()))
    tiled->setDrawsOnCallingThread(drawsTilesOnCallingThread_);
  chartView_->addSubview(view);
  return view;
}

// Returns the series' first annotation of this type with its value replaced, or adds a new one to
// the series. Rendering again therefore reuses the start and end markers instead of piling up
// copies.
VXChartAnnotationPtr VXChartRenderingEngine::reusableAnnotationOfType(unsigned type,
                                                                      std::optional<double> value,
                                                                      VXChartSeries& series) {
  for (const auto& a : series.annotations()) {
    if (a && a->type() == type) {
      a->setValue(value);
      return a;
    }
  }
  auto a = VXChartAnnotation::annotationWithType(type, value);
  series.addAnnotation(a);
  return a;
}

void VXChartRenderingEngine::addAnnotationToSeriesView(const VXChartAnnotationPtr& annotation,
                                                       VXChartTiledSeriesView& view,
                                                       Point point) {
  auto c = chart();
  auto ds = c ? c->dataSource() : nullptr;
  auto series = view.series();
  // A point that is not finite has no place on the chart, so its marker is left out rather than
  // given an unusable frame.
  if (!ds || !series || !std::isfinite(point.x) || !std::isfinite(point.y))
    return;
  auto v = ds->viewForAnnotation(*annotation, *series);
  if (!v)
    return;
  Size vs = v->frame().size;
  // Unlike value annotations, which stand on their point, these are centred on it both ways before
  // the offsets are added.
  v->setFrame(Rect(point.x - vs.width * 0.5 + annotation->centerOffsetX(),
                   point.y - vs.height * 0.5 + annotation->centerOffsetY(), vs.width, vs.height));
  v->layer()->setZPosition(series->level());
  // The annotation keeps its view, so code holding the annotation can reach what is on screen.
  annotation->setAnnotationView(v);
  view.addSubview(v);
}

// Stores on each zone the y range it covers for this series, in coordinates of the series area.
// With a series range of 0 to 100 and a zone of 80 to 120, the top is cut to 0 and the bottom is
// the y of value 80; a top padding of 10 is then added to both.
void VXChartRenderingEngine::calculateColorZonePositionsForSeriesView(
    VXChartTiledSeriesView& view) {
  auto c = chart();
  auto series = view.series();
  if (!c || !series)
    return;
  const int top = series->paddingTopPoints();
  const Size size = view.frame().size;
  for (const auto& zone : c->colorZones()) {
    if (!zone)
      continue;
    // Cleared first, so a zone outside this series' range ends up with no position instead of one
    // left by another series.
    zone->setMinYPosition(std::nullopt);
    zone->setMaxYPosition(std::nullopt);
    float zMin = static_cast<float>(zone->minValue()), zMax = static_cast<float>(zone->maxValue());
    // The comparison is strict: a zone that merely touches the end of the series' range does not
    // count as overlapping. A NaN limit fails it too.
    if (!(view.seriesMaxValue() > zMin && view.seriesMinValue() < zMax))
      continue;
    int yLow = view.yValueForValue(VXChartSeriesValue::seriesValue(zone->minValue(), 0), size);
    int yHigh = view.yValueForValue(VXChartSeriesValue::seriesValue(zone->maxValue(), 0), size);
    int zoneTop = zMax > view.seriesMaxValue() ? 0 : yHigh;
    // A zone reaching below the scale ends at the view's bottom edge.
    int zoneBottom = zMin < view.seriesMinValue() ? static_cast<int>(size.height) : yLow;
    // Y grows downwards, so the zone's lowest value gets the larger y: the minimum position is the
    // bottom edge and the maximum position the top edge. The padding turns view coordinates into
    // those of the series area.
    zone->setMinYPosition(zoneBottom + top);
    zone->setMaxYPosition(zoneTop + top);
  }
}

// Guides are drawn as ordinary series, and the y of each guide's first rendered value is reported
// to the delegate. A guide without a view or values adds no entry, so the list can be shorter than
// labelGuides(). The delegate is told even when the list is empty.
void VXChartRenderingEngine::renderLabelGuides() {
  auto c = chart();
  if (!c)
    return;
  std::vector<int> positions;
  for (const auto& guide : c->labelGuides()) {
    auto view = renderSeries(guide);
    if (!view || !guide->renderedValues() || guide->renderedValues()->empty())
      continue;
    int y = view->yValueForValue(guide->renderedValues()->front(), view->frame().size);
    // Adds the view's own offset, which holds the top padding, to get a y within the scroll view's
    // content.
    positions.push_back(static_cast<int>(y + view->frame().minY()));
  }
  if (auto d = c->delegate())
    d->labelPositionsChangedTo(positions);
}

double VXChartRenderingEngine::xForPosition(double position) const {
  // A missing bound counts as 0. With bounds 10 and 20 and an area 500 wide, position 15 gives 0.5
  // * 500 = 250. Positions outside the bounds are not clamped and land outside the area.
  float minP = static_cast<float>(minPosition_.value_or(0));
  float maxP = static_cast<float>(maxPosition_.value_or(0));
  float span = maxP - minP;
  if (!(span != 0) || !std::isfinite(span))
    return 0;
  float fraction = (static_cast<float>(position) - minP) / span;
  double x = fraction * seriesContentSize_.width;
  return std::isfinite(x) ? x : 0;
}

void VXChartRenderingEngine::renderXAxis() {
  auto c = chart();
  auto axis = c ? c->xAxis() : nullptr;
  if (!axis)
    return;
  const double areaW = seriesContentSize_.width;
  // Placed directly below the series area, in the strip that calculateSeriesContentSize set aside.
  // Labels and axis annotations are its children, so their y counts from the top of the axis.
  auto axisView =
      std::make_shared<View>(Rect(0, seriesContentSize_.height, areaW, axis->axisHeight()));
  axisView->setBackgroundColor(axis->backgroundColor());
  auto line = std::make_shared<View>(Rect(0, 0, areaW, axis->lineWidth()));
  line->setBackgroundColor(axis->lineColor());
  axisView->addSubview(line);
  auto ds = c->dataSource();
  const double spacing = axis->minHorizontalEdgeLabelSpacing();
  for (const auto& label : axis->axisLabels()) {
    if (!label)
      continue;
    std::string text;
    if (auto formatted =
            ds ? ds->formattedStringForAxisLabelValue(label->position()) : std::nullopt) {
      text = *formatted;
    } else {
      char buf[32];
      double p = label->position();
      // Converting a double outside the range of int is undefined, so the position is clamped
      // first and a non-finite one is shown as 0.
      std::snprintf(buf, sizeof buf, "%d",
                    std::isfinite(p) ? static_cast<int>(std::clamp(p, -2e9, 2e9)) : 0);
      text = buf;
    }
    double tw = platform::graphics::sizeWithFont(text, label->font()).width;
    double x = xForPosition(label->position());
    auto view = std::make_shared<platform::ui::Label>();
    view->setFont(label->font());
    view->setTextColor(label->color());
    view->setText(text);
    switch (label->alignment()) {
      case kVXChartAxisLabelLeft:
        view->setTextAlignment(platform::graphics::TextAlignment::Left);
        // The text starts at the position but keeps the spacing from the left edge, so a label at
        // x 0 is not flush with the border.
        x = std::max(x, spacing);
        break;
      case kVXChartAxisLabelRight:
        view->setTextAlignment(platform::graphics::TextAlignment::Right);
        // The text ends at the position, except near the right edge, where it is pulled in. With
        // an area of 500, spacing 4 and text 30 wide, x 300 starts the text at 270, while x 498
        // starts it at 500 - 30 - 4 = 466.
        x = x >= areaW - spacing ? areaW - tw - spacing : x - tw;
        break;
      default:
        view->setTextAlignment(platform::graphics::TextAlignment::Center);
        x = x - tw * 0.5;
        break;
    }
    view->setFrame(
        Rect(x, axis->lineWidth() + axis->labelToLineSpacing(), tw, label->fontHeight()));
    axisView->addSubview(view);
  }
  if (ds) {
    for (const auto& a : axis->axisAnnotations()) {
      if (!a)
        continue;
      double x1 = xForPosition(a->position());
      std::shared_ptr<View> v;
      double x = x1;
      // An annotation with an end position covers a range: the data source is told the width and
      // the view starts at x1. Without one it marks a single position, and its view is centred
      // there.
      if (a->endPosition()) {
        double x2 = xForPosition(*a->endPosition());
        v = ds->viewForAxisAnnotation(*a, x2 - x1);
      } else {
        v = ds->viewForAxisAnnotation(*a, std::nullopt);
        if (v)
          x = x1 - v->frame().width() * 0.5;
      }
      if (!v)
        continue;
      Rect f = v->frame();
      v->setFrame(Rect(x, f.minY(), f.width(), f.height()));
      axisView->addSubview(v);
    }
  }
  chartView_->addSubview(axisView);
}

void VXChartRenderingEngine::renderColorZones() {
  auto c = chart();
  if (!c)
    return;
  if (zones_)
    zones_->removeFromSuperlayer();
  zones_ = Layer::layer();
  zones_->setFrame(Rect(0, 0, seriesContentSize_.width, seriesContentSize_.height));
  zones_->setZPosition(c->colorZoneIndicatorLevel());
  size_t i = 0;
  for (const auto& zone : c->colorZones()) {
    // A null zone takes up an index as well, so a sublayer's index equals the zone's index in
    // colorZones(). highlightColorZoneLayerAtIndex depends on this.
    auto layer = VXChartColorZoneLayer::layerWithColorZone(
        zone, static_cast<float>(seriesContentSize_.width),
        zone ? zone->colorHighlight() : std::nullopt, c->colorZoneGuideColor());
    layer->setZPosition(c->colorZoneIndicatorLevel());
    zones_->insertSublayer(layer, i++);
  }
  chartView_->layer()->addSublayer(zones_);
}

void VXChartRenderingEngine::renderSegments() {
  auto c = chart();
  if (!c)
    return;
  if (segments_)
    segments_->removeFromSuperlayer();
  segments_ = Layer::layer();
  segments_->setFrame(Rect(0, 0, seriesContentSize_.width, seriesContentSize_.height));
  segments_->setZPosition(c->segmentsLevel());
  auto ds = c->dataSource();
  numberOfSegments_ = ds ? ds->numberOfSegments() : 0;
  // No segments (none, negative or not a number) leaves the chart without any.
  if (!(numberOfSegments_ > 0) || !std::isfinite(numberOfSegments_)) {
    numberOfSegments_ = 0;
    segmentWidth_ = 0;
    segments_.reset();
    return;
  }
  segmentWidth_ = seriesContentSize_.width / numberOfSegments_;
  // A fractional count is rounded up to get the last, partly visible segment: 7.5 segments give 8
  // layers, each 1 / 7.5 of the width, and the last one runs past the area.
  const int count = static_cast<int>(std::ceil(numberOfSegments_));
  for (int i = 0; i < count; ++i) {
    auto layer = VXChartSegmentLayer::layerForSegment(
        ds->segmentForIndex(i), Size{segmentWidth_, seriesContentSize_.height},
        static_cast<float>(i) * static_cast<float>(segmentWidth_));
    layer->setZPosition(c->segmentsLevel());
    // The sublayer index is the segment index, which highlightSegmentLayerAtIndex relies on.
    segments_->insertSublayer(layer, static_cast<size_t>(i));
  }
  chartView_->layer()->addSublayer(segments_);
}

// --- selection and scrolling ---

bool VXChartRenderingEngine::isPlausibleSegmentIndex(int index) const {
  // Tests where the segment starts, and the right edge itself still counts: with 4 segments of 125
  // in a width of 500, index 4 passes. A default position equal to the maximum gives such an index
  // and scrolls to the end. Code that looks up a layer needs its own range check.
  return numberOfSegments_ > 0 && index >= 0 && index * segmentWidth_ <= seriesContentSize_.width;
}

bool VXChartRenderingEngine::isPlausibleColorZoneIndex(int index) const {
  auto c = chart();
  return c && index >= 0 && static_cast<size_t>(index) < c->colorZones().size();
}

void VXChartRenderingEngine::resetScrollToDefaultPositionAnimated(bool animated) {
  auto c = chart();
  auto ds = c ? c->dataSource() : nullptr;
  if (!ds || !maxPosition_)
    return;
  auto position = ds->defaultVisiblePosition();
  if (!position)
    return;
  float minP = static_cast<float>(minPosition_.value_or(0));
  float span = static_cast<float>(*maxPosition_) - minP;
  float fraction = span != 0 ? (static_cast<float>(*position) - minP) / span : 0;
  // Maps the position to a segment: bounds 0 and 100, position 50 and 20 segments give index 10.
  // Fractions are cut off by the cast below, and the size limit keeps that cast within the range
  // of int.
  float index = fraction * ds->numberOfSegments();
  if (!std::isfinite(index) || std::fabs(index) > 1e9f)
    return;
  int i = static_cast<int>(index);
  if (isPlausibleSegmentIndex(i))
    scrollToSegmentAtIndex(i, animated);
}

void VXChartRenderingEngine::selectSegmentAtIndex(int index) {
  if (!isPlausibleSegmentIndex(index) || selectedSegmentIndex_ == index)
    return;
  if (selectedSegmentIndex_)
    deselectCurrentlySelectedSegment();
  // Must be set before the scroll call below, which reads the index from this field. Selecting the
  // same segment again returns early and neither redraws nor scrolls.
  selectedSegmentIndex_ = index;
  highlightSegmentLayerAtIndex(index, true);
  scrollToCurrentlySelectedSegment();
}

void VXChartRenderingEngine::deselectCurrentlySelectedSegment() {
  if (!selectedSegmentIndex_)
    return;
  highlightSegmentLayerAtIndex(*selectedSegmentIndex_, false);
  selectedSegmentIndex_.reset();
}

void VXChartRenderingEngine::highlightSegmentLayerAtIndex(int index, bool highlight) {
  if (!segments_ || index < 0 || static_cast<size_t>(index) >= segments_->sublayers().size())
    return;
  auto layer = std::dynamic_pointer_cast<VXChartSegmentLayer>(
      segments_->sublayers()[static_cast<size_t>(index)]);
  // Without a highlight colour the segment looks the same selected or not, so there is nothing to
  // set or to restore.
  if (!layer || !layer->segment() || !layer->segment()->highlightedBackgroundColor())
    return;
  layer->setBackgroundColor(highlight ? layer->segment()->highlightedBackgroundColor()
                                      : layer->segment()->backgroundColor());
  layer->setNeedsDisplay();
}

void VXChartRenderingEngine::highlightColorZoneAtIndex(int index) {
  if (!isPlausibleColorZoneIndex(index) || selectedColorZoneIndex_ == index)
    return;
  if (selectedColorZoneIndex_)
    unhighlightCurrentlySelectedColorZone();
  selectedColorZoneIndex_ = index;
  highlightColorZoneLayerAtIndex(index, true);
}

void VXChartRenderingEngine::unhighlightCurrentlySelectedColorZone() {
  if (!selectedColorZoneIndex_)
    return;
  highlightColorZoneLayerAtIndex(*selectedColorZoneIndex_, false);
  selectedColorZoneIndex_.reset();
}

void VXChartRenderingEngine::highlightColorZoneLayerAtIndex(int index, bool highlight) {
  if (!zones_ || index < 0 || static_cast<size_t>(index) >= zones_->sublayers().size())
    return;
  auto layer = std::dynamic_pointer_cast<VXChartColorZoneLayer>(
      zones_->sublayers()[static_cast<size_t>(index)]);
  if (!layer || !layer->highlightColor())
    return;
  // Zones have no background of their own to return to here; the highlight is taken off by making
  // the layer clear.
  layer->setBackgroundColor(highlight ? layer->highlightColor() : Color::clearColor());
  layer->setNeedsDisplay();
}

void VXChartRenderingEngine::scrollToCurrentlySelectedSegment() {
  if (selectedSegmentIndex_)
    scrollToSegmentAtIndex(*selectedSegmentIndex_, true);
}

void VXChartRenderingEngine::scrollToSegmentAtIndex(int index, bool animated) {
  double x = index * segmentWidth_;
  double w = chartView_->bounds().width();
  double o = chartView_->contentOffset().x;
  // A segment that is already fully in view causes no movement.
  if (x + segmentWidth_ <= o + w && x >= o)
    return;
  double target;
  // With content 1280, a view 320 wide and segments of 40: index 30 starts at 1200 and would leave
  // a gap at the end, so the target is 1280 - 320 = 960. Index 5 starts at 200, within the first
  // screen, and goes to 0. Index 10 goes to its own start, 400.
  if (x + w > seriesContentSize_.width)
    target = seriesContentSize_.width - w;
  else if (x < w)
    target = 0;
  else
    target = x;
  // After the current call (and a tap's callbacks) has returned.
  std::weak_ptr<ScrollView> weak = chartView_;
  platform::RunLoop::main().post([weak, target, animated] {
    auto view = weak.lock();
    if (!view)
      return;
    // The vertical offset is read when the posted task runs, so a change made in the meantime is
    // kept.
    Point offset{target, view->contentOffset().y};
    if (!animated) {
      view->setContentOffset(offset);
      return;
    }
    View::animateWithDuration(0.5, 0, platform::ui::kAnimationOptionBeginFromCurrentState,
                              [&] { view->setContentOffset(offset); });
  });
}

void VXChartRenderingEngine::scrollViewDidEndDecelerating(ScrollView& scrollView) {
  // Before a render with segments the width is 0; the comparison guards the division below.
  if (!(segmentWidth_ > 0))
    return;
  // Finds the last segment that is fully in view. At offset 410 with a view 320 wide and segments
  // of 40, 730 / 40 - 1 = 17.25 gives 17, which ends at 720.
  double index = (scrollView.contentOffset().x + scrollView.bounds().width()) / segmentWidth_ - 1;
  auto c = chart();
  if (auto d = c ? c->delegate() : nullptr)
    d->scrollingEndedAtSegmentIndex(static_cast<int>(index));
}

// --- series-view delegate ---

void VXChartRenderingEngine::chartSeriesDidSelectValue(VXChartSeries& series,
                                                       const VXChartSeriesValue& value) {
  auto c = chart();
  if (auto d = c ? c->delegate() : nullptr)
    d->didSelectSeriesAtValue(series, value);
}

void VXChartRenderingEngine::chartSeriesDidDeselectValue(VXChartSeries& series,
                                                         const VXChartSeriesValue& value) {
  auto c = chart();
  if (auto d = c ? c->delegate() : nullptr)
    d->didDeselectSeriesAtValue(series, value);
}

// Colours are asked of the chart's delegate, while annotation views come from its data source. If
// the chart or the delegate is gone, nullopt says that no colour was chosen.
std::optional<Color> VXChartRenderingEngine::colorForValue(const VXChartSeriesValue& value,
                                                           VXChartSeries& series) {
  auto c = chart();
  auto d = c ? c->delegate() : nullptr;
  return d ? d->colorForValue(value, series) : std::nullopt;
}

std::shared_ptr<View> VXChartRenderingEngine::viewForAnnotation(VXChartAnnotation& annotation,
                                                                VXChartSeries& series) {
  auto c = chart();
  auto ds = c ? c->dataSource() : nullptr;
  return ds ? ds->viewForAnnotation(annotation, series) : nullptr;
}
