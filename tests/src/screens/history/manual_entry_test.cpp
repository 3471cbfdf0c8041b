/*
 * Drives the manual entry screen through its edits, pickers, Next and Cancel, and looks at the
 * session it fills and at what reaches the stores. openEntry shows the controller with a recording
 * delegate, turn feeds it values as a picker would, and the recorder collects the sessions that
 * Next hands over. The clock is virtual but moves while the screen is shown, so tests that compare
 * an edit with the present read nowMillis after openEntry.
 */
#include <cmath>

#include "platform/ui/controls/alert_view.h"
#include "src/database/objects/vx_database_record.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/metrics/calories/vx_calories_calculation.h"
#include "src/screens/history/vx_history_notifications.h"
#include "src/screens/history/vx_manual_activity_picker_cells.h"
#include "src/screens/history/vx_manual_activity_view_controller.h"
#include "src/uikit/pickers/vx_base_picker_view.h"
#include "tests/src/screens/history/history_fixture.h"
#include "tests/support/bar_taps.h"
#include "tests/support/notification_names.h"

namespace kv::test {
namespace {

class ManualEntry : public HistoryTest {
 protected:
  struct Recorder : VXManualActivityViewControllerDelegate {
    // Holds the sessions strongly, so an entry handed over by Next can still be examined
    // afterwards; an empty list means Next was refused.
    std::vector<std::shared_ptr<VXDatabaseSession>> sessions;
    void manualActivityChooserDidFinishWithSession(
        VXManualActivityViewController&,
        const std::shared_ptr<VXDatabaseSession>& session) override {
      sessions.push_back(session);
    }
  };
  std::shared_ptr<VXManualActivityViewController> openEntry() {
    entry = VXManualActivityViewController::create();
    entry->delegate = recorder;
    showController(std::make_shared<platform::ui::NavigationController>(entry));
    return entry;
  }
  // The value picker's report, as a turned wheel gives it.
  void turn(long tag, double value) {
    struct Picker : VXBasePickerView {
      using VXBasePickerView::VXBasePickerView;
    };
    Picker picker;
    // The controller finds the value to change by the picker's tag, so a throwaway picker with the
    // right tag does for the one on screen. This also reaches a value whose own picker is not
    // open, such as the distance while the duration picker shows.
    picker.setTag(static_cast<int>(tag));
    entry->pickerViewDidChangeCurrentValue(picker, value, 0);
    settle();
  }
  // A tap in the middle of a visible row of the list.
  void tapRow(platform::ui::TableView& table, int row) {
    // The synthesizer taps in window coordinates, while the table gives the rectangle in its own.
    // Converting to a null view means converting to the window.
    auto rect = table.convertRectToView(
        table.rectForRowAtIndexPath(platform::ui::IndexPath::forRow(row, 0)), nullptr);
    platform::ui::TouchSynthesizer(*window).tap(
        {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2});
    settle();
  }
  // The present cut to whole seconds, in milliseconds, because the entry's start holds whole
  // seconds too: 1700000000.9 s gives 1700000000000. Comparing with the uncut time would fail by
  // the fraction.
  static std::int64_t nowMillis() {
    return static_cast<std::int64_t>(std::floor(platform::Date::now().timeIntervalSince1970())) *
           1000;
  }
  static size_t storedCount() {
    auto all = VXDatabaseSession::findAll();
    // A lookup that gives no list counts as no sessions.
    return all ? all->size() : 0;
  }
  // The controller is released while the base fixture is still set up, and only then does the
  // fixture take its own parts down.
  void TearDown() override {
    entry.reset();
    HistoryTest::TearDown();
  }
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<VXManualActivityViewController> entry;
};

TEST_F(ManualEntry, NewEntryStartsAnHourAgoWithTheDurationPickerOpen) {
  // The user is changed and saved before the entry opens, because the first calorie estimate is
  // made on opening and is compared below with one for a user who is not male.
  user->setGenderIsMale(false);
  ASSERT_TRUE(user->save());
  openEntry();
  auto session = entry->actSession();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->duration(), 3600000);
  EXPECT_EQ(session->distance(), 0);
  EXPECT_TRUE(session->manuallyEntered());
  EXPECT_EQ(session->sportType(), 1);
  // The virtual clock stands at 1700000000 s when the entry is made, so an hour's duration puts
  // the start at 1699996400000 and the end at the present.
  EXPECT_EQ(session->startUnixTimestamp(), 1700000000000 - 3600000);
  EXPECT_EQ(session->endUnixTimestamp(), 1700000000000);
  // The distance is still 0, so the estimate is for speed 0 over 3600 seconds. The session keeps
  // whole calories, hence the cut to an integer in the comparison.
  const float expected =
      VXCaloriesCalculation::caloriesForAvgSpeedInMeterPerSeconds(0, 3600, 60.0f, 1, false);
  EXPECT_EQ(session->calories(), static_cast<std::int32_t>(expected));
  ASSERT_TRUE(entry->pickerRows().pickerIndexPath());
  // The picker sits directly under the duration in row 0, and makes five rows out of the four
  // value rows.
  EXPECT_EQ(entry->pickerRows().pickerIndexPath()->row, 1);
  EXPECT_EQ(entry->tableView()->numberOfRowsInSection(0), 5);
  auto duration = entry->tableView()->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0));
  ASSERT_TRUE(duration);
  EXPECT_EQ(duration->detailTextLabel()->text(), "01:00:00");
  // The tint colour marks the row whose picker is open.
  EXPECT_EQ(duration->detailTextLabel()->textColor(),
            VXStyleSheet::globalStyleSheet()->tintColor().value());
  EXPECT_EQ(entry->title(), "Manual Entry");
  EXPECT_EQ(storedCount(), 0u) << "nothing is stored while the entry is open";
}

