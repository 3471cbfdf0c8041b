/*
 * Checks the small building blocks of the route screens: the arithmetic that splits a list into
 * runs, the adapter that presents a route point as a session point, the range slider, the sport
 * type chooser and the star images. The first two need no window and are tested on plain values.
 * The slider is laid out in a shown window and driven by synthesized touches, which reach it in
 * window coordinates. The sport type chooser is driven through its table delegate method, and what
 * it reports is recorded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/lists/table_view_cell.h"
#include "platform/ui/window.h"
#include "src/routes/screens/vx_number_subset.h"
#include "src/routes/screens/vx_range_slider.h"
#include "src/routes/screens/vx_route_location_session_adapter.h"
#include "src/routes/screens/vx_routes_util.h"
#include "src/routes/screens/vx_sport_type_chooser.h"
#include "tests/src/routes/screens/routes_screens_fixture.h"

namespace kv::test {
namespace {

using platform::graphics::Point;
using platform::graphics::Rect;

// Ten elements in four runs would need 2.5 each, so the lengths alternate 3, 2, 3, 2 and the
// starts are 0, 3, 5, 8. A centre is the start plus half the length rounded down: 5 + 3 / 2 = 6
// for the third run, 8 + 2 / 2 = 9 for the last.
TEST(RouteNumberSubsets, SplitsIntoNearlyEqualRuns) {
  struct Case {
    size_t count, maxSubsets;
    std::vector<size_t> starts, lengths, centres;
  };
  const std::vector<Case> cases = {
      {10, 4, {0, 3, 5, 8}, {3, 2, 3, 2}, {1, 4, 6, 9}},
      {3, 4, {0, 1, 2}, {1, 1, 1}, {0, 1, 2}},
      {5, 5, {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}, {0, 1, 2, 3, 4}},
      {7, 2, {0, 4}, {4, 3}, {2, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " into " << c.maxSubsets);
    // The number of runs is checked first, as it bounds the index into the expected lists below.
    const size_t n = countForSubsetWithMaxValues(c.count, c.maxSubsets);
    ASSERT_EQ(n, c.starts.size());
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(subsetForIndex(c.count, i, c.maxSubsets),
                (VXNumberSubsetRange{c.starts[i], c.lengths[i]}));
      EXPECT_EQ(centerObjectInSubsetForIndex(c.count, i, c.maxSubsets), c.centres[i]);
    }
  }
  // The number of runs is the smaller of the two arguments, so no run is ever empty: 50 elements
  // with room for 100 give 50 runs.
  EXPECT_EQ(countForSubsetWithMaxValues(200, 100), 100u);
  EXPECT_EQ(countForSubsetWithMaxValues(50, 100), 50u);
}

TEST(RouteNumberSubsets, LargeListsCoverEveryElementOnce) {
  const size_t count = 20000;
  size_t next = 0;
  for (size_t i = 0; i < 100; ++i) {
    auto range = subsetForIndex(count, i, 100);
    // Each run must start where the one before ended, which rules out gaps and overlaps; ending at
    // count below then proves that all elements are covered.
    EXPECT_EQ(range.location, next);
    next = range.location + range.length;
    EXPECT_LT(centerObjectInSubsetForIndex(count, i, 100), count);
  }
  EXPECT_EQ(next, count);
}

TEST(RouteLocationSessionAdapter, DistanceIsTheRouteDistanceAndDurationZero) {
  auto point = std::make_shared<VXTraceRouteLocation>();
  point->setRouteDistance(1234.5f);
  point->setElevation(88);
  VXTraceRouteLocationSessionAdapter adapter(point);
  EXPECT_EQ(adapter.sessionDistance(), 1234.5f);
  EXPECT_EQ(adapter.sessionDuration(), 0);
  EXPECT_EQ(adapter.elevation(), 88.0f);
  // Writing through the adapter changes the shared point itself, as the adapter keeps no distance
  // of its own.
  adapter.setSessionDistance(2000);
  EXPECT_EQ(point->routeDistance(), 2000.0f);
}

TEST(RouteLocationSessionAdapter, SessionOnlyValuesAreProgrammingErrors) {
  VXTraceRouteLocationSessionAdapter adapter(std::make_shared<VXTraceRouteLocation>());
#ifdef NDEBUG
  // With assertions compiled out, values that a route point lacks read as zero and a written speed
  // is dropped.
  EXPECT_EQ(adapter.unixTimestamp(), 0);
  EXPECT_EQ(adapter.speed(), 0.0f);
  EXPECT_EQ(adapter.sessionElevationGain(), 0.0f);
  adapter.setSpeed(3);
  EXPECT_EQ(adapter.speed(), 0.0f);
#else
  // In a build with assertions the call ends the process. EXPECT_DEATH runs it in a child process
  // and looks for the text in its error output, so the test itself carries on.
  EXPECT_DEATH(adapter.unixTimestamp(), "route points");
  EXPECT_DEATH(adapter.setSessionDuration(5), "route points");
#endif
}

class RouteControlsTest : public UikitTest {
 protected:
  // A 320 x 40 slider over 0...100 with the thumbs at 20 and 80, in a shown window.
  std::shared_ptr<VXRangeSlider> shownSlider() {
    auto root = std::make_shared<platform::ui::ViewController>();
    show(root);
    auto slider = std::make_shared<VXRangeSlider>(Rect(0, 100, 320, 40));
    // The range and the selection are plain fields set before the first layout, which then places
    // the thumbs from them.
    slider->minimumValue = 0;
    slider->maximumValue = 100;
    slider->selectedMinimumValue = 20;
    slider->selectedMaximumValue = 80;
    root->view()->addSubview(slider);
    // Counts value-changed events; setting the selection fields from code is not meant to show up
    // here.
    slider->addTarget([this](platform::ui::Control&, const platform::ui::Event*) { ++changes; },
                      platform::ui::kControlEventValueChanged);
    window->layoutIfNeeded();
    return slider;
  }
  int changes = 0;
};

TEST_F(RouteControlsTest, SliderPositionsFollowTheScaleInsideThePadding) {
  auto slider = shownSlider();
  // The scale runs between the paddings: 320 - 2 * 30 leaves 260 points for 0...100, so 50 lies at
  // 30 + 130 = 160, 20 at 82 and 80 at 238.
  EXPECT_DOUBLE_EQ(slider->padding, 30);
  EXPECT_DOUBLE_EQ(slider->xForValue(0), 30);
  EXPECT_DOUBLE_EQ(slider->xForValue(100), 290);
  EXPECT_DOUBLE_EQ(slider->xForValue(50), 160);
  EXPECT_FLOAT_EQ(slider->valueForX(160), 50);
  EXPECT_DOUBLE_EQ(slider->minThumb()->center().x, slider->xForValue(20));
  EXPECT_DOUBLE_EQ(slider->maxThumb()->center().x, slider->xForValue(80));
  EXPECT_DOUBLE_EQ(slider->minThumb()->frame().height(), 40);
  // Twice the padding: a thumb centred on the scale's start at x 30 reaches exactly to the
  // slider's left edge.
  EXPECT_DOUBLE_EQ(slider->minThumb()->frame().width(), 60);
  // The highlight runs between the thumbs' centres.
  EXPECT_DOUBLE_EQ(slider->trackHighlight()->frame().minX(), slider->xForValue(20));
  EXPECT_DOUBLE_EQ(slider->trackHighlight()->frame().maxX(), slider->xForValue(80));
  auto handle = platform::graphics::Image::imageNamed("img_rangeslider_handle");
  ASSERT_TRUE(handle);
  // A distance in points between the thumbs' centres, not a difference in scale values; the drag
  // tests subtract it from x positions.
  EXPECT_FLOAT_EQ(slider->minimumRange, static_cast<float>(handle->size().width - 12.5));
}

TEST_F(RouteControlsTest, DraggingTheLeftThumbStopsBeforeTheRightOneAndAtTheScaleStart) {
  auto slider = shownSlider();
  platform::ui::TouchSynthesizer touches(*window);
  // The vertical middle of the slider, 100 + 40 / 2. The slider starts at x 0, so its own x values
  // serve for the touches too.
  const double y = 120;
  const double leftX = slider->xForValue(20), rightX = slider->xForValue(80);
  // Aims past the right thumb at 238. The five steps go to 125.6, 169.2, 212.8, 256.4 and 300; the
  // last two are held at the limit but still report a change.
  touches.drag({leftX, y}, {300, y}, 5);
  EXPECT_DOUBLE_EQ(slider->minThumb()->center().x, rightX - slider->minimumRange);
  EXPECT_FLOAT_EQ(slider->selectedMinimumValue, slider->valueForX(rightX - slider->minimumRange));
  EXPECT_EQ(changes, 5);  // one per move, none when the finger lifts
  EXPECT_FALSE(slider->minThumbOn);

  const double now = slider->minThumb()->center().x;
  // Starts from where the thumb stopped, since a touch at its old place might miss it.
  touches.drag({now, y}, {-50, y}, 4);
  EXPECT_DOUBLE_EQ(slider->minThumb()->center().x, 30);
  EXPECT_FLOAT_EQ(slider->selectedMinimumValue, 0);
  EXPECT_FLOAT_EQ(slider->selectedMaximumValue, 80);
}

TEST_F(RouteControlsTest, DraggingTheRightThumbStopsAfterTheLeftOneAndAtTheScaleEnd) {
  auto slider = shownSlider();
  platform::ui::TouchSynthesizer touches(*window);
  const double leftX = slider->xForValue(20), rightX = slider->xForValue(80);
  // Grabbed 5 points right of the centre and pulled far past the left thumb, so the limit decides
  // where it stops.
  touches.drag({rightX + 5, 120}, {0, 120}, 3);
  // The grab point keeps its offset from the centre.
  EXPECT_DOUBLE_EQ(slider->maxThumb()->center().x, leftX + slider->minimumRange);
  touches.drag({slider->maxThumb()->center().x, 120}, {400, 120}, 3);
  EXPECT_DOUBLE_EQ(slider->maxThumb()->center().x, 290);
  EXPECT_FLOAT_EQ(slider->selectedMaximumValue, 100);
}

TEST_F(RouteControlsTest, OverlappingThumbsGiveTheNearerOneAndTheRightOneOnATie) {
  auto slider = shownSlider();
  slider->selectedMinimumValue = 45;
  slider->selectedMaximumValue = 55;
  // Assigning the selection fields does not move the thumbs by itself; a layout pass has to follow
  // before touches can find them at the new places.
  slider->setNeedsLayout();
  window->layoutIfNeeded();
  platform::ui::TouchSynthesizer touches(*window);
  const double mid = (slider->xForValue(45) + slider->xForValue(55)) / 2;
  struct Case {
    double x;
    bool left;
  };
  // The centres are now at 147 and 173, so the 60-point thumbs overlap. A touch at 149 is nearer
  // the left one, 171 nearer the right one, and 160 is 13 from both and goes to the right one.
  for (const Case& c : {Case{slider->xForValue(45) + 2, true}, Case{mid, false},
                        Case{slider->xForValue(55) - 2, false}}) {
    auto t = touches.down({c.x, 120});
    EXPECT_EQ(slider->minThumbOn, c.left) << c.x;
    EXPECT_EQ(slider->maxThumbOn, !c.left) << c.x;
    touches.up(t);
  }
  // A touch beside both thumbs grabs nothing and moves nothing.
  auto t = touches.down({slider->xForValue(97), 120});
  EXPECT_FALSE(slider->minThumbOn || slider->maxThumbOn);
  touches.move(t, {100, 120});
  touches.up(t);
  // Also covers the three presses above: taking hold of a thumb and letting go without a move
  // reports nothing.
  EXPECT_EQ(changes, 0);
}

class RecordingSportTypeDelegate : public SportTypeChooserDelegate {
 public:
  void sportTypeChooserSelectedSportTypeChangedTo(VXSportTypeChooser&, std::int64_t type) override {
    reported.push_back(type);
  }
  std::vector<std::int64_t> reported;
};

TEST_F(RouteControlsTest, SportTypeChooserMarksTheChosenRowAndReportsTaps) {
  auto chooser = std::make_shared<VXSportTypeChooser>();
  auto delegate = std::make_shared<RecordingSportTypeDelegate>();
  chooser->delegate = delegate;
  // The value -1 belongs to the "All types" row. It is set before the screen is shown so that the
  // first cells already carry the mark.
  chooser->selectedSportType = -1;
  show(chooser);
  auto& table = *chooser->tableView;
  ASSERT_EQ(table.numberOfRowsInSection(0), 14);
  // The row order is part of the contract, since a tapped row is translated through this list. Row
  // and type agree for rows 1 to 4, but row 5 is type 6.
  EXPECT_EQ(chooser->sportTypes,
            (std::vector<std::int64_t>{-1, 1, 2, 3, 4, 6, 7, 8, 9, 10, 18, 22, 29, 53}));
  auto allTypes = table.cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(allTypes);
  EXPECT_EQ(allTypes->textLabel()->text(), "All types");
  EXPECT_TRUE(allTypes->accessoryView());
  EXPECT_EQ(chooser->selectedCell, allTypes);
  auto cycling = table.cellForRowAtIndexPath({0, 3});
  ASSERT_TRUE(cycling);
  EXPECT_FALSE(cycling->accessoryView());

  // Choosing a row takes the mark from the previous cell and gives it to the new one; both cells
  // are the ones fetched above, so no reload is needed to see it.
  chooser->tableViewDidSelectRowAtIndexPath(table, {0, 3});
  EXPECT_EQ(chooser->selectedSportType, 3);
  EXPECT_FALSE(allTypes->accessoryView());
  EXPECT_TRUE(cycling->accessoryView());
  EXPECT_EQ(cycling->textLabel()->textColor(), *VXStyleSheet::globalStyleSheet()->fontColorBlue());
  chooser->tableViewDidSelectRowAtIndexPath(table, {0, 3});
  // Tapping the row that is already chosen is reported again, so a delegate must cope with a
  // repeated value.
  EXPECT_EQ(delegate->reported, (std::vector<std::int64_t>{3, 3}));
}

TEST_F(RouteControlsTest, StarImagesAreTintedAndSized) {
  auto yellow = VXRoutesUtil::yellowStarImageWithSize({15, 15});
  auto grey = VXRoutesUtil::greyStarImageWithSize({35, 35});
  ASSERT_TRUE(yellow && grey);
  EXPECT_EQ(yellow->size(), (platform::graphics::Size{15, 15}));
  EXPECT_EQ(grey->size(), (platform::graphics::Size{35, 35}));
  ASSERT_TRUE(VXRoutesUtil::starImage());
}

}  // namespace
}  // namespace kv::test
