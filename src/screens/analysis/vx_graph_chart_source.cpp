/*
 * Turns a session's recorded points into chart series and keeps the latest values reported by the
 * chart for the read-out. makeModel creates the pace and elevation traces, so it must run before
 * setColors and update, which use them unchecked; addHeartRate may follow later or not at all.
 * update rebuilds the cached value lists when needed, refreshes the filters if asked and then
 * hands the lists to the traces. setCurrentValue and readout form a separate path that touches
 * neither the cache nor the traces, but needs setFormatters first.
 */
#include "src/screens/analysis/vx_graph_chart_source.h"

#include <cmath>

#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/metrics/splits/vx_session_series.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/screens/analysis/vx_analysis_chart_series.h"
#include "src/screens/analysis/vx_analysis_rules.h"
#include "src/screens/analysis/vx_session_detail_graph_parts.h"

using platform::Value;

namespace {

// Slower than this (metres per second) counts as standing: no pace.
constexpr float kGraphMinimumPaceSpeed = 0.2777778f;

// A line over the session with the dashed average beside it, both padded alike.
template <typename Line>
void graphPad(Line& line) {
  line.setPaddingTop(25.0);
  line.setPaddingBottom(30.0);
}

}  // namespace

std::shared_ptr<VXChartModel> VXGraphChartSource::makeModel(float avgPace) {
  auto model = std::make_shared<VXChartModel>();
  paceTrace_ =
      VXAnalysisSeries<VXChartLineSeries>(kVXChartSeriesLine, kVXChartContentPace, 15, 3.0);
  paceTrace_->setSelectable(true);
  graphPad(*paceTrace_);
  // update writes a pace of 0 for points too slow to have one; this filter drops them so they
  // don't count as real paces.
  paceTrace_->addFilter(VXChartFilterIgnoredValue::filterWithIgnoredValue(0.0));

  avgPaceTrace_ = VXAnalysisAverageLine(paceTrace_, 13, avgPace);
  graphPad(*avgPaceTrace_);

  elevationTrace_ = VXAnalysisSeries<VXChartFilledLineSeries>(kVXChartSeriesFilledLine,
                                                              kVXChartContentElevation, 9, 1.0);
  elevationTrace_->setSelectable(true);
  elevationTrace_->setPaddingTop(30.0);
  elevationTrace_->setContentInsetBottom(20.0);

  model->addSeries(paceTrace_);
  model->addSeries(avgPaceTrace_);
  model->addSeries(elevationTrace_);
  return model;
}

void VXGraphChartSource::addHeartRate(VXChartModel& model,
                                      float avgHeartRate,
                                      platform::graphics::Color color) {
  // A set heartRateTrace_ is also what tells the next update to rebuild its cache with heart rate
  // included.
  heartRateTrace_ =
      VXAnalysisSeries<VXChartLineSeries>(kVXChartSeriesLine, kVXChartContentHeartRate, 14, 3.0);
  heartRateTrace_->setSelectable(true);
  graphPad(*heartRateTrace_);
  heartRateTrace_->addFilter(VXChartFilterIgnoredValue::filterWithIgnoredValue(0.0));
  heartRateTrace_->setColor(color);
  avgHeartRateTrace_ = VXAnalysisAverageLine(heartRateTrace_, 12, avgHeartRate);
  graphPad(*avgHeartRateTrace_);
  avgHeartRateTrace_->setColor(color);
  model.addSeries(heartRateTrace_);
  model.addSeries(avgHeartRateTrace_);
}

void VXGraphChartSource::setColors(std::optional<platform::graphics::Color> pace,
                                   std::optional<platform::graphics::Color> elevation) {
  elevationTrace_->setColor(elevation);
  elevationTrace_->setColorFill(elevation);
  paceTrace_->setColor(pace);
  // Reads the colour back from the pace trace, so the line above must run first for the average to
  // match.
  avgPaceTrace_->setColor(paceTrace_->color());
}