// Two values are derived until the user sets them. The start is the present minus the duration, so
// the activity ends now, and the calories are estimated anew on each change of duration or
// distance. Once either is set by hand it stays, and later edits move only what still depends on
// them, such as the end.
TEST_F(ManualEntry, CaloriesAndStartFollowEditsUntilTouched) {
  openEntry();
  auto session = entry->actSession();
  const std::int64_t now = nowMillis();  // showing the screen let virtual time pass
  turn(VXManualActivityViewController::kTagDuration, 1800000);
  EXPECT_EQ(session->startUnixTimestamp(), now - 1800000) << "ends now";
  EXPECT_EQ(session->endUnixTimestamp(), now);
  // Taken after the duration changed, so that the next comparison shows the effect of the distance
  // alone.
  const auto halfHour = session->calories();
  turn(VXManualActivityViewController::kTagDistance, 6000);
  EXPECT_NE(session->calories(), halfHour) << "distance changes the estimate";
  turn(VXManualActivityViewController::kTagCalories, 420);
  EXPECT_TRUE(entry->form().caloriesManuallyEntered());
  turn(VXManualActivityViewController::kTagDuration, 2400000);
  EXPECT_EQ(session->calories(), 420) << "typed calories stay";
  // Set through the form, as a picked date would be; the 0.7 s must be lost.
  entry->form().setStart(platform::Date(1690000000.7));
  EXPECT_EQ(session->startUnixTimestamp(), 1690000000000);
  turn(VXManualActivityViewController::kTagDuration, 600000);
  EXPECT_EQ(session->startUnixTimestamp(), 1690000000000) << "a picked start stays";
  // With a fixed start the end follows the duration: ten minutes after the start, no longer the
  // present.
  EXPECT_EQ(session->endUnixTimestamp(), 1690000000000 + 600000);
}

