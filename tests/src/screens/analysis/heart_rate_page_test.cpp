/*
 * Opens a recorded session's heart rate page inside the real detail screen and checks that its
 * zone strip, pie, labels, curve and read-out agree with each other. Each page test records a run,
 * sets the session's zones, and then shows the page through a shared helper, because the page
 * works from what the session and the current user hold when it opens. One test builds the zone
 * strip alone from made-up shares, to pin down how percentages are rounded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/database/objects/vx_database_user.h"
#include "src/screens/analysis/vx_heart_rate_zone_tabs_view_controller.h"
#include "tests/src/screens/analysis/analysis_fixture.h"
#include "tests/support/notification_names.h"

using platform::graphics::Rect;

namespace kv::test {
namespace {

class HeartRatePageTest : public AnalysisPageTest {
 protected:
  // 83:20 at 10 s per point: a fifth below the zones, then zones 1, 2, 3 and 5 with
  // 100 points each.
  static AnalysisTrack zonedRun() {
    AnalysisTrack track;
    track.points = 501;
    track.msPerPoint = 10000;
    // The index is capped at 4 because the last point, 500, would give 500 / 100 = 5, one past the
    // table.
    track.heartRate = [](int i) {
      const int rates[] = {100, 130, 145, 155, 180};
      return rates[std::min(i / 100, 4)];
    };
    return track;
  }
  // Finds the heart rate page among the detail's tabs by type, brings it on screen and waits until
  // it has built its UI. ASSERT cannot be used in a function that returns a value, so a missing
  // page is reported and comes back as null, and callers must check for it.
  std::shared_ptr<VXSessionDetailHeartRateViewController> showHeartRate(
      const std::shared_ptr<VXDatabaseSession>& session) {
    showDetail(session);
    auto tabs = detail->slidingTabViewController();
    std::shared_ptr<VXSessionDetailHeartRateViewController> page;
    for (const auto& tab : tabs->datasource())
      if (auto found = std::dynamic_pointer_cast<VXSessionDetailHeartRateViewController>(
              tab->viewController))
        page = found;
    EXPECT_NE(page, nullptr);
    if (!page)
      return nullptr;
    // Switches to the last tab, so the page found above has to be the last in the datasource for
    // its UI to appear.
    tabs->switchToSlidingTabWithIndex(static_cast<long>(tabs->datasource().size()) - 1, false);
    settle();
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return page->showedUI(); }, 30));
    settle();
    return page;
  }
};

TEST_F(HeartRatePageTest, ZonesTabsAndTheBiggestSlice) {
  auto session = recordedRun(zonedRun());
  setZones(*session);
  auto page = showHeartRate(session);
  ASSERT_NE(page, nullptr);
  const auto& shares = page->zoneShares();
  float sum = 0;
  for (float share : shares)
    sum += share;
  EXPECT_NEAR(sum, 1.0f, 0.01f);
  auto strip = page->zoneTabsViewController();
  ASSERT_NE(strip, nullptr);
  // Several zones hold nearly equal time, so the test takes the winner from the page and checks
  // that strip, pie and label all follow that same index.
  const int biggest = page->indexOfBiggestSlice();
  ASSERT_GE(biggest, 0);
  EXPECT_EQ(strip->activeZoneTabIndex(), biggest);
  EXPECT_EQ(page->pieChart->selectedSliceIndex(), biggest);
  EXPECT_EQ(page->tabLabel->text(), page->stringForHeartRateZone(biggest));
  EXPECT_EQ(strip->zoneRangeLabels[0]->text(), "0-119");
  EXPECT_EQ(strip->zoneRangeLabels[5]->text(), "170+");
  // stoi stops at the percent sign, so the labels add up as whole numbers; after rounding they
  // must still total exactly 100.
  int percents = 0;
  for (const auto& label : strip->zonePercentageLabels)
    percents += std::stoi(label->text());
  EXPECT_EQ(percents, 100);
  // Zone 4 holds no time: its tab cannot be tapped, the pie slice stays.
  EXPECT_LT(shares[4], 0.005f);
  EXPECT_TRUE(strip->zoneTabViews[4]->gestureRecognizers().empty());
  EXPECT_FALSE(strip->zoneTabViews[1]->gestureRecognizers().empty());
  // A tap selects the tab, the slice and the band; the time follows the share.
  std::vector<std::string> posted;
  // Setting the recogniser to Ended stands in for a finished tap on zone 1.
  strip->gestureRecognizers[1]->setState(platform::ui::GestureRecognizerState::Ended);
  settle();
  EXPECT_EQ(strip->activeZoneTabIndex(), 1);
  EXPECT_EQ(page->pieChart->selectedSliceIndex(), 1);
  EXPECT_EQ(page->tabLabel->text(), "Easy");
  EXPECT_EQ(page->valueLabel->text(), page->stringForCurrentHeartRateZone(1));
  // Zones run from 0 to 5, so an index beyond them reads as no time.
  EXPECT_EQ(page->stringForCurrentHeartRateZone(7), "00:00");
}

TEST_F(HeartRatePageTest, CurveKeepsImpossibleRatesOutAndMarksTheMaximum) {
  auto track = zonedRun();
  // Rates climb from 120 to 169 and start over each 50 points, so 169 first occurs at point 49,
  // just before the false 300 at point 50.
  track.heartRate = [](int i) { return i == 50 ? 300 : (i == 60 ? 0 : 120 + (i % 50)); };
  auto session = recordedRun(track);
  setZones(*session);
  auto page = showHeartRate(session);
  ASSERT_NE(page, nullptr);
  auto processed = VXChartDataProcessingEngine::filterDataForSeries(*page->heartRateTrace());
  ASSERT_TRUE(processed);
  for (const auto& value : *processed) {
    EXPECT_GE(*value.value, 29);
    EXPECT_LE(*value.value, 241);
  }
  // The marker stands at the highest rate the curve draws, where it first occurs: the stored
  // 300 (the trace file keeps a byte per rate, so it reads 255) and the 0 are no rates of the
  // curve, and the scale reaches from the zones' begin (120) to their end (190).
  ASSERT_NE(page->maxHRAnnotation(), nullptr);
  EXPECT_EQ(*page->maxHRAnnotation()->value(), 169);
  EXPECT_EQ(*page->maxHRAnnotation()->position(), 49 * 10000);
  page->updateLineChartValues();
  // The curve itself peaks at 169, so a maximum of 190 shows that the zones set the scale and not
  // the data.
  EXPECT_EQ(page->heartRateTrace()->maxValue(), 190);
  EXPECT_EQ(page->heartRateTrace()->minValue(), 120);
}

TEST_F(HeartRatePageTest, ReadOutFollowsTheFingerOverTheWholeCurve) {
  auto session = recordedRun(zonedRun());
  setZones(*session);
  auto page = showHeartRate(session);
  ASSERT_NE(page, nullptr);
  const float total = static_cast<float>(page->lineChart->totalWidth());
  ASSERT_GT(total, 0);
  // The value is fed in before the finger goes down, as the box shows it from then on. The run
  // itself has 145 at its middle, so reading 152 proves that the box uses the value given here.
  page->currentValueForSeries(*page->heartRateTrace(), 152.0);
  page->tapIndicatorMovedToContentOffsetXWithState(total / 2, 0, 1);
  ASSERT_NE(page->valueBox().triangle(), nullptr);
  // 500 steps of 10 s make 5000 s, so the middle of the chart is 2500 s, or 41:40.
  EXPECT_NEAR(*page->valueBox().currentDuration(), session->duration() / 2.0, 1);
  EXPECT_EQ(page->valueBox().left().value->text(), "41:40");
  EXPECT_EQ(page->valueBox().right().value->text(), "152 bpm");
  // Past the chart's frame: nothing moves.
  const auto placed = page->valueBox().triangle()->frame();
  page->tapIndicatorMovedToContentOffsetXWithState(page->lineChart->frame().width() + 1, 0, 2);
  EXPECT_EQ(page->valueBox().triangle()->frame(), placed);
  page->tapIndicatorMovedToContentOffsetXWithState(total / 2, 0, 3);
  EXPECT_EQ(page->valueBox().triangle(), nullptr);
  EXPECT_NE(page->valueBox().left().value->text(), "41:40");
}

// A session whose zones are all zero gets the current user's when the page opens. The session is
// reloaded by its id to show that they were stored and not just displayed.
TEST_F(HeartRatePageTest, SessionWithoutZonesTakesTheUsersOnce) {
  auto session = recordedRun(zonedRun());
  setZones(*session, {0, 0, 0, 0, 0, 0});
  user->setHeartRateZones({110, 130, 145, 160, 175, 195});
  ASSERT_TRUE(user->save());
  auto page = showHeartRate(session);
  ASSERT_NE(page, nullptr);
  auto stored = reload(session->objectId());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->heartRateInfo()->heartRateZoneBegin(), 110);
  EXPECT_EQ(stored->heartRateInfo()->heartRateZoneEnd(), 195);
  // A zone ends one below the next one's begin: 130 - 1 = 129.
  EXPECT_EQ(page->zoneTabsViewController()->zoneRangeLabels[1]->text(), "110-129");
}

TEST_F(HeartRatePageTest, WithoutAUserNoZerosAreWritten) {
  auto session = recordedRun(zonedRun());
  setZones(*session, {0, 0, 0, 0, 0, 0});
  // The user has to be gone before the page opens, as that is when missing zones would be filled
  // in from it.
  users->changeCurrentUserTo(nullptr);
  auto page = showHeartRate(session);
  ASSERT_NE(page, nullptr);
  auto strip = page->zoneTabsViewController();
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(strip->zoneRangeLabels[i]->text(), "-");
}

// Four shares of 12.5 % round up to 13 each, which with 49 and 1 makes 102. The two points too
// many come off the last two zones, one each, giving 48 and 0, so the smallest zone stops at zero.
TEST_F(HeartRatePageTest, StripCorrectionNeverShowsANegativePercent) {
  auto session = recordedRun(zonedRun());
  setZones(*session);
  auto strip = std::make_shared<VXHeartRateZoneTabsViewController>(
      VXZoneShares{0.125f, 0.125f, 0.125f, 0.125f, 0.49f, 0.01f}, session);
  strip->view()->setFrame(Rect(0, 0, 375, 64));
  strip->view()->layoutIfNeeded();
  const char* expected[] = {"13%", "13%", "13%", "13%", "48%", "0%"};
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(strip->zonePercentageLabels[i]->text(), expected[i]);
  // 1 % of the time is still tappable.
  EXPECT_FALSE(strip->zoneTabViews[5]->gestureRecognizers().empty());
  // Nothing has selected a tab yet, which reads as -1; selecting -1 is accepted and leaves it so.
  EXPECT_EQ(strip->activeZoneTabIndex(), -1);
  strip->selectHRZoneAtIndex(-1);
  EXPECT_EQ(strip->activeZoneTabIndex(), -1);
}

}  // namespace
}  // namespace kv::test
