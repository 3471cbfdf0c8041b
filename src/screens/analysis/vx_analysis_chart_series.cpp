/*
 * Builds the dashed average line for a chart series: a single value, with the measured series as
 * its reference and its source of content type.
 */
#include "src/screens/analysis/vx_analysis_chart_series.h"

std::shared_ptr<VXChartDashedLineSeries>
VXAnalysisAverageLine(const std::shared_ptr<VXChartSeries>& series, int level, float average) {
  auto line = VXAnalysisSeries<VXChartDashedLineSeries>(kVXChartSeriesDashedLine,
                                                        series->contentType(), level, 0.5);
  line->setValues(VXChartValues{VXChartSeriesValue::seriesValue(average, 0)});
  line->setReferenceSeries(series);
  return line;
}