// A duration of 0 is a value the wheel can give, so the entry has to accept it while editing and
// stop it only at Next. The alert must come without the delegate being called or the notification
// posted; after a valid duration the same button hands the entry over exactly once.
TEST_F(ManualEntry, ZeroDurationBlocksNextAndCountsNothing) {
  openEntry();
  std::vector<std::string> posted;
  auto tokens = recordNotificationNames(posted, {kNotifyHistoryManualSessionAdded});
  const std::int64_t now = nowMillis();
  turn(VXManualActivityViewController::kTagDuration, 0);
  auto session = entry->actSession();
  EXPECT_EQ(session->calories(), 0);
  // The untouched start is the present minus a duration of 0, so it is the present itself.
  EXPECT_EQ(session->startUnixTimestamp(), now);
  entry->nextButtonItem()->sendAction();
  settle();
  EXPECT_TRUE(recorder->sessions.empty());
  EXPECT_TRUE(posted.empty()) << "a blocked Next adds nothing";
  auto dialogs = platform::ui::Dialog::visibleDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialogs.front());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "Please enter a duration for your activity");
  // The alert is closed before the next edit, so that the second Next is tried on a screen with
  // nothing above it.
  alert->tapButtonAtIndex(0);
  settle();
  // One minute is enough to pass.
  turn(VXManualActivityViewController::kTagDuration, 60000);
  entry->nextButtonItem()->sendAction();
  settle();
  ASSERT_EQ(recorder->sessions.size(), 1u);
  EXPECT_EQ(posted, (std::vector<std::string>{kNotifyHistoryManualSessionAdded}));
}

// A start picked at the latest moment the picker offers (now), then a longer duration: the
// activity would end in the future. Next refuses it and says why; an earlier start lets it on.
TEST_F(ManualEntry, AnEntryEndingInTheFutureIsRefused) {
  openEntry();
  std::vector<std::string> posted;
  auto tokens = recordNotificationNames(posted, {kNotifyHistoryManualSessionAdded});
  auto session = entry->actSession();
  const std::int64_t now = nowMillis();
  // Date takes seconds, so the milliseconds are divided by 1000. Setting the start also stops it
  // from following the duration, without which the end could not run past the present.
  entry->form().setStart(platform::Date(static_cast<double>(now) / 1000));
  turn(VXManualActivityViewController::kTagDuration, 7200000);
  // Editing itself does not limit the end: two hours after now is kept in the session until Next
  // looks at it.
  EXPECT_EQ(session->endUnixTimestamp(), now + 7200000);
  entry->nextButtonItem()->sendAction();
  settle();
  EXPECT_TRUE(recorder->sessions.empty());
  EXPECT_TRUE(posted.empty());
  auto dialogs = platform::ui::Dialog::visibleDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialogs.front());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(),
            "Your activity cannot end in the future. Please choose an earlier start time or a "
            "shorter duration.");
  alert->tapButtonAtIndex(0);
  settle();
  // The refused entry has not been stored either.
  EXPECT_EQ(storedCount(), 0u);
  // Start two hours back plus a duration of two hours ends exactly at the earlier reading of now,
  // which is the latest end that can pass whatever time has gone by since.
  entry->form().setStart(platform::Date(static_cast<double>(now - 7200000) / 1000));
  entry->nextButtonItem()->sendAction();
  settle();
  ASSERT_EQ(recorder->sessions.size(), 1u);
  EXPECT_LE(recorder->sessions[0]->endUnixTimestamp(), nowMillis());
}

TEST_F(ManualEntry, CancelAndForeignSavesLeaveTheStoreAlone) {
  storedSession(utc(2023, 11, 1), 0);
  // Counted before the entry opens, so a session stored by opening it would show up as one too
  // many.
  const size_t before = storedCount();
  openEntry();
  // Another part of the app saves the main context meanwhile.
  auto other = storedSession(utc(2023, 11, 2), 0);
  // The second session is changed and saved while the entry is open. A save that took unsaved
  // objects of the entry along would raise the count by two instead of one.
  other->setDistance(123);
  ASSERT_TRUE(other->save());
  EXPECT_EQ(storedCount(), before + 1) << "the half-entered activity was not stored with it";
  std::vector<platform::Value> cancelled;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyManualActivityCreationCancelled, nullptr,
      [&](const platform::Notification& n) { cancelled.push_back(notifications::userObject(n)); });
  entry->cancelManualActivityCreation();
  ASSERT_EQ(cancelled.size(), 1u);
  // The notification carries the very session the entry was editing, so observers can still read
  // it at that moment.
  EXPECT_EQ(cancelled[0].asObjectOf<VXDatabaseSession>(), entry->actSession());
  // The window goes first, then the last reference held here, so the final count also covers
  // whatever the controller does while it is torn down.
  closeWindow();
  entry.reset();
  settle();
  EXPECT_EQ(storedCount(), before + 1);
}

