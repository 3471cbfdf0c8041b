/*
 * Drives the after-session screen and checks its layout, texts, storing, uploading, pickers,
 * keyboard handling, photos and hints. A test usually makes a session with finishedRun(), shows it
 * with showScreen(), acts through taps or direct delegate calls, and lets pending work finish with
 * settle() or waitForEnd(). It then reads the screen, the request bodies the fake server received,
 * or the session fetched again with reload(). Rule engine, settings, share handler and user
 * defaults are shared state, so the tests compare counts with an earlier value or reset what they
 * depend on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/file_manager.h"
#include "platform/graphics/image_io.h"
#include "platform/imagepicker/image_picker_controller.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/desktop_input.h"
#include "platform/ui/screen.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "tests/src/screens/sessiondetail/after_session_fixture.h"
#include "tests/src/sharing/fake_share_screen.h"
#include "tests/support/bar_taps.h"
#include "tests/support/full_disk_vfs.h"
#include "tests/support/idle_probe.h"
#include "tests/support/temp_dir.h"

using platform::Value;
using platform::graphics::Size;
using platform::ui::IndexPath;

namespace kv::test {
namespace {

// Joins description and value of one line of a small cell in section 1 with "|", so that one
// comparison checks both labels. An empty value leaves the bar at the end, as in "Snowy|".
std::string smallCellLine(VXAfterSessionViewController& screen, int item, bool first) {
  auto cell = std::dynamic_pointer_cast<VXAfterSessionSmallCell>(
      screen.collectionView()->cellForItemAtIndexPath(IndexPath::forItem(item, 1)));
  // An absent cell and a cell of another type both end here, since the cast gives null for either;
  // the comparison then fails with a readable text instead of a crash.
  if (!cell)
    return "<no cell>";
  // The cell refers to its labels weakly, so they are locked for as long as their texts are read.
  auto d = (first ? cell->firstLineDescriptionLabel : cell->secondLineDescriptionLabel).lock();
  auto v = (first ? cell->firstLineValueLabel : cell->secondLineValueLabel).lock();
  return d->text() + "|" + v->text();
}

TEST_F(AfterSessionTest, LayoutTitleAndSettles) {
  showScreen(finishedRun());
  auto& view = *screen->collectionView();
  EXPECT_EQ(view.numberOfSections(), 3);
  EXPECT_EQ(view.numberOfItemsInSection(0), 1);
  EXPECT_EQ(view.numberOfItemsInSection(1), 4);
  EXPECT_EQ(view.numberOfItemsInSection(2), 1);
  struct Case {
    IndexPath path;
    Size size;
  };
  // Items 2 and 3 share one row: 187.5 + 187.5 = 375, the full width. Item 4 of section 1 and item
  // 1 of section 2 lie beyond the counts checked above, and the layout must answer a zero size for
  // them.
  const Case cases[] = {
      {IndexPath::forItem(0, 0), {375, 180}},  {IndexPath::forItem(0, 1), {375, 75}},
      {IndexPath::forItem(1, 1), {375, 90}},   {IndexPath::forItem(2, 1), {187.5, 75}},
      {IndexPath::forItem(3, 1), {187.5, 75}}, {IndexPath::forItem(4, 1), {0, 0}},
      {IndexPath::forItem(0, 2), {375, 50}},   {IndexPath::forItem(1, 2), {0, 0}},
  };
  for (const auto& c : cases) {
    auto size = screen->collectionViewLayoutSizeForItemAtIndexPath(
        view, *view.collectionViewLayout(), c.path);
    EXPECT_EQ(*size, c.size) << c.path.description();
  }
  EXPECT_EQ(
      screen->collectionViewLayoutInsetForSectionAtIndex(view, *view.collectionViewLayout(), 0)
          ->top,
      0);
  EXPECT_EQ(
      screen->collectionViewLayoutInsetForSectionAtIndex(view, *view.collectionViewLayout(), 1)
          ->top,
      5);
  EXPECT_EQ(screen->title(), "5.2 km 00:30:45");
  EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->doneButton());
  EXPECT_NE(screen->navigationItem()->leftBarButtonItem(), nullptr);  // share, not automatic
  expectSettles(clock, *window, 4);
}

// Heart rate shows rounded halves away from zero and "-" below 1 bpm.
TEST_F(AfterSessionTest, HeartRateTexts) {
  struct Case {
    double avg;
    int max;
    const char* first;
    const char* second;
  };
  // 142.5 is exact in binary, so the first case is a true tie and must go up to 143; 142.4 lies
  // just below it and goes down to 142.
  const Case cases[] = {{142.5, 171, "AVG|143 bpm", "MAX|171 bpm"},
                        {142.4, 170, "AVG|142 bpm", "MAX|170 bpm"},
                        {0, 0, "AVG|- bpm", "MAX|- bpm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.avg);
    showScreen(finishedRun(c.avg, c.max));
    EXPECT_EQ(smallCellLine(*screen, 2, true), c.first);
    EXPECT_EQ(smallCellLine(*screen, 2, false), c.second);
  }
}

// A second visit keeps what the first stored: every value starts from the session.
TEST_F(AfterSessionTest, ValuesStartFromTheSessionAndDoneKeepsThem) {
  auto session = finishedRun();
  auto info = session->additionInfo();
  info->setFeeling(3);
  info->setSurface(2);
  info->setWeather(4);
  info->setTemperature(Value(12.0));
  info->setNote("windy");
  // Saved before the screen is shown, so the screen starts from a session that already has stored
  // values, as on a second visit.
  ASSERT_TRUE(session->save());
  showScreen(session);
  EXPECT_EQ(screen->annotation.feeling, 3);
  EXPECT_EQ(screen->annotation.surface, 2);
  EXPECT_EQ(screen->annotation.weather, 4);
  EXPECT_EQ(screen->annotation.temperature, 12.0);
  EXPECT_EQ(screen->annotation.note, "windy");
  auto feelingCell = std::dynamic_pointer_cast<VXVisualOptionViewCell>(
      screen->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(0, 1)));
  // Feeling 3 happens to sit at index 3, but index and value are not the same thing: in the upload
  // test below, index 1 is sent as feelingId 5.
  EXPECT_EQ(feelingCell->visualOptionView()->selectedIndex(), 3);
  // The weather and temperature lines put their text into the description label and leave the
  // value label empty, hence the bar at the end.
  EXPECT_EQ(smallCellLine(*screen, 3, true), "Snowy|");
  EXPECT_EQ(smallCellLine(*screen, 3, false), "12 °C|");
  screen->onDoneButtonTapped();
  // The values are read from the session fetched by its id, not from the info object that this
  // test filled in itself.
  auto stored = reload(session->objectId())->additionInfo();
  EXPECT_EQ(stored->feeling(), 3);
  EXPECT_EQ(stored->surface(), 2);
  EXPECT_EQ(stored->weather(), 4);
  EXPECT_EQ(stored->note(), "windy");
}

// Done writes once: the annotation, the upload, the rule event, the notification and
// Apple Health happen at the first Done; a second Done only closes.
TEST_F(AfterSessionTest, DoneStoresUploadsOnceAndCloses) {
  auto session = finishedRun();
  showScreen(session);
  std::vector<std::string> posted;
  std::vector<Value> dates;
  // The observer stays registered across both Done taps, so the size of posted also proves that
  // the second one posts nothing.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyVXAfterSessionViewControllerDoneButtonTapped, nullptr,
      [&](const platform::Notification& n) {
        posted.push_back(n.name);
        dates.push_back(notifications::userObject(n));
      });
  // The engine is shared, so the test compares with the count before Done instead of assuming that
  // it starts at zero.
  const auto completedBefore =
      VXRuleEngine::defaultEngine()->hitCountOfEvent(kSessionCompletedEvent);
  tapItem(1, 1);  // the surface row's middle option: trail
  // Reports a choice in the feeling row, item 0, straight to the screen, passing that row's own
  // option view as the sender.
  screen->visualOptionViewDidSelectIndex(
      *std::dynamic_pointer_cast<VXVisualOptionViewCell>(
           screen->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(0, 1)))
           ->visualOptionView(),
      1);  // good
  screen->annotation.note = "first run";
  screen->onDoneButtonTapped();
  // The upload finishes after onDoneButtonTapped() has returned, so the request bodies and the
  // stored upload state may be read only after this wait.
  ASSERT_TRUE(waitForEnd());
  // Lets work still queued on the main loop run, so that a surplus close or notification would
  // show up in the counts below.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(closer->closes, 1);
  EXPECT_TRUE(screen->annotationSaved());
  ASSERT_EQ(posted.size(), 1u);
  // The notification carries a date, here 1400000000 seconds after 1970, and not the session
  // itself.
  ASSERT_TRUE(dates[0].isDate());
  EXPECT_EQ(dates[0].asDate().secondsSince1970, 1400000000);
  EXPECT_EQ(VXRuleEngine::defaultEngine()->hitCountOfEvent(kSessionCompletedEvent),
            completedBefore + 1);
  const auto bodies = fake.bodies();
  ASSERT_EQ(bodies.size(), 1u);
  const auto& uploads = bodies[0]["uploadSessions"].asArray();
  ASSERT_EQ(uploads.size(), 1u);
  const auto& extra = uploads[0]["additionalInfoData"];
  // Index 1 of the feeling row arrives as 5, while the middle option of the surface row, tapped
  // above, arrives as 2.
  EXPECT_EQ(extra["feelingId"].integerValue(), 5);
  EXPECT_EQ(extra["surfaceId"].integerValue(), 2);
  EXPECT_EQ(extra["notes"].stringValue(), "first run");
  auto stored = reload(session->objectId());
  // A successful upload clears the mark for another upload and leaves a positive global id; the
  // failed upload in the next test keeps the mark.
  EXPECT_FALSE(stored->shouldReUpload());
  EXPECT_GT(stored->globalId(), 0);

  delegate->take();
  screen->onDoneButtonTapped();
  platform::RunLoop::main().runUntilIdle();
  // Closing is the one thing that is repeated: this count goes from 1 to 2 while the counts of
  // bodies, notifications and events stay as they were.
  EXPECT_EQ(closer->closes, 2);
  // Together with the unchanged number of bodies, this rules out both a finished second upload and
  // one that has just begun.
  EXPECT_FALSE(sync->isSyncing());
  EXPECT_EQ(fake.bodies().size(), 1u);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(VXRuleEngine::defaultEngine()->hitCountOfEvent(kSessionCompletedEvent),
            completedBefore + 1);
}

TEST_F(AfterSessionTest, FailedUploadLeavesTheSessionMarkedWithItsAnnotation) {
  // Set before Done, so that the first and only upload of this test is answered with a server
  // error.
  fake.setAnswer([](const Value&) { return Reply::withStatus(500); });
  auto session = finishedRun();
  showScreen(session);
  screen->annotation.weather = 3;
  screen->onDoneButtonTapped();
  ASSERT_TRUE(waitForEnd());
  auto stored = reload(session->objectId());
  // The annotation is stored and the screen closes although the server refused the session; the
  // mark that remains says that an upload is still due.
  EXPECT_TRUE(stored->shouldReUpload());
  EXPECT_EQ(stored->additionInfo()->weather(), 3);
  EXPECT_EQ(closer->closes, 1);
}

// With automatic sharing off the user shares from the bar's share button and posts there: the
// screen closes as after Done, with the annotation stored, read back after the stores reopen.
TEST_F(AfterSessionTest, PostingFromTheShareScreenStoresTheAnnotation) {
  std::shared_ptr<FakeShareScreen> shareScreen;
  VXShareHandler::setSharedInstance(nullptr);
  // The factory captures the local shareScreen by reference, so it must not outlive this test; the
  // last two lines take the factory and the handler out again.
  VXShareHandler::setShareScreenFactory(
      [&](const std::shared_ptr<VXShareControllerBase>& controller,
          std::vector<std::shared_ptr<VXExternalSocialMediaChannel>> channels) {
        shareScreen = std::make_shared<FakeShareScreen>(controller, std::move(channels));
        return shareScreen;
      });
  auto session = finishedRun();
  showScreen(session);
  tapItem(1, 1);  // the surface row's middle option: trail
  // The note typed key by key, Share tapped right after the last key.
  auto text = noteTextView();
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(text->becomeFirstResponder());
  for (const char* key : {"h", "i", "l", "l", "s"})
    text->insertText(key);
  // Gives up the test's own reference to the text view, so that it does not keep the view alive
  // when the screen is closed.
  text.reset();
  auto nav = screen->navigationController();
  ASSERT_TRUE(tapBarButtonItem(*window, *nav->navigationBar(),
                               screen->navigationItem()->leftBarButtonItem()));  // share
  settle();
  ASSERT_TRUE(shareScreen);
  // The share screen is pushed onto the same navigation stack, so the after-session screen is
  // still beneath it when the post is made.
  ASSERT_EQ(nav->topViewController(), shareScreen->viewController());
  shareScreen->tapShare();
  settle();
  EXPECT_EQ(closer->closes, 1);
  EXPECT_TRUE(screen->annotationSaved());
  const auto id = session->objectId();
  // The test drops its session and the screen before the stores are reopened, so that what
  // reload() returns comes from the files and not from an object still held here. The id is copied
  // beforehand because it is needed afterwards.
  session.reset();
  closeScreen();
  reopenStores();
  auto stored = reload(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->additionInfo()->surface(), 2);
  EXPECT_EQ(stored->additionInfo()->note(), "hills");
  VXShareHandler::setShareScreenFactory(nullptr);
  VXShareHandler::setSharedInstance(nullptr);
}

// Done while the disk is full: the user is told, the screen stays with its values and nothing
// reports the session completed; Done once there is room stores it.
// Every store of the test, and every other SQLite file, is opened through a disk that can fill up.
class AfterSessionFullDiskTest : public AfterSessionTest {
 protected:
  // Being a member, it is constructed before SetUp() runs.
  FullDiskVfs disk;  // outlives the tear-down, which closes the files
};

TEST_F(AfterSessionFullDiskTest, DoneThatCannotSaveSaysSoAndKeepsTheScreen) {
  auto session = finishedRun();
  showScreen(session);
  screen->annotation.note = "kept";
  // The disk fills up after the session and the screen are ready, so the write that fails is the
  // one Done makes. Room is given back before the checks and the second Done.
  disk.full = true;
  // Goes through the bar button instead of calling onDoneButtonTapped(), so the way from the tap
  // to the handler is tested too.
  ASSERT_TRUE(tapBarButtonItem(*window, *screen->navigationController()->navigationBar(),
                               screen->navigationItem()->rightBarButtonItem()));  // Done
  settle();
  disk.full = false;
  EXPECT_EQ(closer->closes, 0);
  // The flag has to stay false after a failed save: once it is true, a further Done only closes
  // the screen and the note would be lost.
  EXPECT_FALSE(screen->annotationSaved());
  auto dialogs = platform::ui::Dialog::visibleDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialogs.front());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "Your activity could not be saved. Please try again.");
  // The alert is dismissed and settled before Done is tapped again; dismissing it must not touch
  // the typed note.
  alert->tapButtonAtIndex(0);
  settle();
  EXPECT_EQ(screen->annotation.note, "kept");
  ASSERT_TRUE(tapBarButtonItem(*window, *screen->navigationController()->navigationBar(),
                               screen->navigationItem()->rightBarButtonItem()));
  settle();
  EXPECT_EQ(closer->closes, 1);
  // As after sharing, the session and the screen are let go before the stores are reopened, so the
  // note is read back from the files.
  const auto id = session->objectId();
  session.reset();
  closeScreen();
  reopenStores();
  auto stored = reload(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->additionInfo()->note(), "kept");
}

TEST_F(AfterSessionTest, ManualSessionJoinsTheUsersList) {
  // Not in the user's list yet: a sync would not upload it.
  auto session = VXDatabaseSession::createObject();
  // Times are in milliseconds: 1500003600000 - 1500000000000 = 3600000, one hour, which agrees
  // with the duration set below.
  session->setStartUnixTimestamp(1500000000000);
  session->setEndUnixTimestamp(1500003600000);
  session->setDuration(3600000);
  session->setDistance(10000);
  session->setManuallyEntered(true);
  ASSERT_TRUE(session->save());
  showScreen(session);
  screen->onDoneButtonTapped();
  ASSERT_TRUE(waitForEnd());
  // Only the user's own sessions are uploaded: it joined the list.
  ASSERT_EQ(fake.bodies().size(), 1u);
  EXPECT_EQ(fake.bodies()[0]["uploadSessions"].asArray().size(), 1u);
}

// The picker item comes and goes inside batch updates; the other picker replaces it in place.
TEST_F(AfterSessionTest, PickerStates) {
  showScreen(finishedRun());
  auto& view = *screen->collectionView();
  struct Step {
    std::function<void()> action;
    std::uint64_t status;
    int items;
  };
  // Status 1 is the picker of item 2, status 2 that of item 3, and 0 means none. An open picker is
  // one more item, so the section has 5 items instead of 4. The steps build on each other and
  // cannot be reordered: the fourth, for example, replaces the picker that the third opened. The
  // last two hide a picker when none is open, which must change nothing.
  const Step steps[] = {
      {[&] { tapItem(2, 1); }, 1, 5},
      {[&] { tapItem(2, 1); }, 0, 4},
      {[&] { tapItem(2, 1); }, 1, 5},
      {[&] { tapItem(3, 1); }, 2, 5},
      {[&] { tapItem(1, 1); }, 0, 4},  // a surface option hides it
      {[&] { tapItem(3, 1); }, 2, 5},
      {[&] { tapItem(0, 2); }, 0, 4},  // editing the note hides it
      {[&] { screen->hideCurrentlyVisiblePicker(); }, 0, 4},
      {[&] { screen->hideCurrentlyVisiblePicker(); }, 0, 4},
  };
  // Numbers the steps from 0 in failure messages, because several of them perform the same tap.
  int n = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(n++);
    s.action();
    EXPECT_EQ(screen->currentPickerStatus(), s.status);
    EXPECT_EQ(view.numberOfItemsInSection(1), s.items);
  }
}

// The weather wheel inside the list answers the finger and the mouse wheel as the user gives
// them: a tap on the row under the band, a drag up by a row, a wheel notch; the list stays put.
TEST_F(AfterSessionTest, TheWeatherWheelTurnsByTapDragAndMouseWheel) {
  showScreen(finishedRun());
  tapItem(3, 1);
  // Item 4 of section 1 is the picker itself and exists only while a picker is open, so the tap
  // above has to come first.
  auto cell = std::dynamic_pointer_cast<VXPickerCollectionViewCell>(
      screen->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(4, 1)));
  ASSERT_NE(cell, nullptr);
  auto both = std::dynamic_pointer_cast<VXWeatherAndTemperaturePickerView>(cell->pickerView());
  ASSERT_NE(both, nullptr);
  auto wheel = both->weatherPicker()->pickerView();
  const double row = both->weatherPicker()->rowHeight();
  // The middle of the wheel, where the selected row sits. Converting to a null view gives window
  // coordinates, which the synthesized touches need.
  const auto band =
      wheel->convertPointToView({wheel->bounds().midX(), wheel->bounds().midY()}, nullptr);
  // Read after the picker has opened, so that scrolling caused by opening it does not count as
  // movement of the list.
  const double listOffset = screen->collectionView()->contentOffset().y;
  // A weather below 1 counts as 1. Starting from 1, the tap leads to 2, the drag to 3 and the
  // wheel notch back to 2.
  const std::int64_t before = std::max<std::int64_t>(screen->annotation.weather, 1);
  ASSERT_LE(before, 3) << "two rows under the preset";

  platform::ui::TouchSynthesizer(*window).tap({band.x, band.y + row});
  settle();
  EXPECT_EQ(screen->annotation.weather, before + 1) << "a tap on the row under the band";
  EXPECT_EQ(screen->currentPickerStatus(), 2) << "the picker stays open";

  // From half a row below the middle to half a row above it, the finger travels exactly one row.
  platform::ui::TouchSynthesizer(*window).drag({band.x, band.y + row / 2},
                                               {band.x, band.y - row / 2}, 10, 2.0);
  settle();
  EXPECT_EQ(screen->annotation.weather, before + 2) << "a drag up by a row";

  // The pointer is over the wheel, which lies inside a list that can scroll as well; the last
  // check shows that the list did not take the notch.
  ASSERT_TRUE(platform::ui::desktop::scrollAt(*window, band, 0,
                                              -platform::ui::desktop::kPointsPerWheelNotch));
  settle();
  EXPECT_EQ(screen->annotation.weather, before + 1) << "a notch of the wheel turns back a row";
  EXPECT_EQ(screen->collectionView()->contentOffset().y, listOffset) << "the list stays put";
}

TEST_F(AfterSessionTest, PickerValuesUpdateTheCells) {
  showScreen(finishedRun());
  tapItem(3, 1);
  auto picker = std::dynamic_pointer_cast<VXPickerCollectionViewCell>(
      screen->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(4, 1)));
  ASSERT_NE(picker, nullptr);
  // The type of a picker cell is not the picker status: the weather picker has type 0 but status
  // 2, the heart rate picker type 2 but status 1.
  EXPECT_EQ(picker->type(), 0u);
  auto both = std::dynamic_pointer_cast<VXWeatherAndTemperaturePickerView>(picker->pickerView());
  // The wheels tell the screen's annotation editor.
  both->weatherPicker()->delegate()->pickerViewDidChangeCurrentValue(*both->weatherPicker(), 2, 0);
  // Calls the delegate as a turned wheel would. A value below zero checks that the sign survives
  // into the annotation and the text.
  both->temperaturePicker()->delegate()->pickerViewDidChangeCurrentValue(*both->temperaturePicker(),
                                                                         -4, 0);
  settle();
  EXPECT_EQ(screen->annotation.weather, 2);
  EXPECT_EQ(screen->annotation.temperature, -4);
  // Changing weather and temperature must also leave a note that the dehydration value is out of
  // date.
  EXPECT_TRUE(screen->annotation.shouldRecalculateDehydration);
  EXPECT_EQ(smallCellLine(*screen, 3, true), "Cloudy|");
  EXPECT_EQ(smallCellLine(*screen, 3, false), "-4 °C|");
  // The other picker takes the place of the first in item 4, so the cell is looked up again and
  // its type now tells the two apart.
  tapItem(2, 1);
  picker = std::dynamic_pointer_cast<VXPickerCollectionViewCell>(
      screen->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(4, 1)));
  EXPECT_EQ(picker->type(), 2u);
  // The last argument is the wheel's component: 0 sets the average and 1 the maximum, as the two
  // texts below show.
  screen->pickerViewDidChangeCurrentValue(
      *std::dynamic_pointer_cast<VXBasePickerView>(picker->pickerView()), 150, 0);
  screen->pickerViewDidChangeCurrentValue(
      *std::dynamic_pointer_cast<VXBasePickerView>(picker->pickerView()), 180, 1);
  settle();
  EXPECT_EQ(smallCellLine(*screen, 2, true), "AVG|150 bpm");
  EXPECT_EQ(smallCellLine(*screen, 2, false), "MAX|180 bpm");
}

// A short run's title is in the large unit, miles or kilometres, never in feet or metres.
TEST_F(AfterSessionTest, AShortRunIsTitledInMilesOrKilometres) {
  for (bool metric : {false, true}) {
    SCOPED_TRACE(metric ? "metric" : "imperial");
    // Set before the screen is made, since the title is expected in this unit as soon as the
    // screen shows.
    VXSettings::settings()->set(settings::isMetric, metric);
    auto session = finishedRun();
    session->setDistance(370);  // 0.23 miles
    ASSERT_TRUE(session->save());
    showScreen(session);
    // 370 m are 0.37 km, shown as 0.4, and about 0.23 miles, shown as 0.2.
    EXPECT_EQ(screen->title(), metric ? "0.4 km 00:30:45" : "0.2 mi 00:30:45");
    // The screen is closed in each pass so that the next one builds its title anew in the other
    // unit.
    closeScreen();
  }
}

TEST_F(AfterSessionTest, NoteHeightsAndReturn) {
  showScreen(finishedRun());
  auto text = noteTextView();
  ASSERT_NE(text, nullptr);
  text->setText("short");
  // The change is reported by hand after setText(), in the way typing would report it, so that the
  // screen works out the height for the new text.
  text->delegate()->textViewDidChange(*text);
  // A short note gets the fixed height of 50, the same as in the layout test, with an inset of 8
  // at the top. A long one takes the height of the text view and no top inset.
  EXPECT_EQ(screen->currentAdditionalInfoNoteCellSizeHeight(), 50);
  EXPECT_EQ(screen->currentAdditionalInfoNoteCellEdgeInsets().top, 8);
  text->setText("A long note about the run\nwith a second line\nand a third\nand a fourth one");
  text->delegate()->textViewDidChange(*text);
  EXPECT_GT(screen->currentAdditionalInfoNoteCellSizeHeight(), 40);
  EXPECT_EQ(screen->currentAdditionalInfoNoteCellSizeHeight(), text->frame().size.height);
  EXPECT_EQ(screen->currentAdditionalInfoNoteCellEdgeInsets().top, 0);
  // A return ends editing and is not inserted; the note is the text before it.
  text->setText("kept");
  // The range {4, 0} is an insertion at the end of the four letters of "kept". The answer false
  // keeps the line break out of the text.
  EXPECT_FALSE(text->delegate()->textViewShouldChangeTextInRange(*text, {4, 0}, "\n"));
  EXPECT_EQ(screen->annotation.note, "kept");
}

TEST_F(AfterSessionTest, KeyboardOffsetsAndDone) {
  showScreen(finishedRun());
  auto& view = *screen->collectionView();
  auto text = noteTextView();
  ASSERT_NE(text, nullptr);
  // Editing starts and settles before the offset is read, because focusing the note scrolls the
  // list; reading it earlier would compare with the wrong position.
  text->becomeFirstResponder();
  settle();
  // Where the list stood as the keyboard set off, after the note scrolled into sight.
  const auto before = view.contentOffset();
  // Done stays while the note is typed: it stores the note as it shows.
  EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->doneButton());
  // The frame begins at y 667 and is 216 high. The bottom inset expected below equals that height
  // and does not depend on where the frame starts.
  const Value info =
      Value::dictionary({{platform::ui::kUIKeyboardFrameBeginUserInfoKey,
                          platform::ui::stringFromRect(platform::graphics::Rect(0, 667, 375, 216))},
                         {platform::ui::kUIKeyboardAnimationDurationUserInfoKey, 0.25}});
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post({platform::ui::kUIKeyboardWillShowNotification, nullptr, nullptr, info});
  settle();
  EXPECT_EQ(view.contentInset().bottom, 216);
  // The screen remembers the offset at the moment the keyboard announces itself, before its own
  // inset moves anything.
  EXPECT_EQ(screen->contentOffsetBeforeKeyboardShown(), before);
  center.post({platform::ui::kUIKeyboardWillHideNotification, nullptr, nullptr, info});
  settle();
  EXPECT_EQ(view.contentInset().bottom, 0);
  EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->doneButton());
}

TEST_F(AfterSessionTest, FactoryMakesTheScreenForTheActivityScreens) {
  auto factory = VXRegisterAfterSessionScreen();
  // Registering also installs the factory: the activity screens must find the very object that the
  // call returned.
  ASSERT_EQ(VXActivityServices::afterSessionScreens(), factory);
  // A null session gives no screen rather than an empty one.
  EXPECT_EQ(factory->afterSessionViewControllerForSession(nullptr, nullptr), nullptr);
  int closed = 0;
  auto session = finishedRun();
  auto made = std::dynamic_pointer_cast<VXAfterSessionViewController>(
      factory->afterSessionViewControllerForSession(
          session, [&](const std::shared_ptr<VXDatabaseSession>& s, std::function<void()>) {
            EXPECT_EQ(s, session);
            ++closed;
          }));
  ASSERT_NE(made, nullptr);
  // This screen is never put into a window, so its view has to be loaded by hand before Done is
  // used.
  made->loadViewIfNeeded();
  made->onDoneButtonTapped();
  // The close callback runs within onDoneButtonTapped() itself, before the upload has ended;
  // nothing is waited for up to here.
  EXPECT_EQ(closed, 1);
  // The upload is still allowed to end here, so that it does not run on into the tear-down of the
  // fixture.
  ASSERT_TRUE(waitForEnd());
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// A fixture JPEG in the image picker's library folder: "Choose Photo" stores it with
// the session and the strip shows it at once.
class AfterSessionPhotoTest : public AfterSessionTest {
 protected:
  void SetUp() override {
    AfterSessionTest::SetUp();
    // A gradient instead of a flat colour. Hue runs from 0.3 to just under 0.5 and brightness from
    // 0.4 to just under 0.8, so both stay within 0 to 1 across the 600 by 400 pixels.
    platform::graphics::Bitmap bitmap(600, 400);
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 600; ++x)
        bitmap.setPixel(x, y,
                        platform::graphics::Color::hsba(0.3 + x / 3000.0, 0.5, 0.4 + y / 1000.0)
                            .premultipliedArgb());
    auto jpeg = platform::graphics::encodeJpeg(bitmap, 0.9);
    ASSERT_TRUE(jpeg);
    ASSERT_TRUE(platform::writeFileAtomically((library.path() / "IMG_0001.jpg").string(), *jpeg));
    // Points the image picker at the temporary folder, so that its one item is the picture just
    // written.
    platform::UserDefaults::standardUserDefaults()->setObject(
        Value(library.path().string()), platform::imagepicker::kLibraryFolderSettingKey);
  }
  // User defaults outlive a test, so both folder settings are removed, including the camera one
  // that a single test sets; otherwise later tests would be led to this folder.
  void TearDown() override {
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        platform::imagepicker::kLibraryFolderSettingKey);
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        platform::imagepicker::kCameraFolderSettingKey);
    AfterSessionTest::TearDown();
  }
  // As a member it exists before SetUp() writes the picture and is destroyed after TearDown() has
  // removed the settings that name it.
  TempDir library{"kv-after-session-library"};
};

TEST_F(AfterSessionPhotoTest, ChosenPhotoIsStoredAndShown) {
  auto session = finishedRun();
  showScreen(session);
  auto photos = std::dynamic_pointer_cast<VXAfterSessionGeoImageCell>(
      screen->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
  // With a camera the sheet offers to take a photo; without one, only to choose one.
  auto defaults = platform::UserDefaults::standardUserDefaults();
  // Setting a camera folder is what makes a camera available here. The sheet then has 3 buttons,
  // and 2 once the setting is removed.
  defaults->setObject(Value(library.path().string()),
                      platform::imagepicker::kCameraFolderSettingKey);
  photos->takeGeoImagePressed();
  auto sheet = screen->photoSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->numberOfButtons(), 3);
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->firstOtherButtonIndex()), "Take Photo");
  // The first sheet is cancelled and settled before the next is asked for, so that photoSheet()
  // below returns the one made without a camera.
  sheet->tapButtonAtIndex(sheet->cancelButtonIndex());
  settle();
  defaults->removeObjectForKey(platform::imagepicker::kCameraFolderSettingKey);
  photos->takeGeoImagePressed();
  sheet = screen->photoSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->numberOfButtons(), 2);
  EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->firstOtherButtonIndex()), "Choose Photo");
  sheet->tapButtonAtIndex(sheet->firstOtherButtonIndex());
  settle();
  auto picker = std::dynamic_pointer_cast<platform::imagepicker::ImagePickerController>(
      window->rootViewController()->presentedViewController());
  ASSERT_NE(picker, nullptr);
  ASSERT_EQ(picker->items().size(), 1u);
  picker->pickItemAtIndex(0);
  // Storing the photo goes on after the pick returns, so the test polls the stored session until
  // an image appears, with a limit of 60. The strip and the presented controller are checked only
  // after that.
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return !reload(session->objectId())->geoImageInfo()->geoImages().empty(); }, 60));
  settle();
  EXPECT_EQ(window->rootViewController()->presentedViewController(), nullptr);
  EXPECT_EQ(photos->addedSessionImages().size(), 1u);
  // This event is what keeps the add-photo hint away later on, as the hint test shows by reporting
  // it directly.
  EXPECT_TRUE(
      VXRuleEngine::defaultEngine()->didEventEverOccur(kAfterSessionScreenGeoTagAddedEvent));
}

TEST_F(AfterSessionPhotoTest, CancelledSheetAndPickerStoreNothing) {
  auto session = finishedRun();
  showScreen(session);
  VXAfterSessionGeoImageCell* photos = nullptr;
  auto cell = std::dynamic_pointer_cast<VXAfterSessionGeoImageCell>(
      screen->collectionView()->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
  // A plain pointer borrowed from cell, which stays in scope to the end and so keeps the photo
  // strip alive for both requests.
  photos = cell.get();
  screen->afterSessionGeoImageCellWantsToAddGeoImage(*photos);
  // There are two ways out, the sheet and then the picker; after either one nothing may remain
  // presented on the root controller.
  screen->photoSheet()->tapButtonAtIndex(screen->photoSheet()->cancelButtonIndex());
  settle();
  EXPECT_EQ(window->rootViewController()->presentedViewController(), nullptr);
  screen->afterSessionGeoImageCellWantsToAddGeoImage(*photos);
  screen->photoSheet()->tapButtonAtIndex(screen->photoSheet()->firstOtherButtonIndex());
  settle();
  auto picker = std::dynamic_pointer_cast<platform::imagepicker::ImagePickerController>(
      window->rootViewController()->presentedViewController());
  ASSERT_NE(picker, nullptr);
  picker->cancel();
  settle();
  EXPECT_EQ(window->rootViewController()->presentedViewController(), nullptr);
  // Neither the stored session nor the strip on the screen may have gained a picture.
  EXPECT_TRUE(reload(session->objectId())->geoImageInfo()->geoImages().empty());
  EXPECT_TRUE(cell->addedSessionImages().empty());
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// The add-photo hint shows at the second appearance of the screen ever, only while no
// photo was ever added here.
TEST_F(AfterSessionTest, AddPhotoHintAtTheSecondAppearance) {
  struct Case {
    bool photoAddedBefore;
    bool shown;
  };
  // Without an earlier photo the three appearances give no hint, hint, no hint; with one, the hint
  // stays away at all three.
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.photoAddedBefore);
    // The engine is dropped before its files are removed, so that the count of appearances starts
    // anew in each pass and nothing carries over from other tests.
    VXRuleEngine::resetDefaultEngine();
    removeRuleStoreFiles();
    // Reporting the event stands for a photo added on an earlier visit, without going through the
    // picker.
    if (c.photoAddedBefore)
      VXRuleEngine::defaultEngine()->reportEvent(kAfterSessionScreenGeoTagAddedEvent);
    showScreen(finishedRun());
    EXPECT_EQ(screen->geotagHintBubble(), nullptr);
    // Closing between the visits makes the next showScreen() count as a new appearance.
    closeScreen();
    showScreen(finishedRun());
    EXPECT_EQ(screen->geotagHintBubble() != nullptr, c.shown);
    if (c.shown) {
      // A tap into the values hides it and frees the overlay slot.
      tapItem(0, 1);
      EXPECT_EQ(screen->geotagHintBubble(), nullptr);
      EXPECT_TRUE(VXOverlayManager::sharedInstance()->canShowOverlay());
    }
    closeScreen();
    // The third appearance must stay without a hint, even in the pass where the second one showed
    // it.
    showScreen(finishedRun());
    EXPECT_EQ(screen->geotagHintBubble(), nullptr);
    closeScreen();
  }
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// With automatic sharing on and the internet reachable Done asks for the share screen;
// without one in this build nothing is pushed and the screen closes, once.
TEST_F(AfterSessionTest, DoneWithoutAShareScreenCloses) {
  // Set before the screen is shown, because it also decides about the bar: with automatic sharing
  // the share button on the left is absent, while the layout test finds one there.
  VXSettings::settings()->set(settings::showShareViewAutomatically, true);
  auto reachability = std::make_shared<VXInternetReachabilityModule>();
  reachability->setIsInternetReachable(true);
  // The screen reads reachability through the shared instance, so the module prepared here is
  // installed before Done is tapped.
  reachability->setSharedInstance(reachability);
  showScreen(finishedRun());
  EXPECT_EQ(screen->navigationItem()->leftBarButtonItem(), nullptr);
  screen->onDoneButtonTapped();
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(closer->closes, 1);
  // The one controller left on the stack is the screen itself, so no share screen was pushed.
  EXPECT_EQ(screen->navigationController()->viewControllers().size(), 1u);
  // Taken out again so that later tests do not inherit a reachable internet.
  reachability->setSharedInstance(nullptr);
}

}  // namespace
}  // namespace kv::test
