/*
 * Turns a model's series into what the rendering engine draws. Source values run through the
 * series' filters, are converted to rendering units and are stored back on the series beside the
 * converted annotations. The first labelled series then sets the scale: its label values become
 * guides, and the other labelled series are scaled against it before the render. updateChart
 * redoes all of this; updateSeries handles one series and falls back to the full update when that
 * series is the reference.
 */
#include "src/charts/vx_chart.h"

#include "src/charts/vx_chart_filter.h"
#include "src/charts/vx_chart_rendering_engine.h"

using platform::graphics::Rect;
using platform::ui::kAutoresizingFlexibleHeight;
using platform::ui::kAutoresizingFlexibleWidth;

// The engine is made after make_shared returns, because createRenderingEngine needs a shared
// pointer to the chart and none exists while the constructor runs.
std::shared_ptr<VXChart> VXChart::chartWithFrame(const Rect& frame) {
  auto chart = std::make_shared<VXChart>(frame);
  chart->createRenderingEngine();
  return chart;
}

VXChart::VXChart(const Rect& frame) : View(frame) {}

VXChart::~VXChart() = default;

void VXChart::createRenderingEngine() {
  // Null when no shared pointer owns the chart; engine_ then stays unset and drawChart tries again
  // on a later pass.
  auto self = sharedAs<VXChart>();
  if (!self)
    return;
  engine_ = VXChartRenderingEngine::renderingEngineForChart(self);
  // The flexible width and height let the engine's view follow the chart's own size.
  engine_->chartView()->setAutoresizingMask(kAutoresizingFlexibleWidth |
                                            kAutoresizingFlexibleHeight);
  addSubview(engine_->chartView());
}

void VXChart::layoutSubviews() {
  View::layoutSubviews();
  drawChart();
}

int VXChart::totalWidth() const {
  if (!engine_)
    return 0;
  // The width of the scrollable content, not of the visible frame, with the fraction cut off.
  return static_cast<int>(engine_->chartView()->contentSize().width);
}

void VXChart::drawChart() {
  if (!engine_)
    createRenderingEngine();
  if (!engine_)
    return;
  // Copied on every draw, so a background colour changed since the last pass reaches the engine's
  // view.
  engine_->chartView()->setBackgroundColor(backgroundColor());
  updateChart();
}

// The order matters: renderingValuesForSeries reads the processed values set one line earlier, so
// swapping the two would convert the result of the previous pass. Annotations are converted but
// not filtered.
void VXChart::processSeries(VXChartSeries& series) {
  series.setProcessedValues(VXChartDataProcessingEngine::filterDataForSeries(series));
  series.setRenderedValues(renderingValuesForSeries(series));
  series.setRenderedAnnotations(renderingAnnotationsForSeries(series));
}

void VXChart::updateChart() {
  if (model_) {
    auto series = model_->series();
    for (auto& s : series)
      if (s)
        processSeries(*s);
  }
  // Runs after the series are processed, since processing replaces their rendered values. The
  // reference comes from the front of the list, so the order given to setLabeledSeries decides
  // which series sets the scale.
  if (!labeledSeries_.empty()) {
    referenceSeries_ = labeledSeries_.front();
    scalingEngine_ = VXChartScalingEngine::scalingEngineWithReferenceSeries(referenceSeries_);
    // The engine drops its guides while labelGuides_ still lists them; only then is the list
    // cleared and refilled.
    if (engine_)
      engine_->deleteLabelGuides();
    labelGuides_.clear();
    for (double value : scalingEngine_->referenceLabelValues()) {
      auto guide = VXChartLabelGuide::labelGuideForSeries(*referenceSeries_, value);
      guide->setColor(labelGuideColor_.value_or(Color::white(0.7, 0.7)));
      guide->setLevel(labelGuideLevel_);
      guide->setIgnoreChartMaxPosition(true);
      guide->setIgnoreChartMinPosition(true);
      labelGuides_.push_back(guide);
    }
    // Starts at 1 because entry 0 is the reference itself.
    for (size_t i = 1; i < labeledSeries_.size(); ++i)
      if (labeledSeries_[i])
        scalingEngine_->scaleSeries(*labeledSeries_[i]);
    notifyDelegateOfLabelValuesChange();
  } else {
    if (engine_)
      engine_->deleteLabelGuides();
    labelGuides_.clear();
  }
  if (engine_)
    engine_->renderChart();
}

void VXChart::updateSeries(const VXChartSeriesPtr& series) {
  if (!series)
    return;
  // A series that has left the model is taken off the engine here, so calling updateSeries after
  // removing it from the model is enough to make it disappear.
  if (!model_ || !model_->containsSeries(series.get())) {
    if (engine_)
      engine_->deleteSeries(series.get());
    return;
  }
  processSeries(*series);
  auto labeled = std::find(labeledSeries_.begin(), labeledSeries_.end(), series);
  if (labeled != labeledSeries_.end()) {
    // Guides and the scale of the other labelled series derive from the reference, so a change to
    // it needs the full update, which also renders.
    if (series == referenceSeries_) {
      updateChart();
      return;
    }
    if (scalingEngine_) {
      // Scaling again appends a second list for this series, so that list is removed and its
      // values go into the series' own slot. With labelled series A, B, C and a change to B, three
      // lists grow to four, shrink back to three, and list 1 is overwritten.
      auto labels = scalingEngine_->scaleSeries(*series);
      auto& lists = scalingEngine_->mutableLabelValues();
      lists.pop_back();  // scaleSeries appended them
      size_t index = static_cast<size_t>(labeled - labeledSeries_.begin());
      if (index < lists.size())
        lists[index] = labels;
      notifyDelegateOfLabelValuesChange();
    }
  }
  if (engine_)
    engine_->renderSeries(series);
}