// Count of every record of the stores beside the sessions' that belongs to some session.
size_t sessionRecordCount() {
  size_t n = 0;
  // A store that gives no list adds 0, so the sum can be taken whether or not a kind of record has
  // ever been made.
  auto add = [&](auto found) { n += found ? found->size() : 0; };
  add(VXDatabaseLocationInfo::findAll());
  add(VXDatabaseSpeedInfo::findAll());
  add(VXDatabaseHeartRateInfo::findAll());
  add(VXDatabaseAdditionalSessionInfo::findAll());
  add(VXDatabaseGeoImageInfo::findAll());
  add(VXDatabaseLiveTrackingInfo::findAll());
  add(VXDatabaseRouteInfo::findAll());
  add(VXDatabaseRecordsInfo::findAll());
  add(VXDatabaseStoryRunInfo::findAll());
  return n;
}

// The entry is opened from the history's plus, goes on to the after-session screen (which reads
// and makes the session's records), comes back and is cancelled: after a restart nothing
// of it is in any store.
TEST_F(ManualEntry, CancelledAfterGoingOnLeavesNothingInAnyStore) {
  session(utc(2023, 11, 1));
  // Both counts are taken with one finished session present, before the entry opens. The test
  // compares with them rather than with zero, so it would also notice if cancelling took records
  // of the other session away.
  const size_t sessions = storedCount();
  const size_t records = sessionRecordCount();
  // The plus's hint has been seen (it is tested on its own).
  VXRuleEngine::defaultEngine()->reportEvent(kHistoryManualSessionButtonEvent);
  showHistory();
  ASSERT_TRUE(tapBarButtonItem(*window, *navigation->navigationBar(),
                               history->navigationItem()->rightBarButtonItems.front()));
  settle();
  auto manual = history->manualActivityNavigationController();
  ASSERT_TRUE(manual);
  // Kept so the same screen can be recognised when the after-session screen is popped, and its
  // buttons reached.
  auto screen =
      std::dynamic_pointer_cast<VXManualActivityViewController>(manual->topViewController());
  ASSERT_TRUE(screen);
  ASSERT_TRUE(tapBarButtonItem(*window, *manual->navigationBar(), screen->nextButtonItem()));
  settle();
  ASSERT_EQ(manual->viewControllers().size(), 2u) << "the after-session screen";
  // The after-session screen hides its back button (Escape leaves it alone too); the entry
  // screen is brought back directly.
  manual->popViewControllerAnimated(false);
  settle();
  ASSERT_EQ(manual->topViewController(), screen);
  // The usage analytics read the cancelled entry's records, which makes them.
  auto reader = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyManualActivityCreationCancelled, nullptr, [](const platform::Notification& n) {
        // These reads run inside the cancel notification, so the records come into being at the
        // last moment. The clean-up has to catch them as well as those made by the after-session
        // screen.
        auto cancelled = notifications::userObject(n).asObjectOf<VXDatabaseSession>();
        ASSERT_TRUE(cancelled);
        (void)cancelled->additionInfo();
        (void)cancelled->heartRateInfo();
        (void)cancelled->speedInfo();
        (void)cancelled->locationInfo();
        (void)cancelled->liveTrackingInfo();
        (void)cancelled->geoImageInfo();
        (void)cancelled->routeInfo();
        (void)cancelled->storyRunInfo();
      });
  ASSERT_TRUE(tapBarButtonItem(*window, *manual->navigationBar(),
                               screen->navigationItem()->leftBarButtonItem()));  // Cancel
  settle();
  EXPECT_FALSE(history->manualActivityNavigationController());
  // The references held here go before the window closes and the stores are opened again, so the
  // test does not keep the cancelled entry's screens alive across the restart.
  screen.reset();
  manual.reset();
  closeWindow();
  // Only after this do the counts speak for what was written to the stores and not for objects
  // left in memory.
  reopenStores();
  EXPECT_EQ(storedCount(), sessions);
  EXPECT_EQ(sessionRecordCount(), records);
}

