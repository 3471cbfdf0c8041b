/*
 * Declares the object that draws a chart into a scroll view and keeps the state shared by drawing,
 * selection and scrolling. A render fills in the content size, position bounds and segment width,
 * and the selection and scrolling calls work from those values, so they have an effect only after
 * a render. The chart is held weakly and looked up again on each use. Sublayer indexes in the two
 * containers match segment and zone indexes, which ties the highlight methods to the render
 * methods.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/lists/scroll_view.h"
#include "src/charts/vx_chart_protocols.h"
#include "src/charts/vx_chart_tiled_series_view.h"

namespace platform {
class Timer;
}

// A forward declaration is enough, since the header uses the chart only through smart pointers.
class VXChart;

// Builds and owns what a scrolling chart shows: the scroll view with one series
// view per series, label guides, x axis, colour zones and segments; selects,
// highlights and scrolls; handles taps, long presses and edge auto-scroll.
class VXChartRenderingEngine : public platform::Object,
                               public platform::ui::ScrollViewDelegate,
                               public VXChartTiledSeriesViewDelegate {
 public:
  using Point = platform::graphics::Point;
  using Rect = platform::graphics::Rect;
  using Size = platform::graphics::Size;

  static std::shared_ptr<VXChartRenderingEngine> renderingEngineForChart(
      const std::shared_ptr<VXChart>& chart);
  ~VXChartRenderingEngine() override;

  void renderChart();
  // Can be called alone to refresh one series; the old view is removed even when nullptr comes
  // back.
  VXChartTiledSeriesViewPtr renderSeries(const VXChartSeriesPtr& series);
  void deleteSeries(const VXChartSeries* series);
  // Builds a new container with fresh layers in their normal colours. The selected index is left
  // as it is, and the highlight is not applied again.
  void renderSegments();
  void selectSegmentAtIndex(int index);
  // Does nothing without a selection. The highlight is removed before the index is cleared, as the
  // index is what finds the layer.
  void deselectCurrentlySelectedSegment();
  void resetScrollToDefaultPositionAnimated(bool animated);
  void highlightColorZoneAtIndex(int index);
  void unhighlightCurrentlySelectedColorZone();
  void deleteLabelGuides();
  void renderLabelGuides();
  void renderXAxis();
  void renderColorZones();
  void calculateContentSizeOfChartView();
  // Call after calculateContentSizeOfChartView(), whose result it reads.
  void calculateSeriesContentSize();
  // Overwrites the positions stored in the chart's shared zones, so they describe the series
  // handled last.
  void calculateColorZonePositionsForSeriesView(VXChartTiledSeriesView& view);
  bool isPlausibleSegmentIndex(int index) const;
  bool isPlausibleColorZoneIndex(int index) const;
  void scrollToCurrentlySelectedSegment();
  // The scroll is posted to the main run loop, so the content offset has not changed yet when this
  // returns. The index is not checked here; callers use isPlausibleSegmentIndex() first.
  void scrollToSegmentAtIndex(int index, bool animated);
  void highlightSegmentLayerAtIndex(int index, bool highlight);
  void highlightColorZoneLayerAtIndex(int index, bool highlight);
  // May add an annotation to the series; if one of the type exists, its value is overwritten.
  VXChartAnnotationPtr reusableAnnotationOfType(unsigned type,
                                                std::optional<double> value,
                                                VXChartSeries& series);
  void addAnnotationToSeriesView(const VXChartAnnotationPtr& annotation,
                                 VXChartTiledSeriesView& view,
                                 Point point);

  // Touch.
  void chartTapped(platform::ui::GestureRecognizer& recognizer);
  void chartLongPressed(platform::ui::GestureRecognizer& recognizer);
  void addAnnotationViewsToSeriesWithTapPoint(Point point);
  void handleEdgeAutoScrollingForPoint(Point point);
  bool autoScrollToRightPossible() const;
  bool autoScrollToLeftPossible() const;
  void autoScrollChart();
  void startAutoScrollTimer();
  void stopAutoScrollTimer();

  // ScrollViewDelegate.
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
  // VXChartTiledSeriesViewDelegate: forwarded to the chart's delegate and data source.
  void chartSeriesDidSelectValue(VXChartSeries& series, const VXChartSeriesValue& value) override;
  void chartSeriesDidDeselectValue(VXChartSeries& series, const VXChartSeriesValue& value) override;
  std::optional<platform::graphics::Color> colorForValue(const VXChartSeriesValue& value,
                                                         VXChartSeries& series) override;
  std::shared_ptr<platform::ui::View> viewForAnnotation(VXChartAnnotation& annotation,
                                                        VXChartSeries& series) override;

  std::shared_ptr<VXChart> chart() const { return chart_.lock(); }
  const std::shared_ptr<platform::ui::ScrollView>& chartView() const { return chartView_; }
  // Null before the first render and whenever the last render found no segments.
  const std::shared_ptr<platform::ui::Layer>& segmentsContainerLayer() const { return segments_; }
  const std::shared_ptr<platform::ui::Layer>& colorZonesContainerLayer() const { return zones_; }
  const std::shared_ptr<platform::ui::View>& longPressAnnotationViewContainer() const {
    return longPressContainer_;
  }
  const std::optional<int>& selectedSegmentIndex() const { return selectedSegmentIndex_; }
  const std::optional<int>& selectedColorZoneIndex() const { return selectedColorZoneIndex_; }
  const std::optional<double>& lastMoveX() const { return lastMoveX_; }
  bool autoScrollToLeft() const { return autoScrollToLeft_; }
  bool autoScrollToRight() const { return autoScrollToRight_; }
  bool isAutoScrolling() const { return autoScrollTimer_ != nullptr; }
  float numberOfSegments() const { return numberOfSegments_; }
  double segmentWidth() const { return segmentWidth_; }
  const std::optional<double>& maxPosition() const { return maxPosition_; }
  const std::optional<double>& minPosition() const { return minPosition_; }
  bool initiallyScrolledToDefaultPosition() const { return initiallyScrolled_; }
  Size seriesContentSize() const { return seriesContentSize_; }
  // The series views in the scroll view, in the order they were added.
  std::vector<VXChartTiledSeriesViewPtr> seriesViews() const;
  const std::shared_ptr<platform::ui::TapGestureRecognizer>& tapGestureRecognizer() const {
    return tap_;
  }
  const std::shared_ptr<platform::ui::LongPressGestureRecognizer>& longPressGestureRecognizer()
      const {
    return longPress_;
  }

  // Tests and screenshots draw tiles on the calling thread.
  void setDrawsTilesOnCallingThread(bool sync) { drawsTilesOnCallingThread_ = sync; }

 private:
  // The x of a position in the series area by the chart's bounds; 0 when they are equal.
  double xForPosition(double position) const;
  // Takes away the scroll view's children and the two layer containers; the containers' pointers
  // stay set until they are rebuilt.
  void removeContent();

  // Weak, so the engine does not keep the chart alive; methods that need it return early once it
  // is gone.
  std::weak_ptr<VXChart> chart_;
  std::shared_ptr<platform::ui::ScrollView> chartView_;
  std::shared_ptr<platform::ui::Layer> segments_;
  std::shared_ptr<platform::ui::Layer> zones_;
  std::shared_ptr<platform::ui::View> longPressContainer_;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tap_;
  std::shared_ptr<platform::ui::LongPressGestureRecognizer> longPress_;
  // Changed together with the highlight by the select and deselect methods; setting it alone would
  // leave the old segment's layer highlighted.
  std::optional<int> selectedSegmentIndex_;
  std::optional<int> selectedColorZoneIndex_;
  std::optional<double> lastMoveX_;
  bool autoScrollToLeft_ = false;
  bool autoScrollToRight_ = false;
  // isAutoScrolling() only tests this pointer, so it must be reset when scrolling stops.
  std::shared_ptr<platform::Timer> autoScrollTimer_;
  // May be fractional, for example 7.5; 0 when there are no segments.
  float numberOfSegments_ = 0;
  // Width of the series area divided by the segment count, 0 without segments. Scrolling code
  // multiplies and divides by it.
  double segmentWidth_ = 0;
  // Both bounds survive from one render to the next unless the data source answers again. Without
  // a maximum there is no scrolling to the default position; a missing minimum counts as 0.
  std::optional<double> maxPosition_;
  std::optional<double> minPosition_;
  // Limits the jump to the default position to the first render.
  bool initiallyScrolled_ = false;
  // The scroll view's content size less the height of the x axis.
  Size seriesContentSize_;
  // Read when a series view is made, so a change takes effect with the next render of that series.
  bool drawsTilesOnCallingThread_ = false;
};
