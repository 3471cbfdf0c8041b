/*
 * Works out where a chart's value labels sit and stretches further series so that their labels
 * share the same heights. calculateLabelPositionsAndOffsets comes first: it derives the reference
 * labels, widens the reference range and keeps the headroom as fractions of the label span.
 * scaleSeries then uses the label count and those fractions to fit another series. Both write
 * limits back into the series they handle. labelGuideForSeries turns one label value into a flat
 * line on the same scale.
 */
#include "src/charts/vx_chart_scaling_engine.h"

#include <cmath>
#include <limits>

#include "platform/ui/screen.h"

namespace {

struct IntSpan {
  int min = 0;
  int max = 0;
};

// Min and max of the values' whole parts (none and NaN left out; 0 and 0 for none).
IntSpan integerSpan(const VXChartValueList& values) {
  auto range = valueRangeOf(values);
  if (!range.any)
    return {};
  // Cuts toward zero. Values are held to ±2e9 because casting a float outside int's range is
  // undefined.
  auto whole = [](float f) {
    if (!std::isfinite(f))
      return 0;
    return static_cast<int>(std::clamp(f, -2e9f, 2e9f));
  };
  return {whole(range.min), whole(range.max)};
}

}  // namespace

// Values from 117.4 to 161.8 count as 117 and 161, a span of 44, so the step is 10. No values give
// span 0 and step 5.
int VXChartScalingEngine::calculateHeartRateStepWidthForValues(const VXChartValueList& values) {
  auto s = integerSpan(values);
  int span = s.max - s.min;
  return span < 20 ? 5 : span < 50 ? 10 : 25;
}

int VXChartScalingEngine::calculateCustomStepWidthForValues(const VXChartValueList& values) {
  return calculateHeartRateStepWidthForValues(values);
}

int VXChartScalingEngine::calculatePaceStepWidthForValues(const VXChartValueList& values) {
  auto s = integerSpan(values);
  int span = s.max - s.min;
  return span < 60 ? 10 : span < 300 ? 30 : 60;
}

int VXChartScalingEngine::calculateSpeedStepWidthForValues(const VXChartValueList& values) {
  auto s = integerSpan(values);
  int span = s.max - s.min;
  return span < 10 ? 1 : span < 20 ? 5 : 10;
}

int VXChartScalingEngine::calculateWeightStepWidthForValues(const VXChartValueList& values) {
  auto s = integerSpan(values);
  int span = s.max - s.min;
  return span < 10 ? 3 : span < 16 ? 5 : span < 31 ? 10 : 20;
}

// Each branch gives at least 1, so the result can be used as a divisor.
int VXChartScalingEngine::labelStepWidthForSeries(const VXChartSeries& series,
                                                  const VXChartValueList& values) {
  switch (series.contentType()) {
    case kVXChartContentHeartRate:
      return calculateHeartRateStepWidthForValues(values);
    case kVXChartContentPace:
      return calculatePaceStepWidthForValues(values);
    case kVXChartContentSpeed:
      return calculateSpeedStepWidthForValues(values);
    case kVXChartContentWeight:
      return calculateWeightStepWidthForValues(values);
    default:
      return calculateCustomStepWidthForValues(values);
  }
}

// Applied to remainders, so that float noise below 0.005 counts as lying on a step.
float VXChartScalingEngine::roundFloatToTwoDecimals(float x) {
  return std::round(x * 100.f) / 100.f;
}

// The series is held weakly, so the caller must keep it alive. With a null series no reference
// labels are calculated.
std::shared_ptr<VXChartScalingEngine> VXChartScalingEngine::scalingEngineWithReferenceSeries(
    const VXChartSeriesPtr& series) {
  auto engine = std::make_shared<VXChartScalingEngine>();
  engine->referenceSeries_ = series;
  if (series)
    engine->calculateLabelPositionsAndOffsets();
  return engine;
}

