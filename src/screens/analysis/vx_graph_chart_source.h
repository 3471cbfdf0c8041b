#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "src/charts/vx_chart.h"
#include "src/charts/vx_chart_filter.h"

class VXDatabaseSession;
class VXElevationFormatter;
class VXHeartrateFormatter;
class VXPaceFormatter;

// The graph page's series: pace, elevation and heart rate over distance or time with their
// averages and filters, and the values under the user's finger with their read-out texts.
class VXGraphChartSource {
 public:
  struct Formatters {
    std::shared_ptr<VXPaceFormatter> pace;
    std::shared_ptr<VXElevationFormatter> elevation;
    std::shared_ptr<VXHeartrateFormatter> heartRate;
  };
  // The three values as the value box shows them while the chart is held.
  struct Readout {
    std::string pace, elevation, heartRate;
  };

  // A model holding pace, its average and elevation.
  std::shared_ptr<VXChartModel> makeModel(float avgPace);
  // Heart rate comes later, once its trace is in.
  void addHeartRate(VXChartModel& model, float avgHeartRate, platform::graphics::Color color);
  void setColors(std::optional<platform::graphics::Color> pace,
                 std::optional<platform::graphics::Color> elevation);

  // Reads the session's series over the base's positions (reused while the base stays) and,
  // when there is more than one split, filters them for a chart of the given width.
  void update(const std::shared_ptr<VXDatabaseSession>& session,
              unsigned base,
              bool filter,
              int chartWidth);

  // The value the chart found under the finger for one of its series; nullopt where it has none.
  void setCurrentValue(int contentType, std::optional<double> value);
  std::optional<double> currentPace() const { return currentPace_; }
  std::optional<double> currentElevation() const { return currentElevation_; }
  std::optional<double> currentHeartRate() const { return currentHeartRate_; }
  void setFormatters(Formatters formatters) { formatters_ = std::move(formatters); }
  Readout readout() const;

  const std::shared_ptr<VXChartLineSeries>& paceTrace() const { return paceTrace_; }
  const std::shared_ptr<VXChartDashedLineSeries>& avgPaceTrace() const { return avgPaceTrace_; }
  const std::shared_ptr<VXChartLineSeries>& heartRateTrace() const { return heartRateTrace_; }
  const std::shared_ptr<VXChartFilledLineSeries>& elevationTrace() const { return elevationTrace_; }
  const std::shared_ptr<VXChartFilterPixelPerValue>& pacePixelPerValueFilter() const {
    return pacePixelPerValueFilter_;
  }
  const std::shared_ptr<VXChartFilterIgnoreFirstLastValues>& paceFirstLastValuesFilter() const {
    return paceFirstLastValuesFilter_;
  }
  const std::shared_ptr<VXChartFilterInterquartileRange>& paceInterquartileRangeFilter() const {
    return paceInterquartileRangeFilter_;
  }

 private:
  void filterPace(int chartWidth);
  void filterByWidth(VXChartSeries& series,
                     std::shared_ptr<VXChartFilterPixelPerValue>& filter,
                     int chartWidth,
                     float pixelsPerValue);

  std::shared_ptr<VXChartLineSeries> paceTrace_;
  std::shared_ptr<VXChartDashedLineSeries> avgPaceTrace_;
  std::shared_ptr<VXChartLineSeries> heartRateTrace_;
  std::shared_ptr<VXChartDashedLineSeries> avgHeartRateTrace_;
  std::shared_ptr<VXChartFilledLineSeries> elevationTrace_;
  std::shared_ptr<VXChartFilterPixelPerValue> pacePixelPerValueFilter_;
  std::shared_ptr<VXChartFilterIgnoreFirstLastValues> paceFirstLastValuesFilter_;
  std::shared_ptr<VXChartFilterInterquartileRange> paceInterquartileRangeFilter_;
  std::shared_ptr<VXChartFilterPixelPerValue> heartRatePixelPerValueFilter_;
  std::shared_ptr<VXChartFilterPixelPerValue> elevationPixelPerValueFilter_;
  std::optional<double> currentPace_, currentElevation_, currentHeartRate_;
  Formatters formatters_;
  // The series as read from the traces, per split base: a new split size reuses them.
  struct SeriesCache {
    std::optional<unsigned> base;
    bool withHeartRate = false;
    VXChartValueList paces, elevations, heartRates;
    std::vector<float> paceNumbers;
  } cache_;
};
