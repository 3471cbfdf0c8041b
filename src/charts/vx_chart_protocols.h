#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/ui/view.h"
#include "src/charts/vx_chart_axis.h"
#include "src/charts/vx_chart_segment.h"
#include "src/charts/vx_chart_series.h"

// What a scrolling chart asks of its screen. The first three are required; the
// others have defaults that stand for "not answered".
class VXChartDataSource {
 public:
  virtual ~VXChartDataSource() = default;
  virtual float numberOfSegments() = 0;
  virtual float maxNumberOfVisibleSegments() = 0;
  virtual std::shared_ptr<VXChartSegment> segmentForIndex(int index) = 0;
  // The outer nullopt is "not answered" (the chart keeps its earlier bound); an
  // answer of nullopt clears the bound.
  virtual std::optional<std::optional<double>> maxPosition() { return std::nullopt; }
  virtual std::optional<std::optional<double>> minPosition() { return std::nullopt; }
  virtual std::optional<double> defaultVisiblePosition() { return std::nullopt; }
  virtual std::shared_ptr<platform::ui::View> viewForAnnotation(VXChartAnnotation& annotation,
                                                                VXChartSeries& series) {
    return nullptr;
  }
  virtual std::shared_ptr<platform::ui::View> viewForAxisAnnotation(
      VXChartAxisAnnotation& annotation,
      std::optional<double> viewWidth) {
    return nullptr;
  }
  virtual std::shared_ptr<platform::ui::View> aggregatedViewForAnnotations(
      const std::vector<VXChartAnnotationPtr>& annotations,
      const std::vector<VXChartSeriesPtr>& series,
      int xPosition) {
    return nullptr;
  }
  // nullopt: the label shows the position's whole number.
  virtual std::optional<std::string> formattedStringForAxisLabelValue(double position) {
    return std::nullopt;
  }
};

// What a scrolling chart tells its screen. Every method is optional.
class VXChartDelegate {
 public:
  virtual ~VXChartDelegate() = default;
  virtual void selectedSegmentAtIndex(int index) {}
  virtual void scrollingEndedAtSegmentIndex(int index) {}
  // The series' rendered value under the finger, nullopt where it has none.
  virtual void currentValueForSeries(VXChartSeries& series, std::optional<double> value) {}
  // State: 1 began, 2 changed, 3 ended, 4 cancelled, 5 failed.
  virtual void tapIndicatorMovedToContentOffsetXWithState(float x,
                                                          float contentOffsetX,
                                                          int state) {}
  virtual void labelPositionsChangedTo(const std::vector<int>& positions) {}
  // Per labeled series, its label values top to bottom in source units.
  virtual void labelValuesChangedTo(const std::vector<std::vector<double>>& values) {}
  virtual void didSelectSeriesAtValue(VXChartSeries& series, const VXChartSeriesValue& value) {}
  virtual void didDeselectSeriesAtValue(VXChartSeries& series, const VXChartSeriesValue& value) {}
  virtual std::optional<platform::graphics::Color> colorForValue(const VXChartSeriesValue& value,
                                                                 VXChartSeries& series) {
    return std::nullopt;
  }
  // Declared for screens; the chart never sends these.
  virtual void didSelectSeries(VXChartSeries& series) {}
  virtual void didDeselectSeries(VXChartSeries& series) {}
  virtual void didSelectAnnotation(VXChartAnnotation& annotation) {}
  virtual void didDeselectAnnotation(VXChartAnnotation& annotation) {}
  virtual void tapIndicatorMovedToWithState(float x, int state) {}
  virtual void rangeOfSeriesChangedTo(VXChartSeries& series, const std::vector<double>& range) {}
};

// The series a chart shows, in the order they are filtered, converted and drawn.
class VXChartModel : public platform::Object {
 public:
  const std::vector<VXChartSeriesPtr>& series() const { return series_; }
  void addSeries(const VXChartSeriesPtr& s) { series_.push_back(s); }
  void removeSeries(const VXChartSeriesPtr& s) { std::erase(series_, s); }
  bool containsSeries(const VXChartSeries* s) const {
    for (const auto& x : series_)
      if (x.get() == s)
        return true;
    return false;
  }

 private:
  std::vector<VXChartSeriesPtr> series_;
};
