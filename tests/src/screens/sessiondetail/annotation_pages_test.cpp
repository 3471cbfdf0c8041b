/*
 * Drives the pictures tab and the manual page of a stored session as a user would, in a real
 * window with a navigation controller. A test stores a session, shows a page, then taps rows,
 * turns wheels, types or leaves the page, sometimes by calling the delegate method a control would
 * call. The outcome is read in the page's sections and rows, in the session loaded again from the
 * store, in the bodies the fake server received or in reference pictures. Work that ends on
 * another queue is waited for through the run loop before it is checked.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/notification_center.h"
#include "platform/imagepicker/image_picker_controller.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_session_detail_additional_info_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_manual_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_notifications.h"
#include "src/uikit/pickers/vx_icon_picker_view.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"
#include "tests/src/screens/sessiondetail/after_session_fixture.h"

using platform::Value;
using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::ui::IndexPath;

namespace kv::test {
namespace {

// The pictures tab or the manual page of a stored session, alone in a phone-sized window.
class AnnotationPageTest : public AfterSessionTest {
 protected:
  void SetUp() override {
    AfterSessionTest::SetUp();
    // Leaving a changed page starts a sync, which would upload the sessions of the cases
    // before while the next one is changed: the syncs here upload nothing, except where the
    // upload is what a test checks.
    sync->setEnableUpload(false);
  }
  // The page is let go before the base fixture takes down what the page works with.
  void TearDown() override {
    page.reset();
    AfterSessionTest::TearDown();
  }
  // Shows a page of the given kind. The session is set before the page enters the window, so its
  // first load already has the rows. The typed pointer is returned for calls of that one page
  // kind, while the same page is kept in the fixture for the helpers.
  template <typename P>
  std::shared_ptr<P> show(const std::shared_ptr<VXDatabaseSession>& session) {
    auto shown = std::make_shared<P>();
    shown->setSession(session);
    page = shown;
    nav = std::make_shared<platform::ui::NavigationController>(shown);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
    // The page looks for the session's photos in a loop of its own. Waiting for its end, at most
    // 30 seconds, keeps late photos from changing the page in the middle of a test; the settle
    // after it lets the page take in the result.
    EXPECT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return !page->sessionGeoImagesLoopIsRunning(); }, 30));
    settle();
    return shown;
  }
  // The rows of a section by what they are, for comparing orders.
  std::vector<std::string> rowNames(std::int64_t identifier) {
    std::vector<std::string> names;
    auto items = page->dataSource()->sectionForIdentifier(identifier);
    // A section that is not in the list gives no names, which a comparison then shows as a
    // difference.
    if (!items)
      return names;
    for (const auto& item : *items) {
      auto row = item.asObjectOf<VXSessionDetailData>();
      if (!row)
        names.push_back("?");
      else if (!row->optionImageNames.empty())
        names.push_back(row->optionImageNames[0][0].rfind("ic_feeling", 0) == 0 ? "feeling"
                                                                                : "surface");
      else
        names.push_back(row->valueString.value_or(row->valueImageName.value_or("-")));
    }
    return names;
  }
  // Taps a row through the window, so that hit testing and selection run as for a finger. The row
  // is named by its section's identifier, since a section's index moves when the picker opens. A
  // failed assertion in here ends just this helper, not the test that called it.
  void tap(std::int64_t identifier, int item) {
    auto section = page->dataSource()->indexPathSectionForIdentifer(identifier);
    ASSERT_TRUE(section);
    auto& view = *page->collectionView();
    auto attributes = view.layoutAttributesForItemAtIndexPath(
        IndexPath::forItem(item, static_cast<int>(*section)));
    ASSERT_TRUE(attributes);
    // Scroll and layout come before the conversion: the frame is in the list's content, and its
    // place in the window is right only once the list has stopped where the tap will find it.
    view.scrollRectToVisible(attributes->frame, false);
    window->layoutIfNeeded();
    const auto centre =
        view.convertPointToView({attributes->frame.midX(), attributes->frame.midY()}, nullptr);
    platform::ui::TouchSynthesizer(*window).tap(centre);
    settle();
  }
  // Gives null when the item is not a chooser. A section that is missing is looked up as section
  // 0, so callers assert the result before they use it.
  std::shared_ptr<VXExpandCollectionViewCell> chooserCell(std::int64_t identifier, int item) {
    auto section = page->dataSource()->indexPathSectionForIdentifer(identifier);
    return std::dynamic_pointer_cast<VXExpandCollectionViewCell>(
        page->collectionView()->cellForItemAtIndexPath(
            IndexPath::forItem(item, static_cast<int>(section.value_or(0)))));
  }
  // Null while the picker is closed, as its section is in the list only while it is open.
  std::shared_ptr<VXWeatherAndTemperaturePickerView> picker(std::int64_t identifier) {
    auto section = page->dataSource()->indexPathSectionForIdentifer(identifier);
    if (!section)
      return nullptr;
    auto cell = std::dynamic_pointer_cast<VXPickerCollectionViewCell>(
        page->collectionView()->cellForItemAtIndexPath(
            IndexPath::forItem(0, static_cast<int>(*section))));
    return cell ? std::dynamic_pointer_cast<VXWeatherAndTemperaturePickerView>(cell->pickerView())
                : nullptr;
  }
  // The page leaves the screen as when another screen is pushed over it.
  void leave() {
    // Pushed without animation, so the page has left once the run loop has settled. It stays in
    // the stack, and comeBack shows the same page again.
    nav->pushViewController(std::make_shared<platform::ui::ViewController>(), false);
    settle();
  }
  void comeBack() {
    nav->popViewControllerAnimated(false);
    settle();
  }
  // Loads the session anew rather than asking the page's own object, so a test sees what was
  // really stored. Null when the session is gone.
  std::shared_ptr<VXDatabaseAdditionalSessionInfo> storedInfo(const std::string& objectId) {
    auto stored = reload(objectId);
    return stored ? stored->additionInfo() : nullptr;
  }

  std::shared_ptr<platform::ui::NavigationController> nav;
  // Held by the type both pages share, so that one set of helpers serves the two of them.
  std::shared_ptr<VXSessionAnnotationPage> page;
};

using Pictures = VXSessionDetailAdditionalInfoViewController;
using Manual = VXSessionDetailManualViewController;

// The surface is offered for sport type 1 but not for the first indoor type. The note comes last
// either way, so its index follows the count of rows: 2 of three rows, 1 of two.
TEST_F(AnnotationPageTest, IndoorAndOutdoorAnnotationRows) {
  const auto indoor = VXSportTypesHelper::arrayWithKestravonIndoorSportTypes(true);
  ASSERT_FALSE(indoor.empty());
  struct Case {
    std::int64_t sportType;
    std::vector<std::string> rows;
  } cases[] = {{1, {"feeling", "surface", ""}}, {indoor.front(), {"feeling", ""}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sportType);
    auto session = finishedRun();
    session->setSportType(c.sportType);
    ASSERT_TRUE(session->save());
    show<Pictures>(session);
    EXPECT_EQ(page->dataSource()->sectionIdentifiers(), (std::vector<std::int64_t>{0, 2, 3}));
    EXPECT_EQ(rowNames(Pictures::kAnnotationSection), c.rows);
    EXPECT_EQ(page->currentNoteCellIndex(), static_cast<int>(c.rows.size()) - 1);
    // Each case has its own session and window; this one is closed before the next is shown.
    closeScreen();
  }
}

TEST_F(AnnotationPageTest, ChooserStoresByRowNotByPosition) {
  // Widening one chooser moves the other; what is stored follows the row that was chosen.
  struct Case {
    int tappedItem;
    long position;
    // The stored value is not the position: the feeling's position 1 stores 5 and its position 2
    // stores 2, the surface's position 1 stores 4 and its position 4 stores 5. The other field
    // must stay 0, which would fail if the pick went to the wrong row.
    std::int64_t feeling, surface;
  } cases[] = {{0, 1, 5, 0}, {1, 1, 0, 4}, {1, 4, 0, 5}, {0, 2, 2, 0}};
  for (const auto& c : cases) {
    // Item and position in one number: 14 is item 1, position 4.
    SCOPED_TRACE(c.tappedItem * 10 + c.position);
    auto session = finishedRun();
    show<Pictures>(session);
    tap(Pictures::kAnnotationSection, c.tappedItem);
    ASSERT_TRUE(page->visualOptionViewIsVisible());
    EXPECT_TRUE(page->collectionView()->isUserInteractionEnabled());
    // Three rows have become two: the widened chooser, and the other chooser has made way.
    EXPECT_EQ(rowNames(Pictures::kAnnotationSection).size(), 2u);
    // The widened chooser now sits at position 0, whichever it is; configured again there,
    // its cell carries position 0.
    page->collectionView()->reloadData();
    settle();
    auto cell = chooserCell(Pictures::kAnnotationSection, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->tag(), 0);
    // Called as the cell calls its delegate. The cell's tag is 0 for the feeling and the surface
    // alike, so the page has to find the row by the cell itself.
    page->collectionViewCellDidSelectPosition(*cell, c.position);
    settle();
    EXPECT_FALSE(page->visualOptionViewIsVisible());
    EXPECT_EQ(rowNames(Pictures::kAnnotationSection),
              (std::vector<std::string>{"feeling", "surface", ""}));
    // The store is written on its own queue: waited for, generously for a loaded machine.
    platform::RunLoop::main().runUntil(
        [&] {
          auto stored = storedInfo(session->objectId());
          return stored && stored->feeling() == c.feeling && stored->surface() == c.surface;
        },
        60);
    // The result of the wait is not asserted: after a timeout the comparisons here fail and show
    // the values that were stored instead.
    auto info = storedInfo(session->objectId());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->feeling(), c.feeling);
    EXPECT_EQ(info->surface(), c.surface);
    // The change goes up with the next sync.
    auto stored = reload(session->objectId());
    // One of three signs is enough: the session has no global id yet, it carries an update time,
    // or it is flagged to go up again.
    EXPECT_TRUE(stored->globalId() == 0 || stored->updatedUnixTimestamp() > 0 ||
                stored->shouldReUpload());
    closeScreen();
  }
}

// Opening the wheels is no choice. The wheel stands at 1 while the store still says 0, and the
// page is neither marked nor reported as changed until a wheel tells of a turn.
TEST_F(AnnotationPageTest, UnsetWeatherOpensThePickerAtItsFirstRowWithoutStoring) {
  auto session = finishedRun();
  show<Pictures>(session);
  int reports = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionDetailInfoChangedWeather, nullptr,
      [&](const platform::Notification&) { ++reports; });
  tap(Pictures::kWeatherSection, 0);
  // The picker's section, identifier 1, comes in between the weather row's section and the
  // annotations, and leaves again when it is closed.
  EXPECT_EQ(page->dataSource()->sectionIdentifiers(), (std::vector<std::int64_t>{0, 1, 2, 3}));
  auto wheels = picker(Pictures::kPickerSection);
  ASSERT_TRUE(wheels);
  EXPECT_EQ(wheels->weatherPicker()->currentValue(), 1);
  EXPECT_FALSE(page->markedForUpload());
  EXPECT_EQ(storedInfo(session->objectId())->weather(), 0);
  EXPECT_EQ(reports, 0);

  // The wheels tell the page's annotation editor.
  wheels->weatherPicker()->delegate()->pickerViewDidChangeCurrentValue(*wheels->weatherPicker(), 3,
                                                                       0);
  wheels->temperaturePicker()->delegate()->pickerViewDidChangeCurrentValue(
      *wheels->temperaturePicker(), -7, 0);
  settle();
  // Two values changed but one report came: the temperature does not post the weather's
  // notification.
  EXPECT_EQ(reports, 1);
  auto info = storedInfo(session->objectId());
  EXPECT_EQ(info->weather(), 3);
  EXPECT_EQ(info->temperature().doubleValue(), -7);
  // The weather row shows the picture for the stored number, and the temperature row shows its
  // value with the unit, so both rows were refreshed while the picker stayed open.
  EXPECT_EQ(rowNames(Pictures::kWeatherSection)[0], "ic_weather_3_multi");
  EXPECT_EQ(rowNames(Pictures::kWeatherSection)[1], "-7 °C");
  // A second tap on the weather row closes the picker.
  tap(Pictures::kWeatherSection, 0);
  EXPECT_EQ(page->dataSource()->sectionIdentifiers(), (std::vector<std::int64_t>{0, 2, 3}));
}

TEST_F(AnnotationPageTest, LeavingAfterAChangeSyncsOnceAndTheServerGetsTheAnnotation) {
  // The fixture turned uploads off; here the upload is what is checked, so it is turned on before
  // the page is shown.
  sync->setEnableUpload(true);
  auto session = finishedRun();
  show<Pictures>(session);
  leave();
  ASSERT_FALSE(sync->isSyncing());
  EXPECT_TRUE(fake.bodies().empty());  // no change, no sync
  comeBack();

  // The comma keeps the order: the tap opens the picker, and just then is there a cell to take the
  // wheels from.
  auto wheels = (tap(Pictures::kWeatherSection, 0), picker(Pictures::kPickerSection));
  ASSERT_TRUE(wheels);
  wheels->weatherPicker()->delegate()->pickerViewDidChangeCurrentValue(*wheels->weatherPicker(), 4,
                                                                       0);
  // Looked up with the picker open, when the sections are 0, 1, 2, 3 and identifier 2 is at index
  // 2. With the picker closed it would be at index 1, so an index taken before the tap would miss
  // the note.
  auto note = page->collectionView()->cellForItemAtIndexPath(
      IndexPath::forItem(page->currentNoteCellIndex(),
                         static_cast<int>(*page->dataSource()->indexPathSectionForIdentifer(2))));
  auto text = std::dynamic_pointer_cast<VXAdditionalInfoNoteCell>(note)->textView.lock();
  text->setText("Hill repeats");
  // The text was set without keys, so the end of the editing is told by hand for the page to take
  // the note over.
  text->delegate()->textViewDidEndEditing(*text);
  leave();
  // Leaving starts the sync, which runs on its own; the server's bodies are read after it has
  // ended.
  ASSERT_TRUE(waitForEnd());
  const auto bodies = fake.bodies();
  // Weather and note changed separately, yet one request went out, with one session that holds
  // both.
  ASSERT_EQ(bodies.size(), 1u);
  const auto& uploads = bodies[0]["uploadSessions"].asArray();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0]["additionalInfoData"]["weatherId"].integerValue(), 4);
  EXPECT_EQ(uploads[0]["additionalInfoData"]["notes"].stringValue(), "Hill repeats");
}

// The return key is asked about through the delegate, as the text view would before it inserts the
// character. The page ends the editing and stores the note itself.
TEST_F(AnnotationPageTest, ReturnKeyEndsTheNoteAndStoresIt) {
  auto session = finishedRun();
  show<Pictures>(session);
  auto section = static_cast<int>(*page->dataSource()->indexPathSectionForIdentifer(2));
  auto cell = std::dynamic_pointer_cast<VXAdditionalInfoNoteCell>(
      page->collectionView()->cellForItemAtIndexPath(
          IndexPath::forItem(page->currentNoteCellIndex(), section)));
  ASSERT_TRUE(cell);
  auto text = cell->textView.lock();
  text->becomeFirstResponder();
  settle();
  // While the note is being edited a tap elsewhere can put the keyboard away; the page attaches
  // that recogniser when the editing begins.
  EXPECT_TRUE(page->keyboardDismissTapAttached());
  text->setText("Easy");
  // The range is the cursor after the four letters of "Easy" with nothing selected. The answer
  // false keeps the line break out of the text, so the stored note is "Easy" alone.
  EXPECT_FALSE(text->delegate()->textViewShouldChangeTextInRange(*text, {4, 0}, "\n"));
  settle();
  EXPECT_FALSE(text->isFirstResponder());
  EXPECT_EQ(storedInfo(session->objectId())->note(), "Easy");
  EXPECT_TRUE(page->markedForUpload());
}

// The note typed key by key, the last key just pressed, and the page left without ending the
// editing (another tab, or the app quits): the stored note has every key.
TEST_F(AnnotationPageTest, TheNoteKeepsItsLastKeyHoweverThePageIsLeft) {
  for (bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit" : "another tab");
    auto session = finishedRun();
    show<Pictures>(session);
    auto section = static_cast<int>(*page->dataSource()->indexPathSectionForIdentifer(2));
    // A real tap rather than becomeFirstResponder, so the editing begins the way it does for a
    // user.
    tap(2, page->currentNoteCellIndex());
    auto cell = std::dynamic_pointer_cast<VXAdditionalInfoNoteCell>(
        page->collectionView()->cellForItemAtIndexPath(
            IndexPath::forItem(page->currentNoteCellIndex(), section)));
    ASSERT_TRUE(cell);
    auto text = cell->textView.lock();
    ASSERT_TRUE(text->isFirstResponder());
    for (const char* key : {"H", "i", "l", "l", "s"})
      text->insertText(key);
    // Neither way ends the editing first: the one posts the notice that the app is about to quit,
    // the other covers the page with another screen.
    if (quit)
      platform::NotificationCenter::defaultCenter().post(
          platform::kUIApplicationWillTerminateNotification);
    else
      leave();
    settle();
    // The id is copied out, as the session is let go next. Everything the test holds of the page
    // and the session is dropped before the stores are opened again, so the note has to come from
    // what was written.
    const auto id = session->objectId();
    session.reset();
    text.reset();
    cell.reset();
    page.reset();
    nav.reset();
    closeScreen();
    reopenStores();
    EXPECT_EQ(storedInfo(id)->note(), "Hills");
  }
}

// A picked photo is stored by a worker after the picker has closed. If that succeeds the strip has
// the photo and the page is marked for upload; if the session is gone, the strip ends up empty and
// the page unmarked.
TEST_F(AnnotationPageTest, AFailedPhotoStoreLeavesTheStripAndMarksNothing) {
  struct Case {
    bool sessionGone;
    std::size_t added;
    bool marked;
  } cases[] = {{false, 1, true}, {true, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sessionGone);
    auto session = finishedRun();
    auto shown = show<Pictures>(session);
    int added = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifySessionDetailAddedPicture, nullptr, [&](const platform::Notification&) { ++added; });
    if (c.sessionGone) {
      // Deleted through a second object loaded for the purpose, so the page goes on holding its
      // own session and learns of the loss when the photo cannot be stored.
      auto doomed = reload(session->objectId());
      ASSERT_TRUE(doomed->deleteObject());
    }
    // The picker is really presented, since the test goes on to check that finishing it takes it
    // off the page again.
    auto pickerController = std::make_shared<platform::imagepicker::ImagePickerController>();
    shown->presentViewController(pickerController, false);
    settle();
    Bitmap bitmap(64, 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        bitmap.setPixel(x, y, 0xff3366aau);
    auto photo = Image::withBitmap(std::move(bitmap), 1);
    // Only an original picture is given, with no edited one, and the editor is called as the
    // picker's delegate.
    shown->annotationEditor()->imagePickerControllerDidFinishPickingMediaWithInfo(
        *pickerController,
        Value::dictionary(
            {{platform::imagepicker::kImagePickerControllerOriginalImage, Value(photo)}}));
    ASSERT_TRUE(
        platform::RunLoop::main().runUntil([&] { return !shown->presentedViewController(); }, 30));
    settle();
    // The store runs on a worker; its answer comes back through the run loop.
    platform::RunLoop::main().runUntil(
        [&] {
          return shown->markedForUpload() == c.marked &&
                 shown->numberOfAddedSessionImages() == c.added;
        },
        30);
    settle();
    EXPECT_EQ(shown->numberOfAddedSessionImages(), c.added);
    EXPECT_EQ(shown->markedForUpload(), c.marked);
    // The strip draws from the editor's photos while the count above is the page's own; the two
    // have to agree after a success and after a failure.
    EXPECT_EQ(shown->annotationEditor()->photos()->picturesViewNumberOfItemsInView(
                  *shown->picturesView()),
              static_cast<int>(c.added));
    closeScreen();
  }
}

// Checks the texts of the details rows and the sections of a manually entered session. Identifier
// 2, the picker's, is missing from the list while the picker is closed.
TEST_F(AnnotationPageTest, ManualPageRows) {
  auto session = finishedRun(150.5, 171);
  session->setManuallyEntered(true);
  // In milliseconds. The 999 at the end do not change the minute, so the start time reads the same
  // as that of 1700000000 seconds.
  session->setStartUnixTimestamp(1700000000999);
  // An empty value stands for no dehydration, and its row is left out: five details rows remain.
  session->setDehydration(Value());
  ASSERT_TRUE(session->save());
  show<Manual>(session);
  EXPECT_EQ(page->dataSource()->sectionIdentifiers(), (std::vector<std::int64_t>{0, 1, 3, 4}));
  auto details = page->dataSource()->sectionForIdentifier(Manual::kDetailsSection);
  ASSERT_TRUE(details);
  std::vector<std::string> texts;
  for (const auto& item : *details) {
    auto row = item.asObjectOf<VXSessionDetailData>();
    texts.push_back(row->descriptionString.value_or("") + "=" + row->valueString.value_or(""));
  }
  platform::DateFormatter clock;
  // The expected time goes through a formatter of the same kind, not a fixed text, so the test
  // does not depend on the machine's time zone.
  clock.setDateFormat("HH:mm");
  ASSERT_EQ(texts.size(), 5u);  // no dehydration
  EXPECT_EQ(texts[0], "Start time=" + clock.stringFromDate(platform::Date(1700000000.0)));
  // The average is rounded for showing: 150.5 reads 151, and the maximum of 171 stays as it is.
  EXPECT_EQ(texts[3], "Average Heart Rate=151 bpm");
  EXPECT_EQ(texts[4], "Max. Heart Rate=171 bpm");
  EXPECT_EQ(page->dataSource()->sectionForIdentifier(Manual::kValuesSection)->size(), 3u);
}

// Here weather and temperature stand between the two choosers in one section, and the note is not
// among them. Widening the surface, item 3, hides the other three, and the pick brings the four
// back in their order.
TEST_F(AnnotationPageTest, ManualPageWidensOneChooserOverTheFourItems) {
  auto session = finishedRun();
  session->setManuallyEntered(true);
  ASSERT_TRUE(session->save());
  show<Manual>(session);
  const std::vector<std::string> four{"feeling", "ic_annotation_unset_multi", "- °C", "surface"};
  ASSERT_EQ(rowNames(Manual::kAnnotationSection), four);
  tap(Manual::kAnnotationSection, 3);
  ASSERT_EQ(rowNames(Manual::kAnnotationSection), (std::vector<std::string>{"surface"}));
  auto cell = chooserCell(Manual::kAnnotationSection, 0);
  ASSERT_TRUE(cell);
  // Position 2 goes to the surface although its cell is now item 0, which is the feeling's place
  // when folded; the feeling stays 0.
  page->collectionViewCellDidSelectPosition(*cell, 2);
  settle();
  EXPECT_EQ(rowNames(Manual::kAnnotationSection), four);
  EXPECT_EQ(storedInfo(session->objectId())->surface(), 2);
  EXPECT_EQ(storedInfo(session->objectId())->feeling(), 0);
  // The weather item opens the picker at index 2; any tap then only closes it.
  tap(Manual::kAnnotationSection, 1);
  EXPECT_EQ(page->dataSource()->sectionIdentifiers(), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
  tap(Manual::kAnnotationSection, 2);
  EXPECT_EQ(page->dataSource()->sectionIdentifiers(), (std::vector<std::int64_t>{0, 1, 3, 4}));
}

// Pictures at scale 2, English and German.
TEST_F(AnnotationPageTest, Pictures) {
  for (bool german : {false, true}) {
    SCOPED_TRACE(german);
    // The language is chosen before the session's page is built, so that its texts are made in it.
    useGerman(german);
    const std::string lang = german ? "_de.png" : "_en.png";
    auto session = finishedRun();
    auto info = session->additionInfo();
    info->setFeeling(5);
    info->setSurface(2);
    info->setWeather(1);
    info->setTemperature(Value(18.0));
    info->setWindSpeedInKph(Value(14.4));
    info->setHumidityInPercent(Value(63));
    info->setNote("Windy along the river");
    ASSERT_TRUE(session->save());
    show<Pictures>(session);
    tap(Pictures::kWeatherSection, 0);
    // The tap helper scrolls the row into sight; going back to the top gives the picture the same
    // start each time.
    page->collectionView()->setContentOffset({0, 0});
    settle();
    EXPECT_TRUE(matchesReference(picture(), "screens/sessiondetail", "pictures_picker" + lang));
    // This tap closes the picker, so that the next picture shows the widened surface without the
    // wheels.
    tap(Pictures::kWeatherSection, 0);
    tap(Pictures::kAnnotationSection, 1);
    page->collectionView()->setContentOffset({0, 0});
    settle();
    EXPECT_TRUE(matchesReference(picture(), "screens/sessiondetail", "pictures_widened" + lang));
    closeScreen();

    // The manual page is pictured as it opens, with no surface and no note set here, next to a
    // feeling, a weather and a temperature that are.
    auto manual = finishedRun(150.5, 171);
    manual->setManuallyEntered(true);
    manual->setCalories(420);
    manual->additionInfo()->setFeeling(1);
    manual->additionInfo()->setWeather(2);
    manual->additionInfo()->setTemperature(Value(12.0));
    ASSERT_TRUE(manual->save());
    show<Manual>(manual);
    EXPECT_TRUE(matchesReference(picture(), "screens/sessiondetail", "manual_page" + lang));
    closeScreen();
  }
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// The manual page's note, tapped while the weather picker is open: the picker closes and the
// note takes the keys typed next (the picker's closing moves the note away under the finger).
TEST_F(AnnotationPageTest, ManualNoteTappedWhileThePickerIsOpenTakesTheKeys) {
  auto session = finishedRun();
  session->setManuallyEntered(true);
  ASSERT_TRUE(session->save());
  show<Manual>(session);
  // Item 1 is the weather, and its tap brings the picker's section, identifier 2, into the list.
  tap(Manual::kAnnotationSection, 1);
  ASSERT_EQ(page->dataSource()->sectionIdentifiers(), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
  // The note's text view, scrolled into sight, tapped at its middle.
  auto& view = *page->collectionView();
  // This index counts the open picker's section, so it is good only until the tap below closes the
  // picker.
  auto section = page->dataSource()->indexPathSectionForIdentifer(Manual::kNoteSection);
  auto attributes =
      view.layoutAttributesForItemAtIndexPath(IndexPath::forItem(0, static_cast<int>(*section)));
  ASSERT_TRUE(attributes);
  view.scrollRectToVisible(attributes->frame, false);
  settle();
  auto cell = std::dynamic_pointer_cast<VXAdditionalInfoNoteCell>(
      view.cellForItemAtIndexPath(IndexPath::forItem(0, static_cast<int>(*section))));
  ASSERT_TRUE(cell);
  auto text = cell->textView.lock();
  // The touch goes to the window, so the middle of the text view is converted to window
  // coordinates, after the scroll has settled.
  platform::ui::TouchSynthesizer(*window).tap(
      text->convertPointToView({text->bounds().midX(), text->bounds().midY()}, nullptr));
  settle();
  EXPECT_EQ(page->dataSource()->sectionIdentifiers(), (std::vector<std::int64_t>{0, 1, 3, 4}));
  // Asked of the editor rather than taken from the cell tapped: closing the picker changes the
  // list, and the keys must go to the text view the editor holds now.
  auto editing = page->annotationEditor()->noteTextView();
  ASSERT_TRUE(editing);
  ASSERT_TRUE(editing->isFirstResponder());
  for (const char* key : {"H", "i", "l", "l", "s"})
    editing->insertText(key);
  // Left with the note still being edited, so its last key must be stored by the leaving itself.
  leave();
  EXPECT_EQ(storedInfo(session->objectId())->note(), "Hills");
}

// What a manually entered session does not have shows as not set: no duration, calories or
// pace, no feeling, weather or surface.
TEST_F(AnnotationPageTest, ManualPageShowsValuesItDoesNotHaveAsNotSet) {
  // Zero duration and zero calories count as not set and read "-" instead of 0. The pace reads "-"
  // too, as there is no duration to work it out from, while the distance is still shown.
  auto session = finishedRun();
  session->setManuallyEntered(true);
  session->setDuration(0);
  session->setCalories(0);
  ASSERT_TRUE(session->save());
  show<Manual>(session);
  // Keyed by each row's description, over two sections, so the order of the rows does not matter
  // here. A row that is missing reads as an empty text, which is not "-", so the checks below
  // would notice it.
  std::map<std::string, std::string> shown;
  for (auto id : {Manual::kValuesSection, Manual::kDetailsSection})
    for (const auto& item : *page->dataSource()->sectionForIdentifier(id)) {
      auto row = item.asObjectOf<VXSessionDetailData>();
      shown[row->descriptionString.value_or("")] = row->valueString.value_or("");
    }
  EXPECT_EQ(shown["Duration"], "-");
  EXPECT_EQ(shown["Calories"], "-");
  EXPECT_EQ(shown["Average Pace"], "-");
  EXPECT_EQ(shown["Distance (km)"], "5.23");
  const auto unset = Image::imageNamed("ic_annotation_unset_multi");
  ASSERT_TRUE(unset);
  EXPECT_EQ(rowNames(Manual::kAnnotationSection),
            (std::vector<std::string>{"feeling", "ic_annotation_unset_multi", "- °C", "surface"}));
  // Items 0 and 3 are the two choosers, feeling and surface; the weather between them was checked
  // by its picture's name.
  for (int item : {0, 3}) {
    auto chooser = chooserCell(Manual::kAnnotationSection, item);
    ASSERT_TRUE(chooser);
    std::vector<std::shared_ptr<platform::ui::Button>> shownOptions;
    // The options are the buttons directly in the cell. A folded chooser has one, for the current
    // choice.
    for (const auto& sub : chooser->subviews())
      if (auto option = std::dynamic_pointer_cast<platform::ui::Button>(sub))
        shownOptions.push_back(option);
    ASSERT_EQ(shownOptions.size(), 1u) << "folded: one picture";
    // The same image object is expected, not just equal pixels: looking up a name twice has to
    // give the one picture.
    EXPECT_EQ(shownOptions[0]->currentImage(), unset) << item;
  }
}

}  // namespace
}  // namespace kv::test
