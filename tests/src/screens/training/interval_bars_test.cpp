/*
 * Checks how the interval bars turn workout items into a row of coloured views, where times give
 * the widths and intensities give the colours and decide which bars can be selected. All tests but
 * the first put a view 300 wide and 40 high on screen through barsIn(), then compare bar frames,
 * the selection and what the recorder heard. Adding and removing items is animated, so final
 * frames are read after settle(), and reads before it look at the running change. The looped add
 * and remove tests build a new view per case but share one recorder, whose lists carry over unless
 * cleared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/screens/training/vx_interval_workout_visualization_view_controller.h"
#include "tests/src/screens/training/training_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using Bars = VXIntervalWorkoutVisualizationViewController;

// What the delegate was told, as (index) in order.
class SelectionRecorder : public VXIntervalWorkoutVisualizationDelegate {
 public:
  // Both lists grow by one entry per call, so entry n of each belongs to the same call and empty
  // indices mean that the delegate heard nothing.
  void intervalVisualizationDidSelectWorkout(const std::shared_ptr<VXDatabaseWorkoutItem>& item,
                                             size_t index) override {
    items.push_back(item);
    indices.push_back(index);
  }
  std::vector<std::shared_ptr<VXDatabaseWorkoutItem>> items;
  std::vector<size_t> indices;
};

// Items are written as {type, value, intensity}. The value counts metres for a distance and
// milliseconds for a duration, so 60000 is a bar of one minute.
constexpr std::int64_t kDistance = 0, kDuration = 1;
// The intensity picks the speed zone and the colour. Warm-up and cool-down differ from the others
// in that they have no zone and are passed over by the selection.
constexpr std::int64_t kSlow = 0, kMedium = 1, kFast = 2, kWarmUp = 3, kCoolDown = 4,
                       kComfortable = 9;

class IntervalBarsTest : public TrainingScreenTest {
 protected:
  // The bar view in a 300 × 40 container of a shown host.
  std::shared_ptr<Bars> barsIn(const std::shared_ptr<VXDatabaseWorkout>& workout,
                               bool selectable = false) {
    // Each call replaces the host, so a looped test starts every case on a fresh view.
    host = std::make_shared<platform::ui::ViewController>();
    host->view()->setBackgroundColor(platform::graphics::Color::whiteColor());
    show(host);
    auto bars = std::make_shared<Bars>();
    bars->view()->setFrame(Rect(20, 100, 300, 40));
    host->view()->addSubview(bars->view());
    // Set before the items, so a call made while the first selection is chosen would be recorded
    // as well. The add test relies on hearing none.
    bars->setDelegate(recorder);
    bars->setSelectable(selectable);
    if (workout)
      bars->setWorkoutItems(workout->workoutItems());
    settle();
    return bars;
  }
  // Needs items to be set and i to be in range. An entry without a view gives an empty Rect, which
  // matches none of the expected bar frames.
  static Rect barFrame(const Bars& bars, size_t i) {
    const auto& e = (*bars.internalItemsArray())[i];
    return e.view ? e.view->frame() : Rect();
  }
  // A bar's separator is its only expected child, so any subview counts as the line, and an entry
  // without a view has none.
  static bool hasSeparator(const Bars& bars, size_t i) {
    const auto& e = (*bars.internalItemsArray())[i];
    return e.view && !e.view->subviews().empty();
  }

  std::shared_ptr<platform::ui::ViewController> host;
  std::shared_ptr<SelectionRecorder> recorder = std::make_shared<SelectionRecorder>();
};

TEST_F(IntervalBarsTest, DistanceItemsAreTimedAtTheirZoneOrTheirConstraint) {
  auto bars = std::make_shared<Bars>();
  auto item = [](double metres, std::int64_t intensity, std::optional<double> min = {},
                 std::optional<double> max = {}) {
    auto i = VXDatabaseWorkoutItem::createDistanceWorkoutItem(metres, intensity);
    if (min || max)
      i->addWorkoutItemConstraint(
          VXDatabaseWorkoutItemConstraint::createConstraintWithType(3, min, max));
    return i;
  };
  struct Case {
    const char* what;
    std::shared_ptr<VXDatabaseWorkoutItem> item;
    bool zonesOnly;
    double ms;
  } cases[] = {
      {"slow zone", item(1000, kSlow), false, 413793},
      {"medium zone", item(1000, kMedium), false, 311688},
      {"fast zone", item(1000, kFast), false, 241611},
      {"own constraint", item(1000, kSlow, 2.5, 3.5), false, 333333},
      {"zones over the constraint", item(1000, kSlow, 2.5, 3.5), true, 413793},
      {"a constraint with one bound", item(1000, kFast, 2.5, std::nullopt), false, 241611},
      {"no zone for a warm-up", item(1000, kWarmUp), false, 0},
      {"constraint speeds of 0", item(1000, kSlow, 0.0, 0.0), false, 0},
      {"negative speeds", item(1000, kSlow, -3.0, 1.0), false, 0},
  };
  for (const auto& c : cases) {
    // One view serves all cases, so the flag is set again for each of them.
    bars->setUsePaceBoundsFromSettings(c.zonesOnly);
    EXPECT_NEAR(bars->timeForDistanceWorkoutItem(*c.item), c.ms, 1) << c.what;
  }
  // Zone settings of 0 give no speed either.
  VXSettings::settings()->set(settings::slowLowBoundSpeed, 0.0f);
  VXSettings::settings()->set(settings::slowHighBoundSpeed, 0.0f);
  // The last case left the flag at false and this item has no constraint, so the zeroed slow zone
  // decides and the result is 0 instead of a division by zero.
  EXPECT_EQ(bars->timeForDistanceWorkoutItem(*item(1000, kSlow)), 0);
}

// Five of the six items last 60000 ms, so each takes a fifth of the 300 points, which is 60. A bar
// gets a line when the bar drawn before it has the same colour: item 2 is compared with item 0,
// because item 1 has no bar, and item 4 matches item 3 by colour although their intensities
// differ.
TEST_F(IntervalBarsTest, BarsShareTheWidthByTimeWithALineBetweenEqualColours) {
  auto workout = intervalOf({{kDuration, 60000, kSlow},
                             {kDuration, 0, kFast},  // no time: no bar, no stop for the line
                             {kDuration, 60000, kSlow},
                             {kDuration, 60000, kMedium},
                             {kDuration, 60000, kComfortable},  // orange as the medium one
                             {kDuration, 60000, kFast}});
  auto bars = barsIn(workout);
  ASSERT_TRUE(bars->internalItemsArray());
  ASSERT_EQ(bars->internalItemsArray()->size(), 6u);
  EXPECT_FLOAT_EQ(bars->totalTime(), 300000);
  // The item without time keeps its entry, so indices into the internal array still match those of
  // the workout items.
  EXPECT_FALSE((*bars->internalItemsArray())[1].view);
  struct Expected {
    size_t index;
    Rect frame;
    bool line;
  } expected[] = {{0, {0, 0, 60, 40}, false},
                  {2, {60, 0, 60, 40}, true},
                  {3, {120, 0, 60, 40}, false},
                  {4, {180, 0, 60, 40}, true},
                  {5, {240, 0, 60, 40}, false}};
  for (const auto& e : expected) {
    EXPECT_EQ(barFrame(*bars, e.index), e.frame) << e.index;
    EXPECT_EQ(hasSeparator(*bars, e.index), e.line) << e.index;
    const auto& entry = (*bars->internalItemsArray())[e.index];
    EXPECT_NEAR(entry.percent, 0.2, 1e-6);
    EXPECT_FLOAT_EQ(entry.origin, static_cast<float>(e.frame.origin.x));
  }
  // The line belongs to the later bar of the pair and lies at its left edge, half a point wide
  // over the full height.
  auto line = (*bars->internalItemsArray())[2].view->subviews().front();
  EXPECT_EQ(line->frame(), Rect(0, 0, 0.5, 40));
  EXPECT_EQ(line->backgroundColor(), VXStyleSheet::globalStyleSheet()->colorWhite());
}

// Building the row stops at the first item of unknown type, so the valid third item gets no entry
// either and the first bar fills all 300 points. The workout items themselves stay complete, which
// is why their count is 3 while the internal array holds 1.
TEST_F(IntervalBarsTest, AnUnknownItemTypeEndsTheRow) {
  auto workout =
      intervalOf({{kDuration, 60000, kSlow}, {7, 100, kSlow}, {kDuration, 60000, kFast}});
  auto bars = barsIn(workout);
  EXPECT_EQ(bars->internalItemsArray()->size(), 1u);
  EXPECT_EQ(barFrame(*bars, 0), Rect(0, 0, 300, 40));
  // Added, it changes nothing and leaves the view free for the next change.
  bars->addWorkoutItemAtIndex(VXDatabaseWorkoutItem::createWorkoutItemForType(7, 5.0, kSlow), 0);
  EXPECT_FALSE(bars->isAddingOrRemovingItem());
  EXPECT_EQ(bars->workoutItems()->size(), 3u);
  // No items at all: an empty row.
  bars->setWorkoutItems(std::nullopt);
  EXPECT_TRUE(bars->internalItemsArray()->empty());
  EXPECT_FLOAT_EQ(bars->totalTime(), 0);
}

// Without a choice by the user the first regular item is selected, here index 2 after the warm-up
// and the cool-down. The selected bar keeps its x and width but reaches 5 above and 10 below the
// row, so y is -5 and the height 40 + 5 + 10 = 55. Switching selection off brings it back to the
// plain frame.
TEST_F(IntervalBarsTest, TheSelectedBarStandsOutAndSkipsWarmUpAndCoolDown) {
  auto workout = intervalOf({{kDuration, 60000, kWarmUp},
                             {kDuration, 60000, kCoolDown},
                             {kDuration, 60000, kFast},
                             {kDuration, 60000, kSlow}});
  auto bars = barsIn(workout, true);
  EXPECT_EQ(bars->currentlySelectedIndex(), 2u);
  EXPECT_EQ(barFrame(*bars, 2), Rect(150, -5, 75, 55));
  EXPECT_EQ(barFrame(*bars, 3), Rect(225, 0, 75, 40));
  bars->setSelectable(false);
  settle();
  EXPECT_EQ(barFrame(*bars, 2), Rect(150, 0, 75, 40));
}

TEST_F(IntervalBarsTest, AddingAnItemMovesTheSelectionByTheRule) {
  // A regular item put directly beside the selected one becomes the selection: at 1 before a
  // selected 1 it takes index 1, at 2 after it index 2. A warm-up inserted at 0 moves the index
  // from 1 to 2, so the same item stays selected. In the other two cases the index does not
  // change.
  struct Case {
    const char* what;
    size_t at;
    std::int64_t intensity;
    size_t selectedBefore;
    size_t selectedAfter;
  } cases[] = {
      {"regular directly before the selected", 1, kSlow, 1, 1},
      {"regular directly after the selected", 2, kSlow, 1, 2},
      {"regular further left", 0, kSlow, 2, 2},
      {"warm-up at the start", 0, kWarmUp, 1, 2},
      {"cool-down at the end", 3, kCoolDown, 1, 1},
  };
  for (const auto& c : cases) {
    auto workout = intervalOf(
        {{kDuration, 60000, kSlow}, {kDuration, 60000, kMedium}, {kDuration, 60000, kFast}});
    auto bars = barsIn(workout, true);
    bars->setCurrentlySelectedIndex(c.selectedBefore);
    settle();
    auto added = VXDatabaseWorkoutItem::createDurationWorkoutItem(60000, c.intensity);
    bars->addWorkoutItemAtIndex(added, c.at);
    EXPECT_TRUE(bars->isAddingOrRemovingItem()) << c.what;
    // Another change while the animation runs is dropped.
    bars->addWorkoutItemAtIndex(VXDatabaseWorkoutItem::createDurationWorkoutItem(1, kSlow), 0);
    settle();
    EXPECT_FALSE(bars->isAddingOrRemovingItem()) << c.what;
    EXPECT_EQ(bars->workoutItems()->size(), 4u) << c.what;
    EXPECT_EQ((*bars->workoutItems())[c.at], added) << c.what;
    EXPECT_EQ(bars->currentlySelectedIndex(), c.selectedAfter) << c.what;
    // Four items of equal time share 300 points, 75 each.
    EXPECT_EQ(barFrame(*bars, c.at).size.width, 75) << c.what;
    // The recorder is not cleared between cases, so this also shows that setting the index from
    // code, as done above, does not call the delegate.
    EXPECT_TRUE(recorder->indices.empty()) << c.what;
  }
}

TEST_F(IntervalBarsTest, RemovingAnItemKeepsOrMovesTheSelectionAndTellsTheDelegateOnce) {
  // Removing left of the selection lowers the index by one, so the same item stays selected.
  // Removing the selected item moves to its left neighbour, or at 0 to the item that takes its
  // place. Removing to the right changes nothing.
  struct Case {
    const char* what;
    size_t removed;
    size_t selectedBefore;
    size_t selectedAfter;
  } cases[] = {
      {"left of the selected", 0, 2, 1},       {"the selected at 0", 0, 0, 0},
      {"the selected further right", 2, 2, 1}, {"the selected last", 3, 3, 2},
      {"right of the selected", 3, 1, 1},
  };
  for (const auto& c : cases) {
    auto workout = intervalOf({{kDuration, 60000, kSlow},
                               {kDuration, 60000, kMedium},
                               {kDuration, 60000, kFast},
                               {kDuration, 60000, kSlow}});
    // Kept from before the change, so that the case's index still names the same item when it is
    // removed.
    auto items = workout->workoutItems();
    auto bars = barsIn(workout, true);
    bars->setCurrentlySelectedIndex(c.selectedBefore);
    settle();
    recorder->indices.clear();
    recorder->items.clear();
    bars->removeWorkoutItem(items[c.removed]);
    // Mid-animation the removed bar is shrinking and nothing is selectable.
    EXPECT_FALSE(bars->isSelectable()) << c.what;
    settle();
    EXPECT_TRUE(bars->isSelectable()) << c.what;
    ASSERT_EQ(bars->workoutItems()->size(), 3u) << c.what;
    EXPECT_EQ(bars->internalItemsArray()->size(), 3u) << c.what;
    EXPECT_EQ(bars->currentlySelectedIndex(), c.selectedAfter) << c.what;
    // The delegate hears exactly one call, even where the index is the same as before, because the
    // item behind it may be another one.
    ASSERT_EQ(recorder->indices, std::vector<size_t>{c.selectedAfter}) << c.what;
    EXPECT_EQ(recorder->items.front(), (*bars->workoutItems())[c.selectedAfter]) << c.what;
    EXPECT_EQ(barFrame(*bars, c.selectedAfter).origin.y, -5) << c.what;
    EXPECT_FLOAT_EQ(bars->totalTime(), 180000) << c.what;
  }
}

// With no item left there is nothing to report, so the delegate stays silent and the index rests
// at 0. The item added later becomes the selection, which its raised frame of 55 over the full
// width shows.
TEST_F(IntervalBarsTest, RemovingTheOnlyItemLeavesAnEmptyRowWithoutSelection) {
  auto workout = intervalOf({{kDuration, 60000, kSlow}});
  auto bars = barsIn(workout, true);
  bars->removeWorkoutItem(workout->workoutItems().front());
  settle();
  EXPECT_TRUE(bars->workoutItems()->empty());
  EXPECT_TRUE(bars->internalItemsArray()->empty());
  EXPECT_EQ(bars->currentlySelectedIndex(), 0u);
  EXPECT_TRUE(recorder->indices.empty());
  EXPECT_FALSE(bars->isAddingOrRemovingItem());
  // The row takes a new item afterwards.
  bars->addWorkoutItemAtIndex(VXDatabaseWorkoutItem::createDurationWorkoutItem(60000, kFast), 0);
  settle();
  EXPECT_EQ(barFrame(*bars, 0), Rect(0, -5, 300, 55));
}

// Adding beside, removing or updating an item that is not in the row must leave the items alone
// and must not leave the view marked as busy, since that would block later changes.
TEST_F(IntervalBarsTest, ChangesToItemsNotShownDoNothing) {
  auto workout = intervalOf({{kDuration, 60000, kSlow}, {kDuration, 60000, kFast}});
  auto bars = barsIn(workout, true);
  auto stranger = VXDatabaseWorkoutItem::createDurationWorkoutItem(60000, kMedium);
  bars->addWorkoutItemBeforeItem(VXDatabaseWorkoutItem::createDurationWorkoutItem(1, kSlow),
                                 stranger);
  bars->addWorkoutItemAfterItem(VXDatabaseWorkoutItem::createDurationWorkoutItem(1, kSlow),
                                stranger);
  bars->removeWorkoutItem(stranger);
  bars->updateWorkoutItem(stranger);
  settle();
  EXPECT_EQ(bars->workoutItems()->size(), 2u);
  EXPECT_FALSE(bars->isAddingOrRemovingItem());
  EXPECT_EQ(bars->indexOfWorkoutItem(stranger), Bars::kNotFound);
  // An update of a shown item retimes it.
  auto first = workout->workoutItems().front();
  // The item now lasts 180000 ms of 240000, so the second bar keeps a quarter of the width, 75,
  // and starts at 225. It stays 40 high because index 0 is the selected one.
  first->setValue(180000.0);
  bars->updateWorkoutItem(first);
  settle();
  EXPECT_FLOAT_EQ(bars->totalTime(), 240000);
  EXPECT_EQ(barFrame(*bars, 1), Rect(225, 0, 75, 40));
}

// The overlay covers the row from the reached place to its right end. The bars are 75, 75 and 150
// wide, so half of bar 2 is 150 + 0.5 * 150 = 225, which leaves 75 to darken.
TEST_F(IntervalBarsTest, ProgressDarkensTheRestOfTheRow) {
  auto workout = intervalOf(
      {{kDuration, 60000, kSlow}, {kDuration, 60000, kMedium}, {kDuration, 120000, kFast}});
  auto bars = barsIn(workout);
  // The first placement does not animate.
  bars->updateProgress(0.5f, 2, 1.0);
  EXPECT_EQ(bars->progressView()->frame(), Rect(225, 0, 75, 40));
  // Later moves run linearly over the given time.
  bars->updateProgress(0.0f, 1, 1.0);
  // The frame gives the target at once while the animation still runs; the place on screen has to
  // be read from the presentation value.
  EXPECT_EQ(bars->progressView()->frame(), Rect(75, 0, 225, 40));
  clock.advance(0.5);
  platform::RunLoop::main().runUntilIdle();
  // Half-way the overlay's centre is half-way between its two places.
  EXPECT_NEAR(platform::ui::valueOr<Point>(
                  bars->progressView()->layer()->presentationValueForKey("position"), {})
                  .x,
              225, 1);
  settle();
  // Beyond the end of the last bar nothing is left to darken.
  bars->updateProgress(1.5f, 2, 1.0);
  // The start is not held inside the row, as 150 + 1.5 * 150 = 375 shows, but the width stops at 0
  // and does not turn negative.
  EXPECT_EQ(bars->progressView()->frame(), Rect(375, 0, 0, 40));
  settle();
  bars->updateProgress(0, 0, 1.0);
  EXPECT_EQ(bars->progressView()->frame(), Rect(0, 0, 300, 40));
}

// A drag selects each regular bar it enters and reports it once. It starts on the warm-up, crosses
// bar 1, which is already selected, then bars 2 and 3, and ends on the cool-down, so only 2 and 3
// are reported and 3 stays selected.
TEST_F(IntervalBarsTest, TouchesAndDragsSelectRegularBars) {
  auto workout = intervalOf({{kDuration, 60000, kWarmUp},
                             {kDuration, 60000, kSlow},
                             {kDuration, 60000, kMedium},
                             {kDuration, 60000, kFast},
                             {kDuration, 60000, kCoolDown}});
  auto bars = barsIn(workout, true);
  ASSERT_EQ(bars->currentlySelectedIndex(), 1u);
  platform::ui::TouchSynthesizer touches(*window);
  // Bars are 60 wide from x = 20 in the window, the row from y = 100.
  touches.drag(Point(30, 120), Point(310, 120), 14, 0.7);
  settle();
  EXPECT_EQ(recorder->indices, (std::vector<size_t>{2, 3}));
  EXPECT_EQ(bars->currentlySelectedIndex(), 3u);
  // Warm-up, the selected bar and places outside every bar select nothing.
  recorder->indices.clear();
  for (Point p : {Point(40, 120), Point(230, 120), Point(10, 120), Point(200, 300)})
    touches.tap(p);
  settle();
  EXPECT_TRUE(recorder->indices.empty());
  // Not selectable: touches do nothing.
  bars->setSelectable(false);
  // x = 110 lies in bar 1, a regular bar that is not selected, so only the switched-off selection
  // can keep the delegate silent.
  touches.tap(Point(110, 120));
  settle();
  EXPECT_TRUE(recorder->indices.empty());
}

// The row brings the drawn cases together: distance and duration items, two neighbours of one
// colour, both ends, a raised selection and the progress overlay. A change to the layout or
// colours of any of them shows up against the reference picture.
TEST_F(IntervalBarsTest, LooksAsDrawnAndSettles) {
  auto workout = intervalOf({{kDuration, 300000, kWarmUp},
                             {kDistance, 1000, kSlow},
                             {kDistance, 1000, kSlow},
                             {kDuration, 120000, kFast},
                             {kDuration, 90000, kMedium},
                             {kDuration, 60000, 5},
                             {kDuration, 300000, kCoolDown}});
  auto bars = barsIn(workout, true);
  bars->updateProgress(0.5f, 3, 0);
  settle();
  expectSettles(clock, *window, 4);
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "interval_bars.png", 6));
}

}  // namespace
}  // namespace kv::test