void VXGraphChartSource::update(const std::shared_ptr<VXDatabaseSession>& session,
                                unsigned base,
                                bool filter,
                                int chartWidth) {
  // The heart rate pointer may be null, and stays null through the cast, hence the check inside
  // the loop. Clearing both bounds drops limits left from earlier values.
  for (VXChartSeries* series : {static_cast<VXChartSeries*>(paceTrace_.get()),
                                static_cast<VXChartSeries*>(elevationTrace_.get()),
                                static_cast<VXChartSeries*>(heartRateTrace_.get())}) {
    if (!series)
      continue;
    series->setMinValue(std::nullopt);
    series->setMaxValue(std::nullopt);
  }
  // The cache key is the split base plus whether a heart rate trace exists. Going from distance to
  // duration rebuilds the lists, and so does the first update after addHeartRate; a new split size
  // or chart width alone reuses them. An empty base never equals a real one, so the first call
  // always builds.
  if (cache_.base != base || cache_.withHeartRate != (heartRateTrace_ != nullptr)) {
    const bool byDuration = base == VXSplitBaseDuration;
    // Cuts positions to whole units, so a distance of 1234.7 lands at 1234. Pace, elevation and
    // heart rate share this function and therefore line up on the axis.
    auto position = [byDuration](const auto& point) {
      return std::trunc(byDuration ? static_cast<double>(point.sessionDuration())
                                   : static_cast<double>(point.sessionDistance()));
    };
    auto locations = VXLocationSeriesOfSession(session);
    VXChartValues elevations;
    VXChartValues paces;
    elevations.reserve(locations.size());
    paces.reserve(locations.size());
    cache_.paceNumbers.clear();
    cache_.paceNumbers.reserve(locations.size());
    for (size_t i = 0; i < locations.size(); ++i) {
      const auto* point = locations.at(i);
      elevations.push_back({static_cast<double>(point->elevation()), position(*point)});
      const float speed = point->speed();
      // Pace is the inverse of speed: 2.5 m/s gives 0.4 s/m. At or below the threshold, including
      // a speed of 0, it becomes 0, which also avoids dividing by zero.
      const float pace = speed > kGraphMinimumPaceSpeed ? 1.0f / speed : 0.0f;
      paces.push_back({static_cast<double>(pace), position(*point)});
      // Holds one number per location, zeros included, as plain input for filterPace; the chart's
      // own list carries positions as well.
      cache_.paceNumbers.push_back(pace);
    }
    VXChartValues heartRates;
    if (heartRateTrace_) {
      auto rows = VXHeartRateSeriesOfSession(session);
      heartRates.reserve(rows.size());
      for (size_t i = 0; i < rows.size(); ++i)
        heartRates.push_back({static_cast<double>(rows.at(i)->heartRate()), position(*rows.at(i))});
    }
    cache_.base = base;
    cache_.withHeartRate = heartRateTrace_ != nullptr;
    cache_.paces = makeValueList(std::move(paces));
    cache_.elevations = makeValueList(std::move(elevations));
    // Without a heart rate trace this stores an empty list, which replaces any earlier one.
    cache_.heartRates = makeValueList(std::move(heartRates));
  }
  if (filter) {
    filterPace(chartWidth);
    filterByWidth(*elevationTrace_, elevationPixelPerValueFilter_, chartWidth, 2.0f);
    if (heartRateTrace_)
      filterByWidth(*heartRateTrace_, heartRatePixelPerValueFilter_, chartWidth, 4.0f);
  }
  // Values are handed over on each call, even when the cache was reused, so the traces always end
  // up with the lists for the current base.
  elevationTrace_->setValues(cache_.elevations);
  paceTrace_->setValues(cache_.paces);
  if (heartRateTrace_)
    heartRateTrace_->setValues(cache_.heartRates);
}

void VXGraphChartSource::filterPace(int chartWidth) {
  // The decision rests on the unfiltered paces, so filters added by an earlier call don't
  // influence it.
  const auto decision = VXDecidePaceFilters(cache_.paceNumbers);
  // The old filter is taken off before a new one is added; otherwise repeated updates would stack
  // filters on the trace.
  if (paceFirstLastValuesFilter_)
    paceTrace_->removeFilter(paceFirstLastValuesFilter_);
  if (decision.firstLast) {
    paceFirstLastValuesFilter_ =
        VXChartFilterIgnoreFirstLastValues::filterWithNumberOfIgnoredFirstValues(
            decision.ignoreFirst, decision.ignoreLast);
    paceTrace_->addFilter(paceFirstLastValuesFilter_);
  }
  if (paceInterquartileRangeFilter_)
    paceTrace_->removeFilter(paceInterquartileRangeFilter_);
  if (decision.interquartile) {
    paceInterquartileRangeFilter_ =
        VXChartFilterInterquartileRange::filterWithPercentCutOffTop(5, 0);
    paceTrace_->addFilter(paceInterquartileRangeFilter_);
  }
  // Removed and added again after the other two, so the width filter stays behind them in the
  // order of adding.
  filterByWidth(*paceTrace_, pacePixelPerValueFilter_, chartWidth, 6.0f);
}

void VXGraphChartSource::filterByWidth(VXChartSeries& series,
                                       std::shared_ptr<VXChartFilterPixelPerValue>& filter,
                                       int chartWidth,
                                       float pixelsPerValue) {
  if (filter)
    series.removeFilter(filter);
  // The filter is built for one width, so a new width needs a new object. The reference parameter
  // stores it in the caller's member, where the next call finds it for removal.
  filter = VXChartFilterPixelPerValue::filterWithTotalChartWidth(chartWidth, pixelsPerValue);
  series.addFilter(filter);
}

void VXGraphChartSource::setCurrentValue(int contentType, std::optional<double> value) {
  // The chart reports the series' own values (pace in seconds per metre), as the formatters
  // take them.
  switch (contentType) {
    case kVXChartContentElevation:
      // An empty value is stored too, and so clears the previous reading.
      currentElevation_ = value;
      break;
    case kVXChartContentHeartRate:
      currentHeartRate_ = value;
      break;
    case kVXChartContentPace:
      currentPace_ = value;
      break;
    // Other content types leave all three readings unchanged.
    default:
      break;
  }
}

VXGraphChartSource::Readout VXGraphChartSource::readout() const {
  Readout texts;
  // A missing pace or elevation is formatted as 0, whereas a missing heart rate shows "--" without
  // going through its formatter.
  texts.pace =
      graphFormatted(*formatters_.pace, Value(static_cast<float>(currentPace_.value_or(0))));
  texts.elevation = graphFormatted(*formatters_.elevation,
                                   Value(static_cast<float>(currentElevation_.value_or(0))));
  texts.heartRate =
      currentHeartRate_
          ? graphFormatted(*formatters_.heartRate, Value(static_cast<float>(*currentHeartRate_)))
          : std::string("--");
  return texts;
}
