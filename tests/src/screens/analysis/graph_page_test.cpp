/*
 * Drives the whole graph page over recorded runs: its traces, split table, chart bands, header
 * drag, press-and-hold read-out and chart hint. A test builds a synthetic track, stores it as a
 * session, shows the detail screen and lets the page settle, because the traces and splits are not
 * ready at once. It then acts on a control, a recognizer or a touch, settles again and reads the
 * page's state back. Settings, the window and the rule engine's visit counts are shared, so tests
 * set what they rely on and loops take the page down between cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/desktop_input.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/rules/hints/vx_cling.h"
#include "src/screens/analysis/vx_pace_table_views.h"
#include "tests/src/screens/analysis/analysis_fixture.h"
#include "tests/support/notification_names.h"

using platform::Value;
using platform::graphics::Rect;

namespace kv::test {
namespace {

// Adds to the shared fixture a settled page, tracks measured in kilometres and a drag of the table
// header.
class GraphPageTest : public AnalysisPageTest {
 protected:
  // A null page is reported with EXPECT because ASSERT needs a function returning void. The null
  // is still returned, so callers must check it before using the page.
  std::shared_ptr<VXSessionDetailGraphViewController> showGraph(
      const std::shared_ptr<VXDatabaseSession>& session) {
    showDetail(session);
    auto page = graphPage();
    EXPECT_NE(page, nullptr);
    if (page)
      settleGraph(page);
    return page;
  }
  // Points lie 10 m apart and a distance of n steps needs n + 1 points: 5.5 km gives 551. Heart
  // rate, when wanted, runs from 130 to 169 and starts over every 40 points.
  static AnalysisTrack kilometres(double km, bool heartRate = true) {
    AnalysisTrack track;
    track.points = static_cast<int>(km * 100) + 1;
    if (heartRate)
      track.heartRate = [](int i) { return 130 + (i % 40); };
    return track;
  }
  // The header's pan moves `up` points upwards (negative: downwards) and lets go.
  void drag(VXSessionDetailGraphViewController& page, double up) {
    // The translation is set after Began and before Changed, so the drag starts from zero and the
    // later states see the full distance. Settling lets the snap finish before the caller reads
    // heights, and the reset leaves the recognizer ready for the next drag.
    auto& pan = *page.headerPanGestureRecognizer();
    pan.setState(platform::ui::GestureRecognizerState::Began);
    pan.setTranslation({0, -up}, page.view().get());
    pan.setState(platform::ui::GestureRecognizerState::Changed);
    pan.setState(platform::ui::GestureRecognizerState::Ended);
    settle();
    pan.reset();
  }
};

// A chart needs both a second point and a distance above zero; each of the first two cases lacks
// one of them, and two points over 10 m are already enough.
TEST_F(GraphPageTest, TooLittleTrackShowsTheMessage) {
  struct Case {
    const char* name;
    int points;
    float distance;
    bool chart;
  };
  const Case cases[] = {
      {"one point", 1, 500, false}, {"no distance", 50, 0, false}, {"two points", 2, 10, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisTrack track;
    track.points = c.points;
    auto session = recordedRun(track);
    // The distance recorded with the track is overwritten and saved before the page is shown, so
    // that point count and distance can be varied separately.
    session->setDistance(c.distance);
    ASSERT_TRUE(session->save());
    showDetail(session);
    auto page = graphPage();
    ASSERT_NE(page, nullptr);
    settle();
    if (c.chart) {
      EXPECT_EQ(page->views().noDataLabel, nullptr);
      EXPECT_NE(page->views().chart, nullptr);
    } else {
      ASSERT_NE(page->views().noDataLabel, nullptr);
      EXPECT_EQ(page->views().noDataLabel->text(), "No graph data available for this activity");
      EXPECT_EQ(page->activityIndicator(), nullptr);
      EXPECT_FALSE(page->tracesLoaded());
    }
    // The old page is taken off the window and released, and its pending work run, before the next
    // case shows its own.
    window->setRootViewController(nullptr);
    detail.reset();
    settle();
  }
}

TEST_F(GraphPageTest, FirstDrawingFillsPaceElevationAndHeartRate) {
  auto track = kilometres(5.5);
  // Every tenth point moves at 0.2 m/s, which counts as standing; the others run at 3 m/s, a pace
  // of 1/3 second per metre.
  track.speed = [](int i) { return i % 10 == 0 ? 0.2f : 3.0f; };
  auto session = recordedRun(track);
  auto page = showGraph(session);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->chartSource().paceTrace()->values());
  EXPECT_EQ(page->chartSource().paceTrace()->values()->size(), 551u);
  EXPECT_EQ(page->chartSource().elevationTrace()->values()->size(), 551u);
  // Standing points give pace 0, which the first filter drops.
  EXPECT_EQ((*page->chartSource().paceTrace()->values())[10].value, 0.0);
  EXPECT_NEAR(*(*page->chartSource().paceTrace()->values())[11].value, 1 / 3.0, 1e-6);
  EXPECT_EQ((*page->chartSource().paceTrace()->values())[11].positionValue, 110);
  ASSERT_NE(page->chartSource().heartRateTrace(), nullptr);
  EXPECT_EQ(page->chartSource().heartRateTrace()->values()->size(), 551u);
  EXPECT_FALSE(page->views().tableHeaderView->fourColumnsModeEnabled());
  ASSERT_NE(page->splitCalculatorModel(), nullptr);
  // Five full kilometres and the remaining 500 m make six splits, and the table has a row for
  // each.
  EXPECT_EQ(page->splitCalculatorModel()->splitItems.size(), 6u);
  EXPECT_EQ(page->views().splitTableView->numberOfRowsInSection(0), 6);
  EXPECT_NE(page->chartSource().pacePixelPerValueFilter(), nullptr);
  // The filter has to work with the chart's own width, since it relates pixels to values.
  EXPECT_EQ(page->chartSource().pacePixelPerValueFilter()->totalWidth(),
            page->views().chart->totalWidth());
  auto cell = std::dynamic_pointer_cast<VXPaceTableFiveValuesCell>(
      page->views().splitTableView->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0)));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->firstColumnLabel->text(), "1.0");
  EXPECT_NE(cell->fifthColumnLabel->text().find("bpm"), std::string::npos);
  EXPECT_FALSE(page->activityIndicator()->isAnimating());
}

TEST_F(GraphPageTest, SessionWithoutHeartRateHasFourColumns) {
  auto session = recordedRun(kilometres(3.2, false));
  auto page = showGraph(session);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->chartSource().heartRateTrace(), nullptr);
  // Without a heart rate trace the header drops its fifth column, and the cells must follow with
  // the four-value class, or the columns would no longer line up.
  EXPECT_TRUE(page->views().tableHeaderView->fourColumnsModeEnabled());
  EXPECT_EQ(page->views().threeValuesView->thirdValueLabel->text(), "--");
  auto cell =
      page->views().splitTableView->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0));
  EXPECT_EQ(std::dynamic_pointer_cast<VXPaceTableFiveValuesCell>(cell), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<VXPaceTableFourValuesCell>(cell), nullptr);
}

TEST_F(GraphPageTest, SwitchingTheBaseStoresItAndRecounts) {
  auto session = recordedRun(kilometres(5.5));
  auto page = showGraph(session);
  ASSERT_NE(page, nullptr);
  std::vector<std::string> posted;
  auto tokens = recordNotificationNames(posted, {kNotifySessionDetailGraphChangedSplitBase,
                                                 kNotifySessionDetailGraphChangedSplitSize});
  // Setting the index in code is followed by a direct call of the handler, which stands for the
  // user's tap.
  page->views().splitBaseSegmentedControl->setSelectedSegmentIndex(1);
  page->splitBaseValueChanged();
  settleGraph(page);
  EXPECT_EQ(VXSettings::settings()->get(settings::splitBase).intValue(), 1);
  EXPECT_EQ(page->splitBase(), 1u);
  // Sizes belong to their base: the first segment means 1 km for distance but 5 minutes for
  // duration. The switch therefore goes back to segment 0 and relabels the segments, the size
  // caption and the first column.
  EXPECT_EQ(page->splitSize(), 5u);
  EXPECT_EQ(page->views().splitSizeSegmentedControl->selectedSegmentIndex(), 0);
  EXPECT_EQ(page->views().splitSizeLabel->text(), "Split Size (min)");
  EXPECT_EQ(page->views().splitSizeSegmentedControl->titleForSegmentAtIndex(4), "60");
  EXPECT_EQ(page->views().tableHeaderView->firstColumnLabel->text(), "");
  EXPECT_FALSE(page->views().tableHeaderView->firstColumnImageView->isHidden());
  // 550 points of 3 s: 27.5 min, six 5-minute splits.
  EXPECT_EQ(page->views().splitTableView->numberOfRowsInSection(0), 6);
  // The size went from 1 to 5 as well, but only the change of base is announced.
  EXPECT_EQ(posted, std::vector<std::string>{kNotifySessionDetailGraphChangedSplitBase});
  page->views().splitBaseSegmentedControl->setSelectedSegmentIndex(0);
  page->splitBaseValueChanged();
  settleGraph(page);
  EXPECT_EQ(page->splitSize(), 1u);
  EXPECT_EQ(page->views().splitSizeLabel->text(), "Split Size (km)");
  EXPECT_EQ(page->views().tableHeaderView->firstColumnLabel->text(), "km");
  // A 5.5 km run has six rows under either base, so the row count alone cannot show that the
  // switch back worked; the size and labels above do.
  EXPECT_EQ(page->views().splitTableView->numberOfRowsInSection(0), 6);
}

// The split list scrolled to its end, then the base switched to duration (a shorter list): the
// list shows its rows again instead of the empty space past its new end.
TEST_F(GraphPageTest, AShorterSplitListAfterSwitchingTheBaseIsNotScrolledPastItsEnd) {
  auto track = kilometres(12.0);
  // The 1200 steps of 1.5 s last 30 minutes, which makes six splits of five minutes against twelve
  // of one kilometre.
  track.msPerPoint = 1500;  // 6.7 m/s: 12 km splits, 6 five-minute ones
  auto page = showGraph(recordedRun(track));
  ASSERT_NE(page, nullptr);
  auto& table = *page->views().splitTableView;
  ASSERT_EQ(table.numberOfRowsInSection(0), 12);
  const auto b = table.bounds();
  // The middle of the table is converted to window coordinates, because the scroll is aimed at a
  // point in the window.
  const auto inTable = table.convertPointToView({b.width() / 2, b.height() / 2}, nullptr);
  // Scrolls on in steps of 40 until a step is no longer taken, so the list rests at its end
  // whatever its height.
  while (platform::ui::desktop::scrollAt(*window, inTable, 0, 40))
    settle();
  ASSERT_GT(table.contentOffset().y, 0);
  page->views().splitBaseSegmentedControl->setSelectedSegmentIndex(1);
  page->views().splitBaseSegmentedControl->sendActionsForControlEvents(
      platform::ui::kControlEventValueChanged);
  settleGraph(page);
  ASSERT_EQ(table.numberOfRowsInSection(0), 6);
  window->layoutIfNeeded();
  // The furthest offset the list may keep is its content plus bottom inset less the visible
  // height, and zero when everything fits: 240 of content in a height of 300 gives 0, not -60.
  const double bottom =
      std::max(0.0, table.contentSize().height + table.contentInset().bottom - b.height());
  EXPECT_LE(table.contentOffset().y, bottom);
  EXPECT_FALSE(table.visibleCells().empty());
}

TEST_F(GraphPageTest, QuickSizeChangesEndOnTheLast) {
  auto session = recordedRun(kilometres(12.3));
  auto page = showGraph(session);
  ASSERT_NE(page, nullptr);
  // The sizes change without settling in between, so a new count is asked for while earlier ones
  // may still be pending. The result must belong to the last choice, 20 km, and not to whichever
  // count finishes last.
  for (int index : {1, 2, 3, 4}) {
    page->views().splitSizeSegmentedControl->setSelectedSegmentIndex(index);
    page->splitSizeValueChanged();
  }
  settleGraph(page);
  EXPECT_EQ(page->splitSize(), 20u);
  ASSERT_NE(page->splitCalculatorModel(), nullptr);
  // One partial 20 km split.
  EXPECT_EQ(page->splitCalculatorModel()->splitItems.size(), 1u);
  EXPECT_EQ(page->layout().tableState(), VXPaceTableStateNormal);
  page->views().splitSizeSegmentedControl->setSelectedSegmentIndex(2);
  page->splitSizeValueChanged();
  settleGraph(page);
  // 5 km splits summed from the 1 km ones: 5, 10 and the rest.
  ASSERT_EQ(page->splitCalculatorModel()->splitItems.size(), 3u);
  // Split distances are running totals, so the second 5 km split ends at 10000 m. Its band is
  // named 10, while the last one, ending at 12.3 km, is shorter than the size and stays unnamed.
  EXPECT_NEAR(page->splitCalculatorModel()->splitItems[1]->overallDistance, 10000, 1);
  EXPECT_EQ(page->chartBands().segmentForIndex(1)->labelText(), "10");
  EXPECT_EQ(page->chartBands().segmentForIndex(2)->labelText(), "");
}

// Both runs fill three rows, but the 2.5 km one has just two full splits and a half. That is too
// few to compare, so its icons stay hidden, while three full kilometres show them.
TEST_F(GraphPageTest, BandsAndIconsFollowTheSplitCount) {
  struct Case {
    double km;
    bool icons;
  };
  for (const auto& c : {Case{2.5, false}, Case{3.0, true}}) {
    SCOPED_TRACE(c.km);
    auto track = kilometres(c.km);
    // The first 100 points run at 4 m/s and the rest between 3.00 and 3.06 m/s, so the recorded
    // speeds are not all alike.
    track.speed = [](int i) { return i < 100 ? 4.0f : 3.0f + (i % 7) * 0.01f; };
    auto session = recordedRun(track);
    auto page = showGraph(session);
    ASSERT_NE(page, nullptr);
    EXPECT_FLOAT_EQ(page->chartBands().numberOfSegments(), static_cast<float>(c.km));
    EXPECT_EQ(page->hideSlowestFastestSplitIcons(), !c.icons);
    bool anyIcon = false;
    // Looks through all bands rather than a fixed one, since the test is about whether marks
    // appear and not about which split gets them.
    for (int i = 0; i < page->views().splitTableView->numberOfRowsInSection(0); ++i)
      anyIcon = anyIcon || page->chartBands().segmentForIndex(i)->iconImage() != nullptr;
    EXPECT_EQ(anyIcon, c.icons);
    // Outside the splits: a plain band.
    EXPECT_EQ(page->chartBands().segmentForIndex(-1)->labelText(), "");
    EXPECT_EQ(page->chartBands().segmentForIndex(99)->iconImage(), nullptr);
    window->setRootViewController(nullptr);
    detail.reset();
    settle();
  }
}

TEST_F(GraphPageTest, DurationBandsAreLabelledByTheirEnd) {
  struct Case {
    int minutes;
    const char* last;
  };
  // At 65 minutes the last split is a full five minutes and is named by its end, one hour and five
  // minutes. At 63 minutes it covers just three and stays unnamed.
  for (const auto& c : {Case{65, "01:05"}, Case{63, ""}}) {
    SCOPED_TRACE(c.minutes);
    // The base is stored before the page is shown, so the page starts with duration and no switch
    // is needed.
    VXSettings::settings()->set(settings::splitBase, Value(1));
    AnalysisTrack track;
    // Six steps of 10 s make a minute, plus one point to close the last step: 65 minutes take 391
    // points.
    track.points = c.minutes * 6 + 1;
    track.msPerPoint = 10000;
    track.metresPerPoint = 30;
    auto session = recordedRun(track);
    auto page = showGraph(session);
    ASSERT_NE(page, nullptr);
    const int rows = page->views().splitTableView->numberOfRowsInSection(0);
    // Adding 4 before the whole-number division rounds up, so a started split counts: 65 gives 69
    // / 5 = 13 and 63 gives 67 / 5 = 13.
    ASSERT_EQ(rows, (c.minutes + 4) / 5);
    EXPECT_EQ(page->chartBands().segmentForIndex(0)->labelText(), "00:05");
    EXPECT_EQ(page->chartBands().segmentForIndex(0)->labelFontSize(), 9);
    EXPECT_EQ(page->chartBands().segmentForIndex(rows - 1)->labelText(), c.last);
    window->setRootViewController(nullptr);
    detail.reset();
    settle();
  }
}

TEST_F(GraphPageTest, HeaderDragSnapsAndRemembersTheMove) {
  // Cleared before the page is shown, so that the page takes this for a table never moved and
  // plays its first growth.
  VXSettings::settings()->set(settings::sessionDetailPaceTableAlreadyMoved, false);
  auto session = recordedRun(kilometres(5.5));
  auto page = showGraph(session);
  ASSERT_NE(page, nullptr);
  // The first appearance grew the table from its header to normal.
  EXPECT_EQ(page->layout().tableState(), VXPaceTableStateNormal);
  EXPECT_FALSE(page->shouldShowInitialPaceTableAnimation());
  std::vector<std::string> posted;
  auto tokens = recordNotificationNames(posted, {kNotifySessionDetailGraphViewedSplitsFullsize,
                                                 kNotifySessionDetailGraphViewedOptions});
  // Read once and used for both upward drags. This holds because the first one snaps back to
  // normal, so the second starts from the same height.
  const double normal = page->layout().tableHeight();
  // Taller, but not above 240: normal again, remembered as not moved.
  drag(*page, 240 - normal);
  EXPECT_EQ(page->layout().tableState(), VXPaceTableStateNormal);
  EXPECT_FALSE(VXSettings::settings()->get(settings::sessionDetailPaceTableAlreadyMoved));
  // Taller, ending above 240: full size.
  drag(*page, 241 - normal);
  EXPECT_EQ(page->layout().tableState(), VXPaceTableStateFullSize);
  EXPECT_EQ(page->layout().tableHeight(), page->layout().heightForState(VXPaceTableStateFullSize));
  EXPECT_TRUE(VXSettings::settings()->get(settings::sessionDetailPaceTableAlreadyMoved));
  const double full = page->layout().tableHeight();
  // Drags down by exactly the difference that brings the height to edgeHeight(2), low enough to
  // snap to the split choice.
  drag(*page, -(full - page->layout().edgeHeight(2)));
  EXPECT_EQ(page->layout().tableState(), VXPaceTableStateOptions);
  EXPECT_EQ(page->layout().tableHeight(), 40);
  // Drags that end in the state they began in post its notification again.
  drag(*page, 0);
  EXPECT_EQ(page->layout().tableState(), VXPaceTableStateOptions);
  // The first drag, which ended in normal, adds nothing to the list: only full size and the split
  // choice are announced.
  EXPECT_EQ(posted, (std::vector<std::string>{kNotifySessionDetailGraphViewedSplitsFullsize,
                                              kNotifySessionDetailGraphViewedOptions,
                                              kNotifySessionDetailGraphViewedOptions}));
  // A new size returns the table to normal.
  page->views().splitSizeSegmentedControl->setSelectedSegmentIndex(1);
  page->splitSizeValueChanged();
  settleGraph(page);
  EXPECT_EQ(page->layout().tableState(), VXPaceTableStateNormal);
}

TEST_F(GraphPageTest, PressAndHoldReadsOutThePoint) {
  auto session = recordedRun(kilometres(5.5));
  auto page = showGraph(session);
  ASSERT_NE(page, nullptr);
  std::vector<std::string> posted;
  auto tokens = recordNotificationNames(posted, {kNotifySessionDetailGraphScolledOver});
  // Kept because the read-out replaces the title with the distance under the finger and must put
  // this one back at the end.
  const std::string title = navigationTitle();
  const float total = static_cast<float>(page->views().chart->totalWidth());
  ASSERT_GT(total, 0);
  // The value has to be in place before the indicator moves, as that call writes the read-out: 0.3
  // s per metre is 300 s per km, or 05:00.
  page->currentValueForSeries(*page->chartSource().paceTrace(),
                              0.3);  // 5:00 per km, in seconds per metre
  // The last argument is the gesture's state: 1 starts the read-out, 2 moves it and 3 ends it.
  page->tapIndicatorMovedToContentOffsetXWithState(total / 2, 0, 1);
  ASSERT_NE(page->valueBox().triangle(), nullptr);
  EXPECT_DOUBLE_EQ(page->valueBox().triangle()->strokeStart(), 0.3803985);
  EXPECT_EQ(page->valueBox().triangle()->lineWidth(), 0.5);
  EXPECT_EQ(page->views().threeValuesView->firstValueInfoLabel->text(), "Pace");
  EXPECT_EQ(page->views().threeValuesView->firstValueLabel->text(), "05:00");
  // The run has heart rate, but no value for that series was handed in, so its place shows dashes.
  EXPECT_EQ(page->views().threeValuesView->thirdValueLabel->text(), "--");
  // Half of 5,500 m, shown to a tenth.
  EXPECT_EQ(navigationTitle(), "2.8 km");
  EXPECT_EQ(posted.size(), 1u);
  const auto placed = page->valueBox().triangle()->frame();
  // Beyond the visible chart nothing moves.
  page->tapIndicatorMovedToContentOffsetXWithState(page->views().chart->frame().width() + 5, 0, 2);
  EXPECT_EQ(page->valueBox().triangle()->frame(), placed);
  EXPECT_EQ(navigationTitle(), "2.8 km");
  page->tapIndicatorMovedToContentOffsetXWithState(10, 0, 2);
  // The triangle's left edge sits 14 points left of the finger, in the coordinates around the
  // chart: with a chart starting at 0 and the finger at 10 it is at -4.
  EXPECT_EQ(page->valueBox().triangle()->frame().minX(),
            10 + page->views().chart->frame().minX() - 14);
  // Ending the gesture removes the triangle and brings back the averages and the title. The
  // notification was posted once for the whole gesture, not for each move.
  page->tapIndicatorMovedToContentOffsetXWithState(10, 0, 3);
  EXPECT_EQ(page->valueBox().triangle(), nullptr);
  EXPECT_EQ(page->views().threeValuesView->firstValueInfoLabel->text(), "Avg. Pace");
  EXPECT_EQ(navigationTitle(), title);
  EXPECT_EQ(posted.size(), 1u);
}

// A finger held on the chart of a steady 5:00 per km run: the read-out shows that pace.
TEST_F(GraphPageTest, HoldingAFingerOnTheChartReadsOutThePaceUnderIt) {
  auto track = kilometres(3.0);
  // 1000 m in 300 s is about 3.33 m/s, the same at each point, so the expected pace does not
  // depend on where exactly the finger lands.
  track.speed = [](int) { return 1000.0f / 300.0f; };
  auto page = showGraph(recordedRun(track));
  ASSERT_NE(page, nullptr);
  const auto b = page->views().chart->bounds();
  const auto middle =
      page->views().chart->convertPointToView({b.width() / 2, b.height() / 2}, nullptr);
  // Here real touches go through the window and the chart finds the value itself, unlike in the
  // test above, which hands the page its value. The wait of one second lets the press count as a
  // hold.
  platform::ui::TouchSynthesizer fingers(*window);
  auto finger = fingers.down(middle);
  platform::ui::TouchSynthesizer::wait(1.0);
  settle();
  EXPECT_EQ(page->views().threeValuesView->firstValueInfoLabel->text(), "Pace");
  EXPECT_EQ(page->views().threeValuesView->firstValueLabel->text(), "05:00");
  fingers.up(finger);
  settle();
  EXPECT_EQ(page->views().threeValuesView->firstValueInfoLabel->text(), "Avg. Pace");
}

TEST_F(GraphPageTest, ValuesWithUnitsSplitTheirFonts) {
  auto session = recordedRun(kilometres(3.2));
  auto page = showGraph(session);
  ASSERT_NE(page, nullptr);
  page->currentValueForSeries(*page->chartSource().elevationTrace(), 212.4);
  page->tapIndicatorMovedToContentOffsetXWithState(20, 0, 1);
  auto& label = *page->views().threeValuesView->secondValueLabel;
  EXPECT_EQ(label.text(), "212 m");
  ASSERT_TRUE(label.attributedText());
  const auto& runs = label.attributedText()->runs();
  ASSERT_GE(runs.size(), 2u);
  // In "212 m" index 0 is the first digit and index 4 the unit, so the two must lie in runs with
  // different fonts.
  EXPECT_NE(label.attributedText()->attributesAt(0).font,
            label.attributedText()->attributesAt(4).font);
  page->tapIndicatorMovedToContentOffsetXWithState(20, 0, 3);
  // After the gesture the label shows its average again. Whatever that is, the text is attributed
  // exactly when it holds a space, that is, a unit: "--" must be plain and a value such as "151
  // bpm" must not.
  EXPECT_EQ(page->views().threeValuesView->thirdValueLabel->text().find(' ') == std::string::npos,
            !page->views().threeValuesView->thirdValueLabel->attributedText().has_value());
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

class GraphPageHintTest : public AnalysisPageTest {};

// The hint is due on the second visit but appears after a delay, so the tab may be left in
// between. Then no hint comes and the count starts over, so it is not lost for later visits.
TEST_F(GraphPageHintTest, ChartHintOnTheSecondVisitWhileTheTabShows) {
  AnalysisTrack track;
  track.points = 301;
  track.heartRate = [](int i) { return 140 + i % 10; };
  auto session = recordedRun(track);
  auto engine = VXRuleEngine::defaultEngine();
  const auto screenEvent = VXRuleEngine::eventIdentifierForScreen("history_detail.graph");
  struct Case {
    const char* name;
    bool stayOnTab;
  };
  for (const auto& c : {Case{"tab left before the hint", false}, Case{"tab still showing", true}}) {
    SCOPED_TRACE(c.name);
    // The engine is shared by both cases; without the reset the visits of the first would count
    // towards the second.
    engine->eventStore()->resetEvent(screenEvent);
    showDetail(session);  // first visit reports the screen once
    auto page = graphPage();
    ASSERT_NE(page, nullptr);
    settleGraph(page);
    EXPECT_EQ(page->chartHint().cling(), nullptr);
    // The second visit: the rule fires and the hint follows 0.2 s later.
    engine->reportScreen("history_detail.graph");
    // The tab is left before settling, while the hint is still waiting for its delay.
    if (!c.stayOnTab)
      detail->slidingTabViewController()->setCurrentIndex(1);
    settle();
    if (c.stayOnTab) {
      ASSERT_NE(page->chartHint().cling(), nullptr);
      EXPECT_EQ(page->views().chart->gestureRecognizers().empty(), false);
      page->chartHint().cling()->stopCling();
      settle();
      EXPECT_EQ(page->chartHint().cling(), nullptr);
    } else {
      EXPECT_EQ(page->chartHint().cling(), nullptr);
      // Counting starts again.
      auto event = engine->eventStore()->eventForIdentifier(screenEvent);
      // A removed event and one with no hits both mean that counting starts from zero.
      EXPECT_TRUE(!event || event->hitCount() == 0);
    }
    window->setRootViewController(nullptr);
    detail.reset();
    settle();
  }
}

TEST_F(GraphPageHintTest, SizeOutsideTheTableGivesNoBandsAndNoSplits) {
  AnalysisTrack track;
  track.points = 301;
  auto session = recordedRun(track);
  showDetail(session);
  auto page = graphPage();
  ASSERT_NE(page, nullptr);
  settleGraph(page);
  // Segment 7 is past the sizes on offer, so the size becomes 0. The page must then drop the
  // earlier model and show no bands, rows or icons, rather than divide by that size or keep the
  // old splits.
  page->views().splitSizeSegmentedControl->setSelectedSegmentIndex(7);
  page->splitSizeValueChanged();
  settle();
  // The wait ends as soon as no count is running and fails the test if that takes longer than the
  // limit.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !page->isCalculatingSplits(); }, 30));
  settle();
  EXPECT_EQ(page->splitSize(), 0u);
  EXPECT_EQ(page->chartBands().numberOfSegments(), 0.0f);
  EXPECT_EQ(page->splitCalculatorModel(), nullptr);
  EXPECT_EQ(page->views().splitTableView->numberOfRowsInSection(0), 0);
  EXPECT_TRUE(page->hideSlowestFastestSplitIcons());
}

}  // namespace
}  // namespace kv::test
