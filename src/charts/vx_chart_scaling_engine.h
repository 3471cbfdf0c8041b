#pragma once

#include <memory>
#include <vector>

#include "src/charts/vx_chart_series.h"

// Brings the labeled series of a chart onto one set of guide lines: the
// reference series gets label values on whole steps and a little headroom; each
// further series is scaled so its own labels fall on the same guides.
// Everything here is in rendering units.
class VXChartScalingEngine : public platform::Object {
 public:
  static std::shared_ptr<VXChartScalingEngine> scalingEngineWithReferenceSeries(
      const VXChartSeriesPtr& series);

  VXChartSeriesPtr referenceSeries() const { return referenceSeries_.lock(); }
  void setReferenceSeries(const VXChartSeriesPtr& s) { referenceSeries_ = s; }
  const std::vector<double>& referenceLabelValues() const { return referenceLabelValues_; }
  // One list per labeled series: the reference's first, then each scaled one.
  const std::vector<std::vector<double>>& labelValues() const { return currentLabelValues_; }
  std::vector<std::vector<double>>& mutableLabelValues() { return currentLabelValues_; }
  float referenceSeriesTopLabelOffset() const { return topOffset_; }
  float referenceSeriesBottomLabelOffset() const { return bottomOffset_; }

  void calculateLabelPositionsAndOffsets();
  // Sets the series' range and appends its label list; returns that list.
  std::vector<double> scaleSeries(VXChartSeries& series);

  static int labelStepWidthForSeries(const VXChartSeries& series, const VXChartValueList& values);
  static int calculateCustomStepWidthForValues(const VXChartValueList& values);
  static int calculateHeartRateStepWidthForValues(const VXChartValueList& values);
  static int calculatePaceStepWidthForValues(const VXChartValueList& values);
  static int calculateSpeedStepWidthForValues(const VXChartValueList& values);
  static int calculateWeightStepWidthForValues(const VXChartValueList& values);
  static float roundFloatToTwoDecimals(float x);

 private:
  std::weak_ptr<VXChartSeries> referenceSeries_;
  std::vector<double> referenceLabelValues_;
  std::vector<std::vector<double>> currentLabelValues_;
  float topOffset_ = 0;
  float bottomOffset_ = 0;
};

// A thin horizontal line series across the whole chart at one label value.
class VXChartLabelGuide : public VXChartLineSeries {
 public:
  static std::shared_ptr<VXChartLineSeries> labelGuideForSeries(VXChartSeries& reference,
                                                                double value);
};