// For values 117 to 161 without preset limits, the step is 10 and the labels are 160, 150, 140,
// 130, 120. The maximum rises to 163, the minimum stays 117, and both offsets are 3 / 40 = 0.075.
void VXChartScalingEngine::calculateLabelPositionsAndOffsets() {
  auto r = referenceSeries();
  if (!r)
    return;
  const int s = labelStepWidthForSeries(*r, r->renderedValues());
  const float sf = static_cast<float>(s);
  auto own = valueRangeOf(r->renderedValues());
  if (auto mv = r->maxValue())
    r->setMaxValue(mv);
  else
    r->setMaxValue(own.max);
  if (auto mv = r->minValue())
    r->setMinValue(mv);
  else
    r->setMinValue(own.min);
  float M = static_cast<float>(r->maxValue().value_or(0));
  float m = static_cast<float>(r->minValue().value_or(0));

  int T;
  float rem = roundFloatToTwoDecimals(std::fmod(M, sf));
  if (rem > 0) {
    T = static_cast<int>(std::round(M - rem));
  } else if (M == 0) {
    // A maximum of 0 puts the top label one step above zero. With step 5 the label is 5 and
    // headroom takes the maximum to 6.
    T = s;
    r->setMaxValue(s);
    M = sf;
  } else {
    T = static_cast<int>(M);
  }
  const double g = 0.2 * s;
  if (static_cast<double>(M) - T < g)
    r->setMaxValue(static_cast<double>(M) + g);

  int B;
  rem = roundFloatToTwoDecimals(std::fmod(m, sf));
  if (rem > 0) {
    B = static_cast<int>(std::round(m + (sf - rem)));
  } else if (m == 0) {
    B = -s;
    r->setMinValue(-s);
    m = -sf;
  } else {
    B = static_cast<int>(m);
  }
  // The same headroom below the bottom label as above the top one.
  if (B - static_cast<double>(m) < g)
    r->setMinValue(static_cast<double>(m) - g);

  std::vector<double> labels{static_cast<double>(T)};
  // Two to four steps get a label each; from five on, quarters are used. From 200 to 50 by 25
  // there are 6 steps, so q is 37 and the labels are 200, 163, 126, 89, 50.
  int d = (T - B) / s;
  if (d >= 2 && d <= 4) {
    for (int k = 1; k < d; ++k)
      labels.push_back(T - k * s);
  } else if (d >= 5) {
    int q = (T - B) / 4;
    for (int k = 1; k <= 3; ++k)
      labels.push_back(static_cast<float>(T - k * q));
  }
  labels.push_back(static_cast<double>(B));
  referenceLabelValues_ = labels;
  // Starting anew drops the lists of series scaled earlier; those must be scaled again.
  currentLabelValues_.clear();
  currentLabelValues_.push_back(labels);

  // Equal top and bottom labels would divide by zero: take one step as the span.
  float span = static_cast<float>(T - B);
  if (span == 0)
    span = sf;
  topOffset_ = (static_cast<float>(r->maxValue().value_or(0)) - static_cast<float>(T)) / span;
  bottomOffset_ = (static_cast<float>(B) - static_cast<float>(r->minValue().value_or(0))) / span;
}

// Lowers B step by step until the range covers the data and the label gap is a multiple of the
// step. With 5 reference labels and offsets of 0.075, values 61 to 76 start at 75 and 65. B at 60
// covers the data but gives 15 / 4 = 3; B at 55 gives 5, so the labels are 75, 70, 65, 60, 55.
std::vector<double> VXChartScalingEngine::scaleSeries(VXChartSeries& series) {
  const size_t n = referenceLabelValues_.size();
  const int s = labelStepWidthForSeries(series, series.renderedValues());
  const float sf = static_cast<float>(s);
  auto own = valueRangeOf(series.renderedValues());
  const float hi = own.max, lo = own.min;
  series.setMaxValue(hi);
  series.setMinValue(lo);

  float T = hi;
  float rem = roundFloatToTwoDecimals(std::fmod(T, sf));
  if (rem > 0)
    T = std::round(T - rem);
  float B = lo;
  rem = roundFloatToTwoDecimals(std::fmod(B, sf));
  if (rem > 0)
    B = std::round(B + (sf - rem));
  // Data lying between two steps crosses the labels over: 71 to 74 by 5 gives T 70 and B 75, so B
  // becomes 65.
  if (B >= T)
    B = T - sf;

  std::vector<double> labels;
  if (n < 2) {
    // Without reference guides there is nothing to line up with.
    labels = {T, B};
    currentLabelValues_.push_back(labels);
    return labels;
  }

  auto spanOf = [&] {
    float d = T - B;
    return std::isfinite(d) ? static_cast<int>(std::clamp(d, -2e9f, 2e9f)) : 0;
  };
  int span = spanOf();
  auto apply = [&] {
    series.setMaxValue(T + static_cast<float>(span) * topOffset_);
    series.setMinValue(B - static_cast<float>(span) * bottomOffset_);
  };
  apply();
  const int intervals = static_cast<int>(n) - 1;
  auto unsettled = [&] {
    int q = span / intervals;
    return static_cast<float>(series.maxValue().value_or(0)) < hi ||
           static_cast<float>(series.minValue().value_or(0)) > lo || q % s != 0;
  };
  // Ranges whose label ends are off the steps may never settle: after this many
  // rounds the series keeps its data range.
  const int maxRounds = intervals * s;
  int rounds = 0;
  while (unsettled()) {
    if (rounds++ >= maxRounds) {
      series.setMaxValue(hi);
      series.setMinValue(lo);
      break;
    }
    B -= sf;
    span = spanOf();
    apply();
  }
  int q = span / intervals;
  labels.push_back(T);
  int top = static_cast<int>(T);
  for (int k = 1; k <= intervals - 1; ++k)
    labels.push_back(top - k * q);
  labels.push_back(B);
  currentLabelValues_.push_back(labels);
  return labels;
}

// Copies the reference's limits and padding as they are now, so call it once the reference range
// is final.
std::shared_ptr<VXChartLineSeries> VXChartLabelGuide::labelGuideForSeries(VXChartSeries& reference,
                                                                          double value) {
  auto guide = std::static_pointer_cast<VXChartLineSeries>(
      VXChartSeries::seriesOfType(kVXChartSeriesLine, kVXChartContentLabelGuide));
  guide->setLineWidth(platform::ui::Screen::mainScreen().scale() == 2 ? 0.5 : 1);
  guide->setRenderedValues(makeValueList({{value, 0}, {value, 1}}));
  guide->setMinValue(reference.minValue());
  guide->setMaxValue(reference.maxValue());
  guide->setPaddingBottom(reference.paddingBottom());
  guide->setPaddingTop(reference.paddingTop());
  return guide;
}