// Next only hands the session to the delegate; storing it is up to the receiver. The test takes
// the receiver's part, saves, throws the entry screen away and then looks the session up by its id
// and in the history list.
TEST_F(ManualEntry, HandedOnEntryIsStoredInTheUsersListWhenSaved) {
  openEntry();
  turn(VXManualActivityViewController::kTagDistance, 4200);
  entry->nextButtonItem()->sendAction();
  settle();
  ASSERT_EQ(recorder->sessions.size(), 1u);
  auto session = recorder->sessions.front();
  ASSERT_TRUE(session->save());  // what the after-session screen's Done does
  closeWindow();
  entry.reset();
  settle();
  // Looked up after the controller is gone, so the stored values cannot depend on the screen that
  // made them.
  auto again = reload(session->objectId());
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->manuallyEntered());
  EXPECT_EQ(again->distance(), 4200);
  showHistory();
  ASSERT_EQ(history->sessions().size(), 1u);
  EXPECT_EQ(history->sessions().front()->objectId(), session->objectId());
}

// A wheel still turning after its row closed (the user tapped another row mid-spin) changes
// nothing: the entry keeps what the row shows.
TEST_F(ManualEntry, AClosedPickerNoLongerWritesIntoTheEntry) {
  openEntry();
  auto& table = *entry->tableView();
  auto cell = std::dynamic_pointer_cast<VXManualActivityValuePickerCell>(
      table.cellForRowAtIndexPath(platform::ui::IndexPath::forRow(1, 0)));
  ASSERT_TRUE(cell && cell->picker);
  // Held on its own, because the cell may go when its row closes and the wheel is turned once more
  // after that.
  auto durationPicker = cell->picker;
  // Row 3 of the first wheel stands for three hours, so the duration goes from 3600000 to 10800000
  // ms.
  durationPicker->pickerView()->userSelectRow(3, 0);  // 3 h
  settle();
  ASSERT_EQ(entry->actSession()->duration(), 3 * 3600000);
  // With the picker in row 1 the rows are duration, picker, distance, calories, start, so Calories
  // is row 3.
  tapRow(table, 3);  // Calories: the duration picker closes
  ASSERT_EQ(entry->pickerRows().shownPickerTag(), VXManualActivityViewController::kTagCalories);
  // The late turn to 0 hours. If it were still listened to, the duration would fall to 0 while the
  // picker on screen belongs to the calories.
  durationPicker->pickerView()->userSelectRow(0, 0);
  settle();
  EXPECT_EQ(entry->actSession()->duration(), 3 * 3600000);
  // The row must agree with the session, so the text is checked as well as the stored number.
  auto durationRow = table.cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0));
  ASSERT_TRUE(durationRow);
  EXPECT_EQ(durationRow->detailTextLabel()->text(), "03:00:00");
}

TEST_F(ManualEntry, TappingRowsMovesTheSinglePicker) {
  openEntry();
  auto& table = *entry->tableView();
  // Tap Calories (row 3 with the picker at 1): the duration picker closes, one opens below it.
  entry->tableViewDidSelectRowAtIndexPath(table, platform::ui::IndexPath::forRow(3, 0));
  settle();
  ASSERT_TRUE(entry->pickerRows().pickerIndexPath());
  // Closing the picker in row 1 moves Calories up from row 3 to row 2, and the new picker goes
  // under it, in row 3. A row worked out before the move would give 4.
  EXPECT_EQ(entry->pickerRows().pickerIndexPath()->row, 3);
  EXPECT_EQ(entry->pickerRows().shownPickerTag(), VXManualActivityViewController::kTagCalories);
  EXPECT_EQ(table.numberOfRowsInSection(0), 5);
  // Tapping the edited row again only closes it.
  entry->tableViewDidSelectRowAtIndexPath(table, platform::ui::IndexPath::forRow(2, 0));
  settle();
  EXPECT_FALSE(entry->pickerRows().pickerIndexPath());
  // Closing without opening another leaves just the four value rows.
  EXPECT_EQ(table.numberOfRowsInSection(0), 4);
  // With no picker open, Start is the last row, 3, and its picker is added after it as row 4.
  entry->tableViewDidSelectRowAtIndexPath(table, platform::ui::IndexPath::forRow(3, 0));
  settle();
  EXPECT_EQ(entry->pickerRows().shownPickerTag(), VXManualActivityViewController::kTagStart);
  EXPECT_EQ(entry->pickerRows().pickerIndexPath()->row, 4);
}

}  // namespace
}  // namespace kv::test
