/*
 * Drives the interval training screens through GoogleTest: speed zone settings, the editor of one
 * interval, the editor of a whole workout and the workout list. A test usually stores a workout,
 * shows a screen in the fixture's window, sends taps or calls the delegate methods itself, lets
 * the screen settle, then checks controls, stored rows, recorded notifications and reference
 * pictures. Workouts are written as triples of type (0 distance, 1 time), value (metres or
 * milliseconds) and intensity (0 slow, 1 medium, 2 fast, 3 warm-up, 4 cool-down). Settings, the
 * store and the shared navigation link are state outside the screens, so a test that loops over
 * cases puts back what its next pass depends on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/alert_view.h"
#include "platform/ui/desktop_input.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/screens/training/vx_interval_detail_form.h"
#include "src/screens/training/vx_interval_detail_view_controller.h"
#include "src/screens/training/vx_interval_item_view_controller.h"
#include "src/screens/training/vx_interval_overview_cell.h"
#include "src/screens/training/vx_interval_overview_view_controller.h"
#include "src/screens/training/vx_interval_screens.h"
#include "src/screens/training/vx_interval_zone_bounds.h"
#include "src/screens/training/vx_interval_zones_setting_view_controller.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/screens/training/vx_training_notifications.h"
#include "src/screens/training/vx_workout_storyboards.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/pickers/vx_distance_pace_pickers.h"
#include "src/uikit/pickers/vx_duration_picker_view.h"
#include "src/uikit/pickers/vx_picker_cells.h"
#include "src/workouts/vx_workout_constants.h"
#include "tests/src/screens/training/training_fixture.h"
#include "tests/support/full_disk_vfs.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;
using Zones = VXIntervalZonesSettingViewController;

class IntervalScreensTest : public TrainingScreenTest {
 protected:
  // The base fixture is set up first; the screens are registered and the recording link is shared
  // before a test body can build a controller. A notification must be in this list for take() to
  // have anything to return for it.
  void SetUp() override {
    TrainingScreenTest::SetUp();
    VXRegisterWorkoutScreens();
    VXTrainingNavigation::setShared(navigationLink);
    recordNotifications({kNotifySessionStartParameterWorkoutSelected, kNotifyIntervalWorkoutEdited,
                         kNotifyIntervalWorkoutCreated, kNotifyIntervalWorkoutDeleted,
                         kNotifyIntervalDetailShownWithOptions, kNotifyIntervalWorkoutZonesReset});
  }
  // The shared navigation is static and would outlast this test, so it is replaced by an empty
  // one. The base fixture goes last, mirroring SetUp.
  void TearDown() override {
    tokens.clear();
    VXTrainingNavigation::setShared({});
    TrainingScreenTest::TearDown();
  }
  // Taps the middle of a view as a finger would, so hit testing takes part, unlike sendAction(). A
  // null view is a fatal failure, but the assertion returns from this helper and not from the
  // calling test.
  void tapView(const std::shared_ptr<platform::ui::View>& v) {
    ASSERT_TRUE(v);
    // Pending layout has to be done first: the tap point is computed from the view's bounds and
    // its place in the window, and stale frames would send the touch elsewhere.
    window->layoutIfNeeded();
    const auto b = v->bounds();
    platform::ui::TouchSynthesizer(*window).tap(
        v->convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr));
    settle();
  }
  // Builds the workout editor from its storyboard and hands it the workout and mode before the
  // caller shows it. Type 0 opens an existing workout; type 1 is the add mode, with its Save and
  // Cancel buttons.
  static std::shared_ptr<VXIntervalDetailViewController> editorFor(
      const std::shared_ptr<VXDatabaseWorkout>& workout,
      long type = 0) {
    auto editor = std::dynamic_pointer_cast<VXIntervalDetailViewController>(
        platform::ui::Storyboard::storyboardWithName(kVXIntervalStoryboardName)
            ->instantiateViewControllerWithIdentifier(VXIntervalDetailViewController::kSceneName));
    EXPECT_TRUE(editor);
    editor->intervalWorkout = workout;
    editor->type = type;
    return editor;
  }
  // The stored bounds are in metres per second. One m/s is 3.6 km/h, so the default slow-low of
  // 2.0555556 reads as 7.4.
  static float kmh(float mps) { return mps * 3.6f; }

  // Stands in for the app's navigation; tests read from it which sections were asked for and how
  // often the drawer was opened.
  std::shared_ptr<RecordingNavigation> navigationLink = std::make_shared<RecordingNavigation>();
};

// Speed zones.

struct PushCase {
  const char* name;
  // Picks the unit of the speeds in the row and also the size of the gap that pushing keeps: 1
  // km/h or 1 mph.
  bool metric;
  // The bound being moved, counted from the fast end: 1 fast-high, 2 fast-low, 3 slow-high, 4
  // slow-low. The two medium bounds have no number here because they equal fast-low and slow-high.
  int zone;
  float value;  // km/h or mph
  // fast-high, fast-low = medium-high, slow-high = medium-low, slow-low; in km/h or mph.
  float fastHigh, fastLow, slowHigh, slowLow;
};

// The bounds alone: a bound pushes its neighbours along the chain one unit away; slow-low stops
// at zero.
TEST(IntervalZoneBoundsTest, ABoundPushesItsNeighboursAlongTheChain) {
  struct Case {
    const char* name;
    // Same numbering as PushCase::zone, 1 at the fast end to 4 at the slow end.
    int bound;
    float speed;
    std::vector<float> after;  // fast-high … slow-low
  } cases[] = {
      {"slow-high above the fast ones", 3, 6, {8, 7, 7, 6, 6, 2}},
      {"slow-low above them", 4, 6.5f, {9.5f, 8.5f, 8.5f, 7.5f, 7.5f, 6.5f}},
      {"slow-high near zero", 3, 0.5f, {5, 4, 4, 0.5f, 0.5f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with the four distinct bounds exactly one unit apart: 5, 4, 3, 2. Raising slow-high
    // to 6 therefore needs fast-low at 7 and fast-high at 8, while slow-low at 2 is already far
    // enough away. Lowering slow-high to 0.5 would put slow-low at -0.5, so it stops at 0.
    VXIntervalZoneBounds b{5, 4, 4, 3, 3, 2};
    b.set(c.bound, c.speed, 1);
    // Exact comparison works because these speeds are whole or half numbers, which a float holds
    // without rounding.
    EXPECT_EQ((std::vector<float>{b.fastHigh, b.fastLow, b.mediumHigh, b.mediumLow, b.slowHigh,
                                  b.slowLow}),
              c.after);
  }
}

// Runs the same rule through the settings. A neighbour moves only when it is closer than one unit:
// slow-low at 12 forces slow-high from 10 to 13 and fast-low from 13.1 to 14, but fast-high at
// 16.7 is already beyond 15 and stays.
TEST_F(IntervalScreensTest, BoundsPushTheirNeighboursOneUnitAway) {
  const PushCase cases[] = {
      // The defaults: 16.7 / 13.1 / 10 / 7.4 km/h.
      {"slow-low up to 12 km/h", true, 4, 12, 16.7f, 14, 13, 12},
      {"fast-low down to 10.5 km/h", true, 2, 10.5f, 16.7f, 10.5f, 9.5f, 7.4f},
      {"fast-low down to 8 km/h", true, 2, 8, 16.7f, 8, 7, 6},
      {"fast-low up past fast-high", true, 2, 16.2f, 17.2f, 16.2f, 10, 7.4f},
      {"fast-high down to 12 km/h", true, 1, 12, 12, 11, 10, 7.4f},
      {"slow-high up to 13 km/h", true, 3, 13, 16.7f, 14, 13, 7.4f},
      {"slow-high down to 8 km/h", true, 3, 8, 16.7f, 13.1f, 8, 7},
      {"imperial: slow-low up to 7 mph", false, 4, 7, 10.38f, 9, 8, 7},
  };
  for (const auto& c : cases) {
    // With the stored values removed, reading a bound gives its default again, so each case starts
    // from 16.7 / 13.1 / 10 / 7.4 km/h and not from the result of the previous one.
    VXSettings::settings()->remove(settings::fastHighBoundSpeed);
    VXSettings::settings()->remove(settings::fastLowBoundSpeed);
    VXSettings::settings()->remove(settings::mediumHighBoundSpeed);
    VXSettings::settings()->remove(settings::mediumLowBoundSpeed);
    VXSettings::settings()->remove(settings::slowHighBoundSpeed);
    VXSettings::settings()->remove(settings::slowLowBoundSpeed);
    VXSettings::settings()->set(settings::isMetric, c.metric);
    // update() and the settings work in m/s. The case's speed is multiplied by this factor on the
    // way in and the results are divided by it on the way out, which lets the table stay in km/h
    // or mph.
    const float toMps = c.metric ? VXUnitConverter::kphToMps(1) : VXUnitConverter::mphToMps(1);
    VXIntervalZoneBounds::update(c.zone, c.value * toMps);
    auto s = VXSettings::settings();
    // Covers the rounding in the table as well as in the floats: 16.7 km/h is 10.377 mph, written
    // as 10.38.
    const float tolerance = 0.02f;
    EXPECT_NEAR(s->get(settings::fastHighBoundSpeed) / toMps, c.fastHigh, tolerance) << c.name;
    EXPECT_NEAR(s->get(settings::fastLowBoundSpeed) / toMps, c.fastLow, tolerance) << c.name;
    // The medium zone shares its edges with its neighbours, so medium-high is checked against the
    // fast-low column and, below, medium-low against the slow-high one.
    EXPECT_NEAR(s->get(settings::mediumHighBoundSpeed) / toMps, c.fastLow, tolerance) << c.name;
    EXPECT_NEAR(s->get(settings::slowHighBoundSpeed) / toMps, c.slowHigh, tolerance) << c.name;
    EXPECT_NEAR(s->get(settings::mediumLowBoundSpeed) / toMps, c.slowHigh, tolerance) << c.name;
    EXPECT_NEAR(s->get(settings::slowLowBoundSpeed) / toMps, c.slowLow, tolerance) << c.name;
  }
}

// Follows the picker as it opens, closes and moves between bounds. The picker is a section of its
// own, inserted at the bound's number plus one, so the sections after it shift down by one while
// it is open.
TEST_F(IntervalScreensTest, ZonesPickerOpensBelowTheTappedBoundAndResetRestoresTheDefaults) {
  auto zones = std::make_shared<Zones>();
  showPushed(zones);
  auto table = zones->tableView();
  EXPECT_EQ(zones->title(), "Interval Zones");
  ASSERT_EQ(table->numberOfSections(), 7);
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "interval_zones_en.png", 6));
  expectSettles(clock, *window, 6);

  // Bound 4 puts the picker into section 5 and takes the table from 7 to 8 sections.
  tapRow(*table, IndexPath::forRow(0, 4));  // "Slow": bound 4 below it
  EXPECT_TRUE(zones->isPickerVisible());
  EXPECT_EQ(zones->pickerIndex(), 5);
  ASSERT_EQ(table->numberOfSections(), 8);
  auto pace = std::dynamic_pointer_cast<VXPacePickerCell>(
      table->cellForRowAtIndexPath(IndexPath::forRow(0, 5)));
  ASSERT_TRUE(pace);
  // Bound 4 spans 2 … 47 km/h; the pace picker's minimum is its fastest end.
  EXPECT_NEAR(kmh(static_cast<float>(pace->pickerView()->minValue())), 47, 0.01);
  EXPECT_NEAR(kmh(static_cast<float>(pace->pickerView()->maxValue())), 2, 0.01);

  // The picker's value moves the bounds and relabels the footers.
  zones->pickerViewDidChangeCurrentValue(*pace->pickerView(), VXUnitConverter::kphToMps(12), 0);
  EXPECT_NEAR(kmh(VXSettings::settings()->get(settings::slowHighBoundSpeed)), 13, 0.01);
  EXPECT_EQ(zones->labelTextForIntervalZone(4), "05:00");

  tapRow(*table, IndexPath::forRow(0, 4));  // the row right above the picker closes it
  EXPECT_FALSE(zones->isPickerVisible());
  EXPECT_EQ(table->numberOfSections(), 7);
  tapRow(*table, IndexPath::forRow(0, 1));  // "Too fast": bound 1
  EXPECT_EQ(zones->pickerIndex(), 2);
  // The picker for bound 1 occupies section 2, so "Normal", normally section 3, is found at 4. The
  // tap has to be translated back to bound 3, and the picker then opens at index 4, counted
  // without the old picker.
  tapRow(*table, IndexPath::forRow(0, 4));  // "Normal" moved down to section 4: bound 3
  EXPECT_EQ(zones->pickerIndex(), 4);

  // The right bar button is the reset. Expected are the defaults in m/s: 7.4, 10, 13.1 and 16.7
  // km/h divided by 3.6, with the medium bounds equal to their neighbours.
  zones->navigationItem()->rightBarButtonItem()->sendAction();
  settle();
  auto s = VXSettings::settings();
  EXPECT_FLOAT_EQ(s->get(settings::slowLowBoundSpeed), 2.0555556f);
  EXPECT_FLOAT_EQ(s->get(settings::slowHighBoundSpeed), 2.7777777f);
  EXPECT_FLOAT_EQ(s->get(settings::mediumLowBoundSpeed), 2.7777777f);
  EXPECT_FLOAT_EQ(s->get(settings::mediumHighBoundSpeed), 3.6388888f);
  EXPECT_FLOAT_EQ(s->get(settings::fastLowBoundSpeed), 3.6388888f);
  EXPECT_FLOAT_EQ(s->get(settings::fastHighBoundSpeed), 4.6388888f);
  EXPECT_EQ(take(kNotifyIntervalWorkoutZonesReset).size(), 1u);
}

// With the intensity target set to speed, the labels give km/h instead of a pace, and German
// formatting uses a decimal comma: 4.6388888 m/s × 3.6 is shown as 16,7.
TEST_F(IntervalScreensTest, ZonesAsSpeedInGerman) {
  useGerman();
  VXSettings::settings()->set(settings::intervalIntensityTargetIsSpeed, true);
  auto zones = std::make_shared<Zones>();
  showPushed(zones);
  EXPECT_EQ(zones->labelTextForIntervalZone(1), "16,7 km/h");
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "interval_zones_de.png", 6));
}

// Item editor.

class IntervalItemTest : public IntervalScreensTest {
 protected:
  // Sets up the item editor without putting it on screen. The view is loaded first because the
  // item is shown through its controls, and the block is set last so that assigning the item here
  // cannot add an entry to changed.
  std::shared_ptr<VXIntervalItemViewController> editorWith(
      const std::shared_ptr<VXDatabaseWorkoutItem>& item,
      bool editable) {
    auto editor = std::make_shared<VXIntervalItemViewController>();
    editor->loadViewIfNeeded();
    editor->setEditable(editable);
    editor->setWorkoutItem(item);
    editor->setItemChangedBlock([this](const auto& i) { changed.push_back(i); });
    return editor;
  }
  // One entry per call of the editor's changed block, so its size tells how many edits were
  // reported.
  std::vector<std::shared_ptr<VXDatabaseWorkoutItem>> changed;
};

// Switching between distance and time drops the old length. The 2000 m interval becomes 60000 ms,
// and switching back gives 1000 m or one mile, not 2000 m again.
TEST_F(IntervalItemTest, SwitchingTheKindStartsFromOneMinuteOrOneUnit) {
  for (bool metric : {true, false}) {
    VXSettings::settings()->set(settings::isMetric, metric);
    auto workout = intervalOf({{0, 2000, 1}});
    auto item = workout->firstWorkoutItem();
    auto editor = editorWith(item, true);
    auto segment = editor->distanceTimeSegmentedControl.lock();
    // The segment index is the same number as the item type: 0 distance, 1 time. The index is set
    // and the event then sent by hand, once per switch, which is why changed holds two entries at
    // the end.
    segment->setSelectedSegmentIndex(1);
    segment->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    EXPECT_EQ(item->itemType(), 1);
    EXPECT_EQ(item->value(), 60000);
    EXPECT_FALSE(editor->durationPicker.lock()->isHidden());
    EXPECT_TRUE(editor->distancePicker.lock()->isHidden());
    segment->setSelectedSegmentIndex(0);
    segment->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    EXPECT_EQ(item->itemType(), 0);
    // The mile passes through single precision, hence a tolerance instead of an exact match.
    EXPECT_NEAR(*item->value(), metric ? 1000 : 1609.344, 0.01);
    EXPECT_EQ(changed.size(), 2u);
    EXPECT_EQ(editor->distancePicker.lock()->minValue(),
              metric ? 100.0 : VXUnitConverter::milesToMeter(0.1f));
    // The fixture lives through both passes of the loop, so the count for imperial units has to
    // start from zero.
    changed.clear();
  }
}

// The interval the add button makes (1 km, or 1 mi stored in single precision) reads as one unit.
TEST_F(IntervalItemTest, AOneUnitIntervalReadsInTheLargeUnit) {
  // The float nearest to 1609.344 is about 1609.343994, slightly less than a mile. A label that
  // changed to the large unit only from exactly 1609.344 m upwards would show this interval in the
  // small unit.
  for (bool metric : {true, false}) {
    VXSettings::settings()->set(settings::isMetric, metric);
    auto workout = intervalOf(
        {{0, metric ? 1000.0 : static_cast<double>(VXUnitConverter::milesToMeter(1.0f)), 1}});
    auto editor = editorWith(workout->firstWorkoutItem(), false);
    EXPECT_EQ(editor->itemValueLabel.lock()->text(), metric ? "1.0 km" : "1.0 mi");
  }
}

// Tapping the intensity that is already selected still reports a change: Slow is tapped twice and
// changed holds two entries. The first tap also has to clear the Fast button, since the selection
// is exclusive.
TEST_F(IntervalItemTest, IntensityButtonsSaveTheItemEvenWhenAlreadySelected) {
  auto workout = intervalOf({{1, 60000, 2}});
  auto item = workout->firstWorkoutItem();
  auto editor = editorWith(item, true);
  EXPECT_TRUE(editor->intervalButtonFast.lock()->isSelected());
  editor->intervalButtonSlow.lock()->sendActionsForControlEvents(
      platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(item->intensity(), 0);
  EXPECT_TRUE(editor->intervalButtonSlow.lock()->isSelected());
  EXPECT_FALSE(editor->intervalButtonFast.lock()->isSelected());
  editor->intervalButtonSlow.lock()->sendActionsForControlEvents(
      platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(changed.size(), 2u);
  // Stored: a fresh read of the item sees the new intensity.
  auto again = VXDatabaseWorkoutItem::findByObjectId(item->objectId());
  // Two checks in one: that the lookup itself gave a result, and that this result holds an item.
  ASSERT_TRUE(again && *again);
  EXPECT_EQ((*again)->intensity(), 0);
}

// Outside the edit mode the item is shown as text, 90000 ms as 01:30, and the pickers, segments,
// intensity buttons and delete button are hidden.
TEST_F(IntervalItemTest, ViewModeShowsOnlyTheLabelsAndWarmUpKeepsTheButtons) {
  auto workout = intervalOf({{1, 90000, 1}, {1, 120000, 3}});
  auto items = workout->workoutItems();
  auto editor = editorWith(items[0], false);
  EXPECT_EQ(editor->itemTypeLabel.lock()->text(), "Time");
  EXPECT_EQ(editor->itemValueLabel.lock()->text(), "01:30");
  for (auto v :
       {std::static_pointer_cast<platform::ui::View>(editor->durationPicker.lock()),
        std::static_pointer_cast<platform::ui::View>(editor->distancePicker.lock()),
        std::static_pointer_cast<platform::ui::View>(editor->deleteButton.lock()),
        std::static_pointer_cast<platform::ui::View>(editor->distanceTimeSegmentedControl.lock()),
        editor->intervalButtonsContainer.lock()})
    EXPECT_TRUE(v->isHidden());
  EXPECT_FALSE(editor->itemTypeLabel.lock()->isHidden());
  editor->setWorkoutItem(items[1]);
  // The first item, of intensity 1, had selected Medium. A warm-up has no button among the three,
  // so showing it leaves that selection as it was, while the value label does follow the new item.
  EXPECT_TRUE(editor->intervalButtonMedium.lock()->isSelected());
  EXPECT_EQ(editor->itemValueLabel.lock()->text(), "02:00");
}

// Interval editor.

TEST_F(IntervalScreensTest, WarmUpAndCoolDownArePlacedFirstAndLastAndZeroRemovesThem) {
  auto workout = intervalOf({{1, 60000, 0}, {1, 60000, 2}});
  auto editor = editorFor(workout);
  showPushed(editor);
  editor->setEditing(true, false);
  settle();
  // Fetches the picker from the form at each use, since the same picker cell serves both edges.
  auto picker = [&] {
    return std::dynamic_pointer_cast<VXDurationPickerCell>(editor->form.pickerCell)->pickerView();
  };
  // Zero without a warm-up changes nothing.
  editor->warmUpCoolDownSelected(0);
  EXPECT_EQ(editor->tableView()->numberOfRowsInSection(0), 4);
  editor->pickerViewDidChangeCurrentValue(*picker(), 0, 0);
  EXPECT_EQ(workout->workoutItems().size(), 2u);
  EXPECT_TRUE(take(kNotifyIntervalWorkoutEdited).empty());
  // A first non-zero value creates the warm-up and places it before the existing items, giving
  // intensities 3, 0, 2.
  editor->pickerViewDidChangeCurrentValue(*picker(), 90000, 0);
  EXPECT_EQ(itemIntensities(*workout), (std::vector<std::int64_t>{3, 0, 2}));
  EXPECT_EQ(editor->form.warmUpCoolDownCell->warmUpValueLabel.lock()->text(), "01:30");
  // Switching to the cool-down keeps the picker row.
  editor->warmUpCoolDownSelected(1);
  EXPECT_EQ(editor->tableView()->numberOfRowsInSection(0), 4);
  // Half a second is more than zero, so a cool-down item is created at the end, yet its label
  // stays at "-" because lengths below a second are shown as none.
  editor->pickerViewDidChangeCurrentValue(*picker(), 500, 0);
  EXPECT_EQ(itemIntensities(*workout), (std::vector<std::int64_t>{3, 0, 2, 4}));
  EXPECT_EQ(editor->form.warmUpCoolDownCell->coolDownValueLabel.lock()->text(), "-");
  // One notification for the new warm-up and one for the new cool-down. take() also empties the
  // record, so the check after the removal sees only what came later.
  EXPECT_EQ(take(kNotifyIntervalWorkoutEdited).size(), 2u);
  const size_t itemsBefore = storedWorkoutItemCount();
  // Zero for an existing edge deletes its item from the workout and from the store, one row fewer.
  // Unlike the two insertions, this posts no edited notification.
  editor->pickerViewDidChangeCurrentValue(*picker(), 0, 0);
  EXPECT_EQ(itemIntensities(*workout), (std::vector<std::int64_t>{3, 0, 2}));
  EXPECT_EQ(storedWorkoutItemCount(), itemsBefore - 1);
  EXPECT_TRUE(take(kNotifyIntervalWorkoutEdited).empty());
  // Choosing the edge that is already open closes the picker, which takes the section from 4 rows
  // back to 3.
  editor->warmUpCoolDownSelected(1);
  EXPECT_EQ(editor->tableView()->numberOfRowsInSection(0), 3);
}

// The editor's rows without the screen: the picker row only while an edge is open, the bars'
// row taller while editing, the description only for a default workout, the lengths shown.
TEST_F(IntervalScreensTest, TheFormLaysOutItsRowsAlone) {
  VXIntervalDetailForm form;
  form.load(nullptr, {});
  using Form = VXIntervalDetailForm;
  EXPECT_EQ(form.numberOfRows(0, Form::kNoEdge), 3);
  EXPECT_EQ(form.numberOfRows(0, Form::kCoolDown), 4);
  EXPECT_EQ(form.numberOfSections(true), 3);
  EXPECT_EQ(form.numberOfSections(false), 2);
  EXPECT_EQ(form.cellAt(IndexPath::forRow(3, 0)), form.pickerCell);
  EXPECT_EQ(form.cellAt(IndexPath::forRow(0, 2)), form.descriptionCell);
  // A row outside the layout gets a cell of its own instead of null or a neighbour's cell.
  auto stray = form.cellAt(IndexPath::forRow(1, 1));
  EXPECT_TRUE(stray && stray != form.intervalsCell);
  EXPECT_EQ(form.heightAt(IndexPath::forRow(3, 0), false), Form::kPickerRowHeight);
  EXPECT_EQ(form.heightAt(IndexPath::forRow(0, 1), false), Form::kIntervalsCellHeight);
  EXPECT_EQ(form.heightAt(IndexPath::forRow(0, 1), true), Form::kIntervalsCellEditingHeight);
  form.setEditing(true);
  EXPECT_EQ(form.intervalsCell->frame().size.height, Form::kIntervalsCellEditingHeight);
  EXPECT_FALSE(form.intervalsCell->rightAddButton.lock()->isHidden());
  // Under a second counts as none.
  auto workout = intervalOf({{1, 900, 3}, {1, 60000, 0}, {1, 90000, 4}});
  form.showTotals(*workout);
  EXPECT_EQ(form.warmUpCoolDownCell->warmUpValueLabel.lock()->text(), "-");
  EXPECT_EQ(form.warmUpCoolDownCell->coolDownValueLabel.lock()->text(), "01:30");
  // The warm-up and the cool-down are left out of the slow count, so one of the three items is
  // counted.
  EXPECT_EQ(form.statsCell->slowIntervalsLabel.lock()->text(), "1");
}

// A new interval takes over whether its neighbour is a distance or a time, but not its length or
// intensity: next to a slow 1000 m interval, with imperial units, a medium one of a mile is added.
TEST_F(IntervalScreensTest, AddingCopiesTheShownKindAndDeletingLeavesTheStoreToo) {
  VXSettings::settings()->set(settings::isMetric, false);
  auto workout = intervalOf({{1, 300000, 3}, {0, 1000, 0}});
  auto editor = editorFor(workout);
  showPushed(editor);
  editor->setEditing(true, false);
  settle();
  // The outlet is locked once and reused; the trailing underscore is there because delete is a C++
  // keyword.
  auto delete_ = editor->intervalItemViewController->deleteButton.lock();
  // One regular interval: the warm-up does not count.
  EXPECT_FALSE(delete_->isEnabled());
  // The selection is kept in two places, the editor's shown item and the index in the
  // visualization. Both are set, as a tap on a bar would leave them, before an add button is used.
  editor->intervalVisualizationDidSelectWorkout(workout->workoutItems()[1], 1);
  editor->intervalVisualizationViewController->setCurrentlySelectedIndex(1);
  // Left of the first regular interval: between the warm-up and it; a mile after a distance.
  editor->onLeftAddButtonTapped();
  settle();
  auto items = workout->workoutItems();
  // The new item sits at index 1, after the warm-up at 0, and moves the original interval to 2.
  // With two regular intervals, deleting becomes possible.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]->intensity(), 1);
  EXPECT_NEAR(*items[1]->value(), 1609.344, 0.01);
  EXPECT_TRUE(delete_->isEnabled());
  // Right of the last: appended.
  editor->intervalVisualizationViewController->setCurrentlySelectedIndex(2);
  editor->intervalVisualizationDidSelectWorkout(items[2], 2);
  editor->onRightAddButtonTapped();
  settle();
  ASSERT_EQ(workout->workoutItems().size(), 4u);
  EXPECT_EQ(workout->workoutItems()[3]->intensity(), 1);

  // Leaving edit mode saves what was added; deleting then removes the item row.
  editor->setEditing(false, false);
  EXPECT_EQ(storedWorkoutItemCount(), 4u);
  editor->setEditing(true, false);
  // Deletes the last of the four items. The item editor must not go on holding a removed item, so
  // it moves to the new last one, at index 2.
  auto doomed = workout->workoutItems()[3];
  editor->intervalItemViewController->setWorkoutItem(doomed);
  delete_->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  settle();
  EXPECT_EQ(workout->workoutItems().size(), 3u);
  EXPECT_EQ(editor->intervalItemViewController->workoutItem(), workout->workoutItems()[2]);
  EXPECT_EQ(storedWorkoutItemCount(), 3u);
}

// Intervals added with the plus and a name typed in the edit mode, then the editor is left without
// Done: the store read after the app started anew has the eight intervals and the name.
TEST_F(IntervalScreensTest, EditsAreKeptHoweverTheEditorIsLeft) {
  enum class Leave { Back, Escape, Drawer, Quit };
  for (Leave leave : {Leave::Back, Leave::Escape, Leave::Drawer, Leave::Quit}) {
    SCOPED_TRACE(static_cast<int>(leave));
    auto workout = intervalOf(
        {{1, 60000, 0}, {1, 60000, 1}, {1, 60000, 2}, {1, 60000, 0}, {1, 60000, 1}, {1, 60000, 2}});
    // Kept as a copy because the workout object is released before the restart, and the id is then
    // the only way back to the stored row.
    const auto id = workout->objectId();
    auto editor = editorFor(workout);
    showPushed(editor);
    tapBarItem(editor->navigationItem()->rightBarButtonItem());  // Edit
    ASSERT_TRUE(editor->isEditing());
    tapView(editor->form.intervalsCell->rightAddButton.lock());
    tapView(editor->form.intervalsCell->rightAddButton.lock());
    auto field = editor->form.nameCell->nameTextField.lock();
    tapView(field);
    ASSERT_TRUE(field->isFirstResponder());
    field->insertText("Hills");
    switch (leave) {
      case Leave::Back:
        tapBack();
        break;
      case Leave::Escape:
        ASSERT_TRUE(platform::ui::desktop::goBack(*window));
        settle();
        break;
      case Leave::Drawer:
        // Replacing the root controller removes the whole navigation stack at once, so the editor
        // goes without being popped.
        window->setRootViewController(std::make_shared<platform::ui::ViewController>());
        settle();
        break;
      // Nothing is done to the screen: the editor is still open and in edit mode when the app is
      // restarted below.
      case Leave::Quit:
        break;
    }
    // The test lets go of its own references first, so that nothing of the earlier run is held
    // here when the store is read again.
    editor.reset();
    workout.reset();
    restartApp();
    auto stored = VXDatabaseWorkout::findByObjectId(id);
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->workoutItems().size(), 8u);
    EXPECT_EQ((*stored)->customTitle(), "Hills");
    // Removes this pass's workout before the next way of leaving is tried.
    ASSERT_TRUE((*stored)->deleteObject());
  }
}

// The added interval is a time like its neighbour but starts from one minute, 60000 ms, not from
// the neighbour's two.
TEST_F(IntervalScreensTest, DurationIntervalsAddOneMinute) {
  auto workout = intervalOf({{1, 120000, 2}});
  auto editor = editorFor(workout);
  showPushed(editor);
  editor->setEditing(true, false);
  editor->onRightAddButtonTapped();
  settle();
  ASSERT_EQ(workout->workoutItems().size(), 2u);
  EXPECT_EQ(workout->workoutItems()[1]->itemType(), 1);
  EXPECT_EQ(workout->workoutItems()[1]->value(), 60000);
}

// The field shows the generated title while viewing and only the custom one while editing, so it
// is empty at first in the edit mode. That keeps the generated title from being stored as if it
// had been typed.
TEST_F(IntervalScreensTest, NameIsCommittedAndAnEmptyFieldClearsIt) {
  auto workout = intervalOf({{1, 60000, 0}, {1, 60000, 2}});
  auto editor = editorFor(workout);
  showPushed(editor);
  auto field = editor->form.nameCell->nameTextField.lock();
  const std::string generated = VXWorkoutTitle(*workout);
  EXPECT_EQ(field->text(), generated);
  // Outside the edit mode the field refuses to begin editing.
  EXPECT_FALSE(editor->textFieldShouldBeginEditing(*field));
  editor->navigationItem()->rightBarButtonItem()->sendAction();  // Edit
  EXPECT_TRUE(editor->isEditing());
  EXPECT_EQ(field->text(), "");
  field->setText("Hills");
  editor->navigationItem()->rightBarButtonItem()->sendAction();  // Done
  EXPECT_EQ(workout->customTitle(), "Hills");
  EXPECT_EQ(take(kNotifyIntervalWorkoutEdited).size(), 1u);
  editor->setEditing(true, false);
  field->setText("");
  // Return commits too. An empty text clears the custom title, and after leaving the edit mode the
  // generated title is shown again.
  EXPECT_TRUE(editor->textFieldShouldReturn(*field));
  EXPECT_EQ(workout->customTitle(), "");
  editor->setEditing(false, false);
  EXPECT_EQ(field->text(), generated);
}

// The workout is already stored when the add screen opens, so Save has to add the typed name and
// Cancel has to delete the row. Only Save posts the created notification.
TEST_F(IntervalScreensTest, AddModeSavesTheTypedNameOrCancelDeletesTheWorkout) {
  for (bool save : {true, false}) {
    auto workout = VXWorkoutHelper::createNewIntervalWorkoutWithPresets();
    ASSERT_TRUE(workout->save());
    const auto id = workout->objectId();
    auto editor = editorFor(workout, 1);
    editor->setEditing(true);
    auto host = std::make_shared<platform::ui::ViewController>();
    show(host);
    host->presentViewController(std::make_shared<platform::ui::NavigationController>(editor),
                                false);
    settle();
    EXPECT_EQ(editor->title(), "Add Interval Training");
    EXPECT_EQ(editor->screenName(), "interval_training_add");
    ASSERT_TRUE(editor->navigationItem()->leftBarButtonItem());
    editor->form.nameCell->nameTextField.lock()->setText("Typed");
    if (save)
      editor->navigationItem()->rightBarButtonItem()->sendAction();
    else
      editor->navigationItem()->leftBarButtonItem()->sendAction();
    settle();
    EXPECT_FALSE(host->presentedViewController());
    auto found = VXDatabaseWorkout::findAllByProperty("customTitle", platform::Value("Typed"));
    EXPECT_EQ(found ? found->size() : 0u, save ? 1u : 0u);
    EXPECT_EQ(take(kNotifyIntervalWorkoutCreated).size(), save ? 1u : 0u);
    if (save) {
      // The search is by title, so the saved workout has to go before the Cancel pass looks for
      // "Typed" and expects none.
      ASSERT_TRUE(workout->deleteObject());
    }
  }
}

// Save in the add mode while the disk is full: the screen stays with what was typed and says
// so; Save once there is room stores it and closes.
// Every store of the test, and every other SQLite file, is opened through a disk that can fill up.
class IntervalFullDiskTest : public IntervalScreensTest {
 protected:
  // Being a fixture member, it is constructed before SetUp() runs, so files opened there go
  // through it as well.
  FullDiskVfs disk;  // outlives the tear-down, which closes the files
};

TEST_F(IntervalFullDiskTest, AddModeSaveThatFailsKeepsTheScreenAndTellsTheUser) {
  auto workout = VXWorkoutHelper::createNewIntervalWorkoutWithPresets();
  // Stored while there is still room: what fails later is the saving of the name, not the creation
  // of the workout.
  ASSERT_TRUE(workout->save());
  auto editor = editorFor(workout, 1);
  editor->setEditing(true);
  auto host = std::make_shared<platform::ui::ViewController>();
  show(host);
  navigation = std::make_shared<platform::ui::NavigationController>(editor);
  host->presentViewController(navigation, false);
  settle();
  auto field = editor->form.nameCell->nameTextField.lock();
  tapView(field);
  field->insertText("Pyramid");
  // The disk is full just for the tap on Save, so the failure falls into that one save and the
  // second attempt finds room again.
  disk.full = true;
  tapBarItem(editor->navigationItem()->rightBarButtonItem());  // Save
  disk.full = false;
  // A failed save must neither close the screen nor announce a new workout; the user gets one
  // alert and, after closing it, still has the typed name in the field.
  EXPECT_EQ(host->presentedViewController(), navigation);
  EXPECT_TRUE(take(kNotifyIntervalWorkoutCreated).empty());
  auto dialogs = platform::ui::Dialog::visibleDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialogs.front());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "Your changes could not be saved.");
  alert->tapButtonAtIndex(0);
  settle();
  EXPECT_EQ(field->text(), "Pyramid");
  // The same button is used again without retyping anything. This time the screen closes, the
  // notification comes once, and the name is read back after a restart.
  tapBarItem(editor->navigationItem()->rightBarButtonItem());
  EXPECT_FALSE(host->presentedViewController());
  EXPECT_EQ(take(kNotifyIntervalWorkoutCreated).size(), 1u);
  const auto id = workout->objectId();
  editor.reset();
  workout.reset();
  restartApp();
  auto stored = VXDatabaseWorkout::findByObjectId(id);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->customTitle(), "Pyramid");
}

// Choosing a workout in the editor does three things: it posts the selection with the workout's
// id, asks the navigation link for a section and returns to the setup page.
TEST_F(IntervalScreensTest, SelectButtonChoosesTheWorkoutAndOpensTheSetupPage) {
  auto workout = intervalOf({{1, 60000, 0}, {1, 60000, 2}});
  workout->setIsDefault(true);
  workout->setTitleLocalizationKey("Low Intensity Interval");
  workout->setDescriptionLocalizationKey("A description.");
  ASSERT_TRUE(workout->save());
  auto editor = editorFor(workout);
  showPushed(editor);
  // A default workout: three sections, no Edit button.
  EXPECT_EQ(editor->tableView()->numberOfSections(), 3);
  EXPECT_FALSE(editor->navigationItem()->rightBarButtonItem());
  tapView(editor->chooseButton().button());
  // A recorded notification is a string of the name followed by its argument in brackets, here the
  // object id.
  EXPECT_EQ(take(kNotifySessionStartParameterWorkoutSelected),
            std::vector<std::string>{std::string(kNotifySessionStartParameterWorkoutSelected) +
                                     "(" + workout->objectId() + ")"});
  EXPECT_EQ(navigationLink->sections, (std::vector<std::pair<int, std::int64_t>>{{2, 2}}));
  EXPECT_EQ(navigation->topViewController(), setup);
}

// The workout mixes times and distances and has all five intensities, so the picture covers each
// kind of bar. The same editor is pictured first for viewing and then for editing.
TEST_F(IntervalScreensTest, EditorPictures) {
  auto workout = intervalOf(
      {{1, 300000, 3}, {1, 120000, 2}, {0, 1000, 0}, {1, 120000, 2}, {0, 800, 1}, {1, 180000, 4}});
  workout->setCustomTitle("Tempo pyramid");
  ASSERT_TRUE(workout->save());
  auto editor = editorFor(workout);
  showPushed(editor);
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "interval_editor_en.png", 6));
  expectSettles(clock, *window, 6);
  // Edit mode is entered without animation, and settling comes before the picture so that it is
  // not taken halfway through a layout change.
  editor->setEditing(true, false);
  settle();
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "interval_editor_editing_en.png", 6));
}

TEST_F(IntervalScreensTest, EditorInGerman) {
  useGerman();
  auto workout = intervalOf(
      {{1, 300000, 3}, {1, 120000, 2}, {0, 1000, 0}, {1, 120000, 2}, {0, 800, 1}, {1, 180000, 4}});
  workout->setCustomTitle("Tempopyramide");
  ASSERT_TRUE(workout->save());
  showPushed(editorFor(workout));
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "interval_editor_de.png", 6));
}

TEST_F(IntervalScreensTest, EditorEditingInGerman) {
  useGerman();
  auto workout = intervalOf({{1, 300000, 3}, {1, 120000, 2}, {0, 1000, 0}, {1, 180000, 4}});
  auto editor = editorFor(workout);
  showPushed(editor);
  editor->setEditing(true, false);
  settle();
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "interval_editor_editing_de.png", 6));
}

// Interval list.

class IntervalListTest : public IntervalScreensTest {
 protected:
  // Shows the list as the storyboard's initial screen. Context 0 is the list with the drawer
  // button, where a tap opens the editor; context 1 is reached from the workout menu, where a tap
  // chooses the workout. The context is set before the list is shown.
  std::shared_ptr<VXIntervalOverviewViewController> showList(long context) {
    auto list = std::dynamic_pointer_cast<VXIntervalOverviewViewController>(
        platform::ui::Storyboard::storyboardWithName(kVXIntervalStoryboardName)
            ->instantiateInitialViewController());
    EXPECT_TRUE(list);
    list->setContextType(context);
    showInContext(list, context);
    return list;
  }
  // Stores a workout of the user's own, one slow and one fast minute, with the title and sort
  // order by which the list tests tell their rows apart.
  std::shared_ptr<VXDatabaseWorkout> own(const std::string& name, std::int64_t sortOrder) {
    auto w = intervalOf({{1, 60000, 0}, {1, 60000, 2}});
    w->setCustomTitle(name);
    w->setSortOrder(sortOrder);
    EXPECT_TRUE(w->save());
    return w;
  }
  // Reads the titles from the cells the table really hands out. A cell of another class gives an
  // empty string, so an unexpected row shows up in the comparison instead of being skipped.
  static std::vector<std::string> titles(VXIntervalOverviewViewController& list, int section) {
    std::vector<std::string> out;
    auto table = list.tableView();
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
      auto cell = std::dynamic_pointer_cast<VXIntervalOverviewCell>(
          table->cellForRowAtIndexPath(IndexPath::forRow(row, section)));
      out.push_back(cell ? cell->titleLabel.lock()->text() : "");
    }
    return out;
  }
};

TEST_F(IntervalListTest, OwnWorkoutsComeFirstAndTheZonesRowLast) {
  VXWorkoutHelper::sharedInstance()->createDefaultIntervalWorkouts();
  // B is stored before A but has the higher sort order, so the expected A, B shows that the sort
  // order decides and not the order of creation.
  own("B", 1);
  own("A", 0);
  // Not listed: a plan's or an imperial-only workout in metric units, another type.
  auto imperial = own("Imperial", 2);
  // Measurement system 2 marks the workout as imperial only. It is an own workout like A and B, so
  // its absence from section 0 comes from the units alone.
  imperial->setMeasurementSystem(2);
  ASSERT_TRUE(imperial->save());
  auto list = showList(0);
  auto table = list->tableView();
  EXPECT_EQ(list->screenName(), "interval_training_overview");
  ASSERT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(titles(*list, 0), (std::vector<std::string>{"A", "B"}));
  EXPECT_GT(table->numberOfRowsInSection(1), 0);
  EXPECT_EQ(table->numberOfRowsInSection(2), 1);
  EXPECT_TRUE(list->navigationItem()->leftBarButtonItem());
  list->navigationItem()->leftBarButtonItem()->sendAction();
  EXPECT_EQ(navigationLink->drawerOpens, 1);
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "interval_list_en.png", 6));
  expectSettles(clock, *window, 6);

  // The single row of the last section leads to the zone settings. After going back, row 1 of the
  // first section must open B, the second by sort order.
  tapRow(*table, IndexPath::forRow(0, 2));
  EXPECT_TRUE(std::dynamic_pointer_cast<Zones>(navigation->topViewController()));
  navigation->popViewControllerAnimated(false);
  settle();
  tapRow(*table, IndexPath::forRow(1, 0));
  auto editor =
      std::dynamic_pointer_cast<VXIntervalDetailViewController>(navigation->topViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(VXWorkoutTitle(*editor->intervalWorkout), "B");
  EXPECT_EQ(take(kNotifyIntervalDetailShownWithOptions),
            std::vector<std::string>{std::string(kNotifyIntervalDetailShownWithOptions) + "(-1)"});
}

// From the workout menu the list has no drawer button and one section fewer than in context 0,
// though both own and default workouts exist.
TEST_F(IntervalListTest, TheListInGermanFromTheWorkoutMenu) {
  useGerman();
  VXWorkoutHelper::sharedInstance()->createDefaultIntervalWorkouts();
  own("Hügel", 0);
  auto list = showList(1);
  EXPECT_FALSE(list->navigationItem()->leftBarButtonItem());
  EXPECT_EQ(list->tableView()->numberOfSections(), 2);
  EXPECT_TRUE(matchesReference(picture(), kWorkoutPictures, "interval_list_de.png", 6));
}

// In this context a tap on a row does not open the editor: the workout's id is posted and the
// setup page is on top again.
TEST_F(IntervalListTest, ChoosingInTheMenuContextPostsAndReturnsToTheSetup) {
  auto a = own("A", 0);
  auto list = showList(1);
  tapRow(*list->tableView(), IndexPath::forRow(0, 0));
  EXPECT_EQ(take(kNotifySessionStartParameterWorkoutSelected),
            std::vector<std::string>{std::string(kNotifySessionStartParameterWorkoutSelected) +
                                     "(" + a->objectId() + ")"});
  EXPECT_EQ(navigation->topViewController(), setup);
}

// Deletes the own workouts one by one through the table's delegate method, as a swipe would.
// Neither default workouts nor the zones row may be edited.
TEST_F(IntervalListTest, SwipeDeletionRemovesRowThenSectionAndNeverDefaults) {
  VXWorkoutHelper::sharedInstance()->createDefaultIntervalWorkouts();
  auto a = own("A", 0);
  own("B", 1);
  auto list = showList(0);
  auto table = list->tableView();
  // Remembered because the default workouts move from section 1 to section 0 once the own section
  // is gone, and the count proves which section is left.
  const int defaults = table->numberOfRowsInSection(1);
  EXPECT_FALSE(list->tableViewCanEditRowAtIndexPath(*table, IndexPath::forRow(0, 1)));
  EXPECT_FALSE(list->tableViewCanEditRowAtIndexPath(*table, IndexPath::forRow(0, 2)));
  list->tableViewCommitEditingStyleForRowAtIndexPath(
      *table, platform::ui::TableViewCellEditingStyle::Delete, IndexPath::forRow(0, 0));
  settle();
  // The flag must be down again after the deletion has settled, ready for the next change.
  EXPECT_FALSE(list->deletedByUI);
  EXPECT_EQ(titles(*list, 0), std::vector<std::string>{"B"});
  EXPECT_EQ(take(kNotifyIntervalWorkoutDeleted).size(), 1u);
  // B has moved up to row 0. Deleting the last own workout removes its whole section, so the table
  // goes from 3 sections to 2 instead of keeping an empty one.
  list->tableViewCommitEditingStyleForRowAtIndexPath(
      *table, platform::ui::TableViewCellEditingStyle::Delete, IndexPath::forRow(0, 0));
  settle();
  ASSERT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(table->numberOfRowsInSection(0), defaults);
  EXPECT_FALSE(list->tableViewCanEditRowAtIndexPath(*table, IndexPath::forRow(0, 0)));
}

// The next sort order is the highest one plus one: with 0 and 2 in use it is 3. Counting the
// workouts would give 2, which C already has.
TEST_F(IntervalListTest, NewWorkoutsGoAfterTheHighestSortOrder) {
  own("A", 0);
  own("C", 2);  // B was deleted earlier
  auto list = showList(0);
  auto created = list->newSavedDefaultIntervalWorkout();
  ASSERT_TRUE(created);
  EXPECT_EQ(created->sortOrder(), 3);
  EXPECT_EQ(created->measurementSystem(), 0);
  EXPECT_EQ(itemIntensities(*created), (std::vector<std::int64_t>{0, 1, 2, 0}));
}

// With no workouts stored the list has one section. Adding presents the editor in its own
// navigation controller, in add mode and already editing, and the first workout gets sort order 0.
TEST_F(IntervalListTest, AddOpensTheNewWorkoutInTheAddMode) {
  auto list = showList(0);
  EXPECT_EQ(list->tableView()->numberOfSections(), 1);
  list->navigationItem()->rightBarButtonItem()->sendAction();
  settle();
  auto presented = std::dynamic_pointer_cast<platform::ui::NavigationController>(
      navigation->presentedViewController());
  ASSERT_TRUE(presented);
  auto editor =
      std::dynamic_pointer_cast<VXIntervalDetailViewController>(presented->topViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->type, 1);
  EXPECT_TRUE(editor->isEditing());
  EXPECT_EQ(editor->intervalWorkout->sortOrder(), 0);
  EXPECT_EQ(take(kNotifyIntervalDetailShownWithOptions).size(), 1u);
  editor->navigationItem()->rightBarButtonItem()->sendAction();  // Save
  settle();
  // Back in view: a new query shows the new workout in its own section.
  EXPECT_EQ(list->tableView()->numberOfSections(), 2);
}

// The list follows the store by itself: nothing here reloads it. A new workout appears as a row,
// and a title changed through an object fetched separately replaces the old one in place.
TEST_F(IntervalListTest, StoreChangesWhileShownUpdateTheTable) {
  own("A", 0);
  auto list = showList(0);
  ASSERT_EQ(list->tableView()->numberOfSections(), 2);
  own("B", 1);
  settle();
  EXPECT_EQ(titles(*list, 0), (std::vector<std::string>{"A", "B"}));
  auto workouts = VXDatabaseWorkout::findAllByProperty("customTitle", platform::Value("A"));
  ASSERT_TRUE(workouts && workouts->size() == 1);
  (*workouts)[0]->setCustomTitle("A2");
  ASSERT_TRUE((*workouts)[0]->save());
  settle();
  EXPECT_EQ(titles(*list, 0), (std::vector<std::string>{"A2", "B"}));
}

}  // namespace
}  // namespace kv::test