void VXChart::updateSegments() {
  if (engine_)
    engine_->renderSegments();
}

void VXChart::updateValues(const VXChartValues& values, const VXChartSeriesPtr& series) {
  if (!series || !model_ || !model_->containsSeries(series.get()))
    return;
  // Values stay in source units, so a later full update converts them once.
  series->updateValues(values);
}

void VXChart::selectSegmentAtIndex(int index) {
  if (engine_)
    engine_->selectSegmentAtIndex(index);
}

void VXChart::deselectCurrentlySelectedSegment() {
  if (engine_)
    engine_->deselectCurrentlySelectedSegment();
}

void VXChart::highlightColorZoneAtIndex(int index) {
  if (engine_)
    engine_->highlightColorZoneAtIndex(index);
}

void VXChart::unhighlightCurrentlySelectedColorZone() {
  if (engine_)
    engine_->unhighlightCurrentlySelectedColorZone();
}

void VXChart::scrollToDefaultVisiblePositionAnimated(bool animated) {
  if (engine_)
    engine_->resetScrollToDefaultPositionAnimated(animated);
}

void VXChart::animation(const VXChartSeriesAnimationPtr& animation,
                        const VXChartSeriesPtr& series,
                        bool enabled) {
  // Disabling clears whatever animation the series had, not just the one passed in. A series
  // outside the model is left alone.
  if (series && model_ && model_->containsSeries(series.get()))
    series->setAnimation(enabled ? animation : nullptr);
}

std::optional<double> VXChart::renderingValueForValue(const VXChartSeriesValue& value,
                                                      unsigned contentType) {
  return ::renderingValueForValue(value.value, contentType);
}

std::optional<double> VXChart::originValueForRenderingValue(std::optional<double> value,
                                                            unsigned contentType) {
  // The leading :: picks the free function; without it the name would resolve to this member and
  // recurse without end.
  return ::originValueForRenderingValue(value, contentType);
}

VXChartValueList VXChart::renderingValuesForSeries(const VXChartSeries& series) {
  // Prefers the filtered values and falls back to the source values for a series that has not been
  // processed yet.
  const auto& source = series.processedValues() ? series.processedValues() : series.values();
  if (!source)
    return nullptr;
  VXChartValues out;
  out.reserve(source->size());
  for (const auto& v : *source)
    out.push_back({renderingValueForValue(v, series.contentType()), v.positionValue});
  return makeValueList(std::move(out));
}

std::vector<VXChartAnnotationPtr> VXChart::renderingAnnotationsForSeries(
    const VXChartSeries& series) {
  std::vector<VXChartAnnotationPtr> out;
  for (const auto& a : series.annotations()) {
    if (!a)
      continue;
    // The 0 only fills the struct for the conversion, which reads the value alone; the new
    // annotation gets the original optional position, so a missing one stays missing.
    VXChartSeriesValue v{a->value(), a->position().value_or(0)};
    out.push_back(VXChartAnnotation::annotationWithType(
        a->type(), renderingValueForValue(v, series.contentType()), a->position()));
  }
  return out;
}

std::vector<double> VXChart::originFormatValuesForRenderingValues(const std::vector<double>& values,
                                                                  const VXChartSeries& series) {
  std::vector<double> out;
  out.reserve(values.size());
  // A value with no source equivalent becomes 0 rather than being dropped, so the result keeps the
  // length and order of the input.
  for (double v : values)
    out.push_back(originValueForRenderingValue(v, series.contentType()).value_or(0));
  return out;
}

std::vector<std::vector<double>> VXChart::labelValuesInSourceUnits() const {
  std::vector<std::vector<double>> out;
  if (!scalingEngine_)
    return out;
  const auto& lists = scalingEngine_->labelValues();
  // Pairs list i with labelled series i, because each series converts by its own content type. The
  // loop ends at the shorter of the two, and a list whose series is null passes through
  // unconverted.
  for (size_t i = 0; i < lists.size() && i < labeledSeries_.size(); ++i)
    out.push_back(labeledSeries_[i]
                      ? originFormatValuesForRenderingValues(lists[i], *labeledSeries_[i])
                      : lists[i]);
  return out;
}

void VXChart::notifyDelegateOfLabelValuesChange() {
  // The delegate is held weakly; the local shared pointer keeps it alive during the call, and
  // nothing is converted when it is gone.
  if (auto d = delegate())
    d->labelValuesChangedTo(labelValuesInSourceUnits());
}
