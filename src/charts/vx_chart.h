/*
 * Declares the chart view and the settings its engine draws from. The setters only store: a new
 * model, colour, level or labelled list shows after the next layout pass, drawChart or
 * updateChart. The chart shares ownership of its model, series and engines but refers weakly to
 * its data source and delegate, whose getters return null once those are gone. The static
 * functions convert between source and rendering units and need no chart instance.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/view.h"
#include "src/charts/vx_chart_protocols.h"
#include "src/charts/vx_chart_scaling_engine.h"

// A forward declaration is enough, as this header only holds the engine by shared pointer; the
// source file includes the full type.
class VXChartRenderingEngine;

// A horizontally scrolling chart of value series along a position axis (the
// distance or time of a session), cut into segments, with colour zones, label
// guides, an x axis and touch. Every layout pass runs the full update: filters,
// unit conversion, label scaling, render. Main thread only.
class VXChart : public platform::ui::View {
 public:
  using Color = platform::graphics::Color;

  // Views live in shared pointers; the chart makes its engine once it is owned.
  static std::shared_ptr<VXChart> chartWithFrame(const platform::graphics::Rect& frame);
  // Public so that make_shared can reach it. A chart built this way has no engine until drawChart
  // runs; chartWithFrame supplies one at once.
  explicit VXChart(const platform::graphics::Rect& frame);
  ~VXChart() override;

  // Needs the chart to be owned by a shared pointer, otherwise it returns without an engine.
  void createRenderingEngine();
  void layoutSubviews() override;
  // Scrollable content width in whole units, 0 without an engine.
  int totalWidth() const;
  // Makes the engine if it is still missing, copies the background colour and runs updateChart.
  void drawChart();
  // Recomputes the series, guides and label scaling even when there is no engine; only the drawing
  // is skipped then.
  void updateChart();
  // Cheaper than updateChart for one changed series, unless it is the reference. A series no
  // longer in the model is removed from the drawing.
  void updateSeries(const VXChartSeriesPtr& series);
  // Renders the segments alone, without filtering or converting any series.
  void updateSegments();
  // Replaces changed values of a shown series (source units) without a render.
  void updateValues(const VXChartValues& values, const VXChartSeriesPtr& series);
  void selectSegmentAtIndex(int index);
  void deselectCurrentlySelectedSegment();
  void highlightColorZoneAtIndex(int index);
  void unhighlightCurrentlySelectedColorZone();
  void scrollToDefaultVisiblePositionAnimated(bool animated);
  // Attaches the animation when enabled and clears the series' animation when not; ignored for a
  // series outside the model.
  void animation(const VXChartSeriesAnimationPtr& animation,
                 const VXChartSeriesPtr& series,
                 bool enabled);
  // Rendering units; nullptr when the series has no values.
  static VXChartValueList renderingValuesForSeries(const VXChartSeries& series);
  // Skips null annotations, so the result can be shorter than the series' own list.
  static std::vector<VXChartAnnotationPtr> renderingAnnotationsForSeries(
      const VXChartSeries& series);
  // Keeps the count and order of the input; a value that cannot be converted back becomes 0.
  static std::vector<double> originFormatValuesForRenderingValues(const std::vector<double>& values,
                                                                  const VXChartSeries& series);
  static std::optional<double> renderingValueForValue(const VXChartSeriesValue& value,
                                                      unsigned contentType);
  static std::optional<double> originValueForRenderingValue(std::optional<double> value,
                                                            unsigned contentType);
  // Hands the delegate one list per labelled series in source units, although scaling works in
  // rendering units.
  void notifyDelegateOfLabelValuesChange();

  const std::shared_ptr<VXChartModel>& model() const { return model_; }
  void setModel(std::shared_ptr<VXChartModel> m) { model_ = std::move(m); }
  std::shared_ptr<VXChartDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<VXChartDataSource> d) { dataSource_ = std::move(d); }
  std::shared_ptr<VXChartDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXChartDelegate> d) { delegate_ = std::move(d); }
  bool fitChartToVisibleArea() const { return fitChartToVisibleArea_; }
  void setFitChartToVisibleArea(bool f) { fitChartToVisibleArea_ = f; }
  int segmentsLevel() const { return segmentsLevel_; }
  void setSegmentsLevel(int l) { segmentsLevel_ = l; }
  int colorZoneIndicatorLevel() const { return colorZoneIndicatorLevel_; }
  void setColorZoneIndicatorLevel(int l) { colorZoneIndicatorLevel_ = l; }
  const std::optional<Color>& tapIndicatorColor() const { return tapIndicatorColor_; }
  void setTapIndicatorColor(std::optional<Color> c) { tapIndicatorColor_ = c; }
  const std::optional<Color>& labelGuideColor() const { return labelGuideColor_; }
  void setLabelGuideColor(std::optional<Color> c) { labelGuideColor_ = c; }
  int labelGuideLevel() const { return labelGuideLevel_; }
  void setLabelGuideLevel(int l) { labelGuideLevel_ = l; }
  const std::vector<VXChartSeriesPtr>& labeledSeries() const { return labeledSeries_; }
  // The first entry becomes the reference that sets the scale and the guides; the order of the
  // rest decides the order of the label lists sent to the delegate.
  void setLabeledSeries(std::vector<VXChartSeriesPtr> s) { labeledSeries_ = std::move(s); }
  // Rebuilt by updateChart, one guide per label value of the reference, so pointers taken earlier
  // go stale after an update.
  const std::vector<std::shared_ptr<VXChartLineSeries>>& labelGuides() const {
    return labelGuides_;
  }
  const std::vector<VXChartColorZonePtr>& colorZones() const { return colorZones_; }
  void setColorZones(std::vector<VXChartColorZonePtr> z) { colorZones_ = std::move(z); }
  const std::optional<Color>& colorZoneGuideColor() const { return colorZoneGuideColor_; }
  void setColorZoneGuideColor(std::optional<Color> c) { colorZoneGuideColor_ = c; }
  const std::shared_ptr<VXChartAxis>& xAxis() const { return xAxis_; }
  void setXAxis(std::shared_ptr<VXChartAxis> a) { xAxis_ = std::move(a); }
  const std::shared_ptr<VXChartRenderingEngine>& renderingEngine() const { return engine_; }
  // Null until an update has run with at least one labelled series.
  const std::shared_ptr<VXChartScalingEngine>& scalingEngine() const { return scalingEngine_; }
  VXChartSeriesPtr referenceSeries() const { return referenceSeries_; }
  bool touchEnabled() const { return touchEnabled_; }
  void setTouchEnabled(bool t) { touchEnabled_ = t; }
  bool rangeSelectionEnabled() const { return rangeSelectionEnabled_; }
  void setRangeSelectionEnabled(bool r) { rangeSelectionEnabled_ = r; }
  const std::optional<Color>& highlightedColorZoneIndicatorColor() const {
    return highlightedZoneColor_;
  }
  void setHighlightedColorZoneIndicatorColor(std::optional<Color> c) { highlightedZoneColor_ = c; }

 private:
  // Filters, then converts, and stores both results on the series; its source values are not
  // overwritten, so repeated passes do not convert twice.
  void processSeries(VXChartSeries& series);
  std::vector<std::vector<double>> labelValuesInSourceUnits() const;

  std::shared_ptr<VXChartModel> model_;
  // Weak, so a data source or delegate that owns the chart does not form a cycle that keeps both
  // alive.
  std::weak_ptr<VXChartDataSource> dataSource_;
  std::weak_ptr<VXChartDelegate> delegate_;
  bool fitChartToVisibleArea_ = false;
  int segmentsLevel_ = 0;
  int colorZoneIndicatorLevel_ = 0;
  std::optional<Color> tapIndicatorColor_;
  // When unset, guides are drawn in Color::white(0.7, 0.7).
  std::optional<Color> labelGuideColor_;
  int labelGuideLevel_ = 0;
  std::vector<VXChartSeriesPtr> labeledSeries_;
  std::vector<std::shared_ptr<VXChartLineSeries>> labelGuides_;
  std::vector<VXChartColorZonePtr> colorZones_;
  std::optional<Color> colorZoneGuideColor_;
  std::shared_ptr<VXChartAxis> xAxis_;
  std::shared_ptr<VXChartRenderingEngine> engine_;
  // Replaced on every updateChart with labelled series; updateSeries reuses the current one to
  // scale a single series again.
  std::shared_ptr<VXChartScalingEngine> scalingEngine_;
  // Compared by pointer in updateSeries to decide whether a full update is needed.
  VXChartSeriesPtr referenceSeries_;
  bool touchEnabled_ = false;
  bool rangeSelectionEnabled_ = false;
  std::optional<Color> highlightedZoneColor_;
};
