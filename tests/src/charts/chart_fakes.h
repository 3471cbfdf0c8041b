/*
 * Gives the chart tests a controllable data source, a recording delegate and a fixture that joins
 * both to a chart and a model. A test changes the public fields of the data source, and the chart
 * picks them up at its next render. What the chart reports is appended to the delegate's lists,
 * where back() is the latest report and the size is the number of calls. Setting up the fixture
 * does not render, so a test can still change fields and add series before the first layout.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "src/charts/vx_chart.h"
#include "src/charts/vx_chart_rendering_engine.h"
#include "tests/src/charts/chart_test_util.h"

namespace kv::test {

// A screen's side of a chart: segments, bounds and annotation views as set.
class FakeChartDataSource : public VXChartDataSource {
 public:
  using Color = platform::graphics::Color;
  float numberOfSegments() override { return segments; }
  float maxNumberOfVisibleSegments() override { return visible; }
  // Builds a new segment on each call, with backgrounds alternating by even and odd index. Labels
  // count from one, so index 0 reads 1.
  std::shared_ptr<VXChartSegment> segmentForIndex(int index) override {
    auto s = VXChartSegment::segmentWithBackgroundColor(
        index % 2 ? Color::rgba(0.16, 0.18, 0.22) : Color::rgba(0.2, 0.22, 0.27),
        Color::white(1, 0.3));
    s->setHighlightedBackgroundColor(Color::rgba(0.3, 0.3, 0.4));
    if (labels)
      s->setLabelText(std::to_string(index + 1));
    ++segmentsAsked;
    return s;
  }
  // The outer optional says whether the source answers at all, the inner one whether there is a
  // bound. The type has to be spelled out: a plain choice between maxP and nullopt would be an
  // optional double, and its empty state would be wrapped as an answer without a bound.
  std::optional<std::optional<double>> maxPosition() override {
    return answersBounds ? std::optional<std::optional<double>>(maxP) : std::nullopt;
  }
  std::optional<std::optional<double>> minPosition() override {
    return answersBounds ? std::optional<std::optional<double>>(minP) : std::nullopt;
  }
  std::optional<double> defaultVisiblePosition() override { return defaultPosition; }
  // The type is recorded only when a view is handed out, so annotationsAsked stays empty while
  // annotationViews is off.
  std::shared_ptr<platform::ui::View> viewForAnnotation(VXChartAnnotation& a,
                                                        VXChartSeries&) override {
    if (!annotationViews)
      return nullptr;
    auto v = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 10, 6));
    v->setBackgroundColor(Color::whiteColor());
    annotationsAsked.push_back(a.type());
    return v;
  }
  // Notes how many annotations were grouped and at which x, but offers no view for the group.
  std::shared_ptr<platform::ui::View> aggregatedViewForAnnotations(
      const std::vector<VXChartAnnotationPtr>& annotations,
      const std::vector<VXChartSeriesPtr>& series,
      int x) override {
    aggregated.push_back({annotations.size(), x});
    return nullptr;
  }

  // These defaults put ten segments of 32 points on the fixture's 320-point chart. The count is a
  // float so that tests can ask for partial, negative or non-finite numbers.
  float segments = 10;
  float visible = 10;
  bool labels = false;
  bool answersBounds = true;
  std::optional<double> minP = 0.0;
  std::optional<double> maxP = 100.0;
  std::optional<double> defaultPosition;
  bool annotationViews = false;
  int segmentsAsked = 0;
  std::vector<unsigned> annotationsAsked;
  std::vector<std::pair<size_t, int>> aggregated;
};

// Records what the chart tells its screen.
class RecordingChartDelegate : public VXChartDelegate {
 public:
  void selectedSegmentAtIndex(int index) override { selected.push_back(index); }
  void scrollingEndedAtSegmentIndex(int index) override { scrollEnds.push_back(index); }
  // Keeps the address of the series to tell which one was meant; it does not keep the series
  // alive.
  void currentValueForSeries(VXChartSeries& s, std::optional<double> value) override {
    values.push_back({&s, value});
  }
  void tapIndicatorMovedToContentOffsetXWithState(float x, float offset, int state) override {
    moves.push_back({x, offset, state});
  }
  void labelPositionsChangedTo(const std::vector<int>& p) override { positions.push_back(p); }
  void labelValuesChangedTo(const std::vector<std::vector<double>>& v) override {
    labelValues.push_back(v);
  }
  struct Move {
    float x, offset;
    int state;
  };
  std::vector<int> selected;
  std::vector<int> scrollEnds;
  std::vector<std::pair<VXChartSeries*, std::optional<double>>> values;
  std::vector<Move> moves;
  std::vector<std::vector<int>> positions;
  std::vector<std::vector<std::vector<double>>> labelValues;
};

// A chart of 320 x 200 points on a fake data source, tiles drawn at once.
class ChartViewTest : public ChartTest {
 protected:
  // Drawing tiles on the calling thread means a snapshot need not wait for background work. The
  // chart gets the same model object the fixture holds, so series added later reach it at the next
  // render.
  void SetUp() override {
    chart = VXChart::chartWithFrame(platform::graphics::Rect(0, 0, 320, 200));
    chart->setBackgroundColor(platform::graphics::Color::rgba(0.1, 0.11, 0.14));
    chart->renderingEngine()->setDrawsTilesOnCallingThread(true);
    chart->setDataSource(dataSource);
    chart->setDelegate(delegate);
    chart->setModel(model);
  }
  void TearDown() override {
    // Lets go of the chart before the base teardown runs. References obtained from engine() and
    // scrollView() must not be used after this.
    chart.reset();
    ChartTest::TearDown();
  }
  VXChartRenderingEngine& engine() { return *chart->renderingEngine(); }
  platform::ui::ScrollView& scrollView() { return *engine().chartView(); }
  platform::graphics::Bitmap picture() {
    // Brings pending layout up to date first, so the picture shows the latest changes.
    chart->layoutIfNeeded();
    return chart->snapshotImage(2)->bitmap();
  }
  // The cast is unchecked, so the type must be one that yields a line series. The series joins the
  // model even when its values are null, which some tests rely on.
  std::shared_ptr<VXChartLineSeries> lineSeries(unsigned contentType,
                                                VXChartValueList values,
                                                unsigned type = 0) {
    auto s =
        std::static_pointer_cast<VXChartLineSeries>(VXChartSeries::seriesOfType(type, contentType));
    s->setValues(std::move(values));
    s->setLineWidth(2);
    s->setColor(platform::graphics::Color::whiteColor());
    model->addSeries(s);
    return s;
  }

  std::shared_ptr<FakeChartDataSource> dataSource = std::make_shared<FakeChartDataSource>();
  std::shared_ptr<RecordingChartDelegate> delegate = std::make_shared<RecordingChartDelegate>();
  std::shared_ptr<VXChartModel> model = std::make_shared<VXChartModel>();
  // Declared last and therefore destroyed first, ahead of the data source, delegate and model it
  // was given.
  std::shared_ptr<VXChart> chart;
};

}  // namespace kv::test
