#include "src/screens/analysis/vx_graph_chart_source.h"

#include <gtest/gtest.h>

#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "tests/src/screens/analysis/analysis_fixture.h"

namespace kv::test {
namespace {

using GraphChartSource = AnalysisPageTest;

VXGraphChartSource metricChartSource() {
  VXGraphChartSource source;
  source.setFormatters({std::make_shared<VXPaceFormatter>(0, true),
                        std::make_shared<VXElevationFormatter>(0, true, true),
                        std::make_shared<VXHeartrateFormatter>(0, true, true)});
  return source;
}

// The chart alone, without a page: each series' value under the finger lands in its own slot
// and reads out in its own unit; a series without a value there reads as "--" or zero.
TEST_F(GraphChartSource, ReadOutTheValuesUnderTheFingerPerSeries) {
  auto source = metricChartSource();
  auto model = source.makeModel(0.3f);
  ASSERT_TRUE(model);
  EXPECT_FALSE(source.heartRateTrace()) << "heart rate joins once its trace is in";

  source.setCurrentValue(kVXChartContentPace, 0.3);
  source.setCurrentValue(kVXChartContentElevation, 12.0);
  auto texts = source.readout();
  EXPECT_EQ(texts.pace, "05:00");
  EXPECT_EQ(texts.elevation, "12 m");
  EXPECT_EQ(texts.heartRate, "--");

  source.setCurrentValue(kVXChartContentHeartRate, 151.0);
  source.setCurrentValue(kVXChartContentHeartRate + 100, 99.0);
  EXPECT_EQ(source.currentPace(), 0.3);
  EXPECT_EQ(source.currentElevation(), 12.0);
  EXPECT_EQ(source.readout().heartRate, "151 bpm");

  source.setCurrentValue(kVXChartContentHeartRate, std::nullopt);
  source.setCurrentValue(kVXChartContentElevation, std::nullopt);
  texts = source.readout();
  EXPECT_EQ(texts.heartRate, "--");
  EXPECT_EQ(texts.elevation, "0 m");
}

// Each line is drawn with its dashed average, which scales with the line it belongs to.
TEST_F(GraphChartSource, DrawEachLineWithItsAverageOnTheSameScale) {
  auto source = metricChartSource();
  auto model = source.makeModel(0.3f);
  ASSERT_EQ(model->series().size(), 3u);
  const auto red = platform::graphics::Color::redColor();
  source.addHeartRate(*model, 150.0f, red);
  ASSERT_EQ(model->series().size(), 5u);
  struct Case {
    std::shared_ptr<VXChartSeries> average;
    std::shared_ptr<VXChartSeries> line;
    double value;
  } cases[] = {{model->series()[1], source.paceTrace(), 0.3},
               {model->series()[4], source.heartRateTrace(), 150.0}};
  for (const auto& [average, line, value] : cases) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(line);
    EXPECT_EQ(average->referenceSeries(), line);
    EXPECT_EQ(average->contentType(), line->contentType());
    ASSERT_EQ(average->values()->size(), 1u);
    EXPECT_NEAR(average->values()->front().value.value_or(0), value, 1e-6);
  }
  EXPECT_EQ(source.heartRateTrace()->color(), red);
}

}  // namespace
}  // namespace kv::test
