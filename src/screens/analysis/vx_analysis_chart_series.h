#pragma once

#include <memory>

#include "src/charts/vx_chart_series.h"

// The analysis pages' chart lines, made alike.

// A series of the type and content, drawn at level, lineWidth wide.
template <typename Series>
std::shared_ptr<Series> VXAnalysisSeries(unsigned type,
                                         unsigned content,
                                         int level,
                                         double lineWidth) {
  auto series = std::static_pointer_cast<Series>(VXChartSeries::seriesOfType(type, content));
  series->setLevel(level);
  series->setLineWidth(lineWidth);
  return series;
}

// The thin dashed line of a series' average, at level and scaled like the series.
std::shared_ptr<VXChartDashedLineSeries>
VXAnalysisAverageLine(const std::shared_ptr<VXChartSeries>& series, int level, float average);
