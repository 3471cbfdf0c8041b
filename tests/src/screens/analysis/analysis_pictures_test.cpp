/*
 * Compares the graph and heart rate tabs with stored pictures, once per language. Each test
 * records a track, shows it, brings the page into one state by calling the page's own callbacks or
 * driving its gesture recognizer, and then calls looks. The run loop has to settle between a
 * change and its picture, or the picture would catch a half-finished state. Tests that take
 * several pictures build on the state the previous step left, so their steps cannot be reordered.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/src/screens/analysis/analysis_fixture.h"
#include "tests/src/screens/sessiondetail/sessiondetail_fixture.h"

namespace kv::test {
namespace {

// Every state of the two tabs at scale 2, in English and in German.
class AnalysisPicturesTest : public AnalysisPageTest,
                             public ::testing::WithParamInterface<DetailLanguage> {
 protected:
  // The language is switched after the base SetUp and before any page is built, so the texts come
  // up in the right language.
  void SetUp() override {
    AnalysisPageTest::SetUp();
    useGerman(GetParam() == DetailLanguage::German);
  }
  std::string name(const std::string& base) const {
    return base + (GetParam() == DetailLanguage::German ? "_de" : "_en");
  }
  std::shared_ptr<VXDatabaseSession> run() {
    AnalysisTrack track;
    // 651 points make 650 steps, a run of 6.5 km that ends in the middle of a kilometre.
    track.points = 651;
    // A slow wave with a small sawtooth on top: i % 9 adds between 0 and 0.16 m/s, so the pace
    // line is not perfectly smooth.
    track.speed = [](int i) { return 3.0f + 0.6f * std::sin(i / 25.0f) + (i % 9) * 0.02f; };
    track.timeFromSpeed = true;
    // The rates run from 91 to 159. With the default borders of setZones, that reaches below 120
    // and into the ranges starting at 120, 140 and 150, and leaves those from 160 up empty.
    track.heartRate = [](int i) { return 125 + static_cast<int>(35 * std::sin(i / 60.0)); };
    auto session = recordedRun(track);
    setZones(*session);
    auto hr = session->heartRateInfo();
    hr->setMaxHeartRate(160);
    EXPECT_TRUE(session->save());
    return session;
  }
  std::shared_ptr<VXSessionDetailGraphViewController> graph(
      const std::shared_ptr<VXDatabaseSession>& session) {
    showDetail(session);
    // ASSERT needs a function that returns nothing, so a missing page is only recorded here and
    // each caller asserts on the pointer again.
    auto page = graphPage();
    EXPECT_NE(page, nullptr);
    if (page)
      settleGraph(page);
    return page;
  }
  ::testing::AssertionResult looks(const std::string& base) {
    // Layout comes first because it can change which tiles are visible; only then is it worth
    // waiting for them.
    window->layoutIfNeeded();
    if (!waitForAllTiles(*window->layer()))
      return ::testing::AssertionFailure() << "tiles not drawn";
    return looksLike(*window, "sessiondetail", name(base) + ".png", 6, 2);
  }
};

TEST_P(AnalysisPicturesTest, SplitsAndGraphs) {
  auto page = graph(run());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(looks("analysis_graph_normal"));
  // The row is marked in the table and then the page's own selection callback is called by hand,
  // so table and page agree on row 2.
  page->views().splitTableView->selectRowAtIndexPath(platform::ui::IndexPath::forRow(2, 0), false,
                                                     platform::ui::TableViewScrollPosition::None);
  page->tableViewDidSelectRowAtIndexPath(*page->views().splitTableView,
                                         platform::ui::IndexPath::forRow(2, 0));
  const float x = static_cast<float>(page->views().chart->frame().width() * 0.6);
  // The read-out values are handed over before the indicator moves, as the chart would report
  // them. 5:15 is 315 s for 1000 m, hence 0.315 s per metre.
  page->currentValueForSeries(*page->chartSource().paceTrace(), 0.315);  // 5:15 per km
  page->currentValueForSeries(*page->chartSource().elevationTrace(), 214.0);
  page->currentValueForSeries(*page->chartSource().heartRateTrace(), 148.0);
  page->tapIndicatorMovedToContentOffsetXWithState(x, 0, 1);
  settle();
  EXPECT_TRUE(looks("analysis_graph_indicator"));
  page->tapIndicatorMovedToContentOffsetXWithState(x, 0, 3);
  settle();
}

TEST_P(AnalysisPicturesTest, SplitTableStates) {
  auto page = graph(run());
  ASSERT_NE(page, nullptr);
  auto& pan = *page->headerPanGestureRecognizer();
  // Takes the distance upwards as positive, while the view's y axis points down, hence the minus
  // sign. The translation is set after Began, so the page sees the start of the drag before any
  // movement. The reset lets the same recognizer serve the next drag.
  auto dragTo = [&](double up) {
    pan.setState(platform::ui::GestureRecognizerState::Began);
    pan.setTranslation({0, -up}, page->view().get());
    pan.setState(platform::ui::GestureRecognizerState::Changed);
    pan.setState(platform::ui::GestureRecognizerState::Ended);
    settle();
    pan.reset();
  };
  dragTo(100);
  ASSERT_EQ(page->layout().tableState(), VXPaceTableStateFullSize);
  EXPECT_TRUE(looks("analysis_graph_table_full"));
  // Minus 1000 is a long pull down, starting from the full size the first drag left.
  dragTo(-1000);
  ASSERT_EQ(page->layout().tableState(), VXPaceTableStateOptions);
  EXPECT_TRUE(looks("analysis_graph_table_options"));
}

TEST_P(AnalysisPicturesTest, DurationSplitsWithoutHeartRate) {
  VXSettings::settings()->set(settings::splitBase, platform::Value(1));
  AnalysisTrack track;
  track.points = 451;
  // 450 steps of 6 s are 45 minutes, exactly nine splits of the default 5 minutes. No heart rate
  // function is set, so that column has no data.
  track.msPerPoint = 6000;
  auto page = graph(recordedRun(track));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(looks("analysis_graph_duration_four_columns"));
}

TEST_P(AnalysisPicturesTest, NoGraphData) {
  AnalysisTrack track;
  // One point has no step, so distance and duration are both 0. The test does not call
  // settleGraph, which would wait for a drawn chart.
  track.points = 1;
  showDetail(recordedRun(track));
  EXPECT_TRUE(looks("analysis_graph_no_data"));
}

TEST_P(AnalysisPicturesTest, HeartRate) {
  auto session = run();
  showDetail(session);
  auto tabs = detail->slidingTabViewController();
  // With the map tab unregistered the graph is tab 0 and heart rate is tab 1.
  ASSERT_EQ(tabs->datasource().size(), 2u);
  tabs->switchToSlidingTabWithIndex(1, false);
  settle();
  auto page = std::dynamic_pointer_cast<VXSessionDetailHeartRateViewController>(tab(1));
  ASSERT_NE(page, nullptr);
  // The page fills in after its traces arrive, so settling alone is not enough before the first
  // picture.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return page->showedUI(); }, 30));
  settle();
  EXPECT_TRUE(looks("analysis_heart_rate"));
  page->zoneTappedAtIndex(1);
  settle();
  EXPECT_TRUE(looks("analysis_heart_rate_zone_selected"));
  page->currentValueForSeries(*page->heartRateTrace(), 151.0);
  page->tapIndicatorMovedToContentOffsetXWithState(
      static_cast<float>(page->lineChart->frame().width() / 3), 0, 1);
  settle();
  EXPECT_TRUE(looks("analysis_heart_rate_read_out"));
  page->tapIndicatorMovedToContentOffsetXWithState(10, 0, 3);
  settle();
}

INSTANTIATE_TEST_SUITE_P(Languages,
                         AnalysisPicturesTest,
                         ::testing::Values(DetailLanguage::English, DetailLanguage::German),
                         [](const auto& info) {
                           // The returned word becomes part of the test's name, where googletest
                           // accepts letters and digits but no spaces.
                           return info.param == DetailLanguage::German ? "German" : "English";
                         });

}  // namespace
}  // namespace kv::test
