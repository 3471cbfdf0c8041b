/*
 * Walks the profile photo from the tap on the name row through the action sheet and the picker to
 * the stored file and the update sent to the server. The fixture logs a user in, opens the profile
 * and points the picker at folders of generated pictures, while helpers perform the taps. On a
 * phone the picker is presented modally and a pick is saved at once; on a pad the library opens in
 * a popover and a pick merely marks the photo as changed. Further tests compare pictures in two
 * languages and check the popover's placement as plain geometry.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/bundle.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_io.h"
#include "platform/imagepicker/image_picker_controller.h"
#include "platform/imagepicker/photo_library.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/event.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/framework/helpers/helper.h"
#include "src/screens/login/vx_login_photo_popover.h"
#include "tests/src/screens/login/login_flows_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
namespace ip = platform::imagepicker;
using platform::graphics::Rect;

// A 300 x 200 picture: left half red, right half blue, so the square crop shows where it came
// from.
platform::graphics::Bitmap halves() {
  // The centre square of this picture is 200 wide and covers x 50 to 249, so it holds 100 red
  // columns and 100 blue ones.
  platform::graphics::Bitmap b(300, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      b.setPixel(x, y, x < 150 ? 0xffd03020u : 0xff2060d0u);
  return b;
}

// The folder must exist already, since the stream does not create one. The stream is a temporary,
// so the file is flushed and closed by the end of the statement.
void writeJpeg(const fs::path& path) {
  auto data = platform::graphics::encodeJpeg(halves(), 0.9);
  ASSERT_TRUE(data);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data->data()), long(data->size()));
}

// Much of what these tests touch is shared by the process: device, screen size, bar appearances,
// user defaults and the documents folder. SetUp records or clears it and TearDown puts it back, so
// a new test that changes more of it needs a matching pair here.
class ProfilePhotoTest : public LoginFlowsTest {
 protected:
  void SetUp() override {
    LoginFlowsTest::SetUp();
    platform::Bundle::setMainBundle(nullptr);  // the app's bundle: its pictures and texts
    // Named images are cached, so ones loaded under an earlier bundle could otherwise be served in
    // place of the app's.
    platform::graphics::Image::clearNamedImageCache();
    savedDevice = platform::Device::currentDevice()->info();
    // Picks apply the app's bar looks; later tests see the bars as they were.
    savedNavigationBars = platform::ui::NavigationBar::appearanceProxies();
    savedToolbars = platform::ui::Toolbar::appearanceProxies();
    savedStatusBarStyle = platform::ui::NavigationController::defaultPreferredStatusBarStyle();
    fs::create_directories(pictures.path() / "Library");
    writeJpeg(pictures.path() / "Library" / "run.jpg");
    // The picker reads its library from the folder named by this setting. The camera works the
    // same way, and with its setting removed a test starts on a device without a camera.
    defaults()->setObject((pictures.path() / "Library").string(), ip::kLibraryFolderSettingKey);
    defaults()->removeObjectForKey(ip::kCameraFolderSettingKey);
    // Every test starts without a stored photo of the user.
    fs::remove(fs::path(VXHelper::getDocumentDirectoryPath()) / "userImage_7.jpg");
    defaults()->removeObjectForKey(kUserDefaultsUserImageSavedToDiskDateKey);
  }
  void TearDown() override {
    // A failed test may leave a sheet or alert open; without this it would be found by the next
    // test's search through the visible dialogs.
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(0, false);
    // Lets go of the form before the base fixture takes down the screens and services it was built
    // on.
    form.reset();
    LoginFlowsTest::TearDown();
    platform::ui::NavigationBar::appearanceProxies() = savedNavigationBars;
    platform::ui::Toolbar::appearanceProxies() = savedToolbars;
    platform::ui::NavigationController::setDefaultPreferredStatusBarStyle(savedStatusBarStyle);
    defaults()->removeObjectForKey(ip::kLibraryFolderSettingKey);
    defaults()->removeObjectForKey(ip::kCameraFolderSettingKey);
    platform::Device::currentDevice()->setInfo(savedDevice);
    platform::ui::Screen::mainScreen().setSize({375, 667});
  }
  static std::shared_ptr<platform::UserDefaults> defaults() {
    return platform::UserDefaults::standardUserDefaults();
  }
  // For a pad, the window and screen grow along with the device idiom. Switching to a phone
  // changes the idiom alone and keeps the sizes, so a test that covers both has to run its phone
  // part first.
  void usePad(bool pad) {
    auto info = platform::Device::currentDevice()->info();
    info.idiom = pad ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone;
    platform::Device::currentDevice()->setInfo(info);
    if (pad) {
      window->setFrame(Rect(0, 0, 768, 1024));
      platform::ui::Screen::mainScreen().setSize({768, 1024});
    }
  }
  // The logged-in user's profile, as the drawer opens it (a custom left item: picks save).
  void showProfile() {
    emailLogin();
    auto stored = module->currentUser();
    stored->setFirstName("Anna");
    stored->setLastName("Berg");
    stored->setBirthday(platform::Date(631152000));
    auto left = std::make_shared<platform::ui::BarButtonItem>(
        "Menu", platform::ui::BarButtonItemStyle::Plain);
    // The custom left item is what puts the form into the mode checked below, in which a phone's
    // pick is saved without a separate save button.
    nav = controller->loginChangeUserDataViewWithCustomLeftBarButtonItem(left);
    root->presentViewController(nav, false);
    settle();
    form = std::dynamic_pointer_cast<VXLoginRegisterViewController>(nav->topViewController());
    ASSERT_TRUE(form);
    ASSERT_EQ(form->model().registerMode(), 2);
  }
  // Looks the cell up anew on each call, as layout or a reload may have replaced it. The result is
  // null when the first row is not a name cell.
  std::shared_ptr<VXLoginUserNameTableViewCell> nameCell() {
    auto table = form->tableView.lock();
    return std::dynamic_pointer_cast<VXLoginUserNameTableViewCell>(
        table->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0)));
  }
  // A tap on the name row's photo.
  void tapPhoto() {
    auto cell = nameCell();
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->imageButtonTouchAction);
    // Runs the cell's action directly, so no touch has to be aimed at the photo.
    cell->imageButtonTouchAction();
    settle();
  }
  // Returns the first action sheet among the visible dialogs, passing over alerts, or null when
  // there is none.
  std::shared_ptr<platform::ui::ActionSheet> shownSheet() {
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      if (auto sheet = std::dynamic_pointer_cast<platform::ui::ActionSheet>(dialog))
        return sheet;
    return nullptr;
  }
  // Finds the button by its visible title, so a wrong or untranslated text fails the test here. It
  // returns right after the tap, because the tapped sheet is on its way out and should not be
  // searched further.
  void chooseInSheet(const std::string& title) {
    auto sheet = shownSheet();
    ASSERT_TRUE(sheet);
    for (int i = 0; i < sheet->numberOfButtons(); ++i)
      if (sheet->buttonTitleAtIndex(i) == title) {
        sheet->tapButtonAtIndex(i);
        settle();
        return;
      }
    FAIL() << "no button " << title;
  }
  // Null both when nothing is presented and when the library sits in a popover, since a popover is
  // not a presented screen.
  std::shared_ptr<ip::ImagePickerController> modalPicker() {
    return std::dynamic_pointer_cast<ip::ImagePickerController>(form->photo()->presentedScreen());
  }
  // Picks the library's picture with its centre square and waits for the answer.
  void pickFirst(ip::ImagePickerController& picker) {
    ASSERT_FALSE(picker.items().empty());
    picker.pickItemAtIndex(0);
    picker.choose();
    settle();
  }
  // Needs a logged-in user; the path comes from the controller, so the tests look where the app
  // itself would.
  fs::path photoFile() { return *controller->localImagePathForUser(module->currentUser()); }

  TempDir pictures{"kv-login-photos"};
  platform::DeviceInfo savedDevice;
  platform::ui::AppearanceProxies savedNavigationBars, savedToolbars;
  // Empty when no default style was set, which is a state of its own and is restored as such.
  std::optional<platform::ui::StatusBarStyle> savedStatusBarStyle;
  std::shared_ptr<platform::ui::NavigationController> nav;
  std::shared_ptr<VXLoginRegisterViewController> form;
};

TEST_F(ProfilePhotoTest, TheSheetOffersTakeAndSelectThenCancel) {
  showProfile();
  tapPhoto();
  auto sheet = shownSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "");
  ASSERT_EQ(sheet->numberOfButtons(), 3);
  EXPECT_EQ(sheet->buttonTitleAtIndex(0), "Take Photo");
  EXPECT_EQ(sheet->buttonTitleAtIndex(1), "Select Photo");
  EXPECT_EQ(sheet->buttonTitleAtIndex(2), "Cancel");
  EXPECT_EQ(sheet->cancelButtonIndex(), 2);
  // A second tap while the sheet is up opens no second one.
  nameCell()->imageButtonTouchAction();
  settle();
  // Counts over all dialogs, because shownSheet stops at its first match and would not notice a
  // second sheet.
  int sheets = 0;
  for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
    sheets += std::dynamic_pointer_cast<platform::ui::ActionSheet>(dialog) != nullptr;
  EXPECT_EQ(sheets, 1);
  chooseInSheet("Cancel");
  EXPECT_FALSE(shownSheet());
  EXPECT_FALSE(form->photo()->presentedScreen());
  // Leaving through Cancel opens no picker and does not mark the photo as changed.
  EXPECT_FALSE(form->photo()->didChange());
}

TEST_F(ProfilePhotoTest, ASelectedPhotoIsCroppedStoredAndSentWithTheSave) {
  showProfile();
  // The answer has to be in place before the pick, which triggers the save by itself.
  server.post(api("/users/7"), Reply::json("{}"));
  const auto before = updatesSent().size();
  // Gives the bars the app's look, with a back image of its own. The assertion after it makes the
  // later checks meaningful: the image must be there first to be seen going away and coming back.
  VXStyleSheet::globalStyleSheet()->styleUIAppearances();
  ASSERT_TRUE(platform::ui::NavigationBar::appearance().backIndicatorImage);
  tapPhoto();
  chooseInSheet("Select Photo");
  auto picker = modalPicker();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->sourceType(), ip::ImagePickerControllerSourceType::PhotoLibrary);
  EXPECT_TRUE(picker->allowsEditing());
  // The system picker shows the standard back arrow.
  EXPECT_FALSE(platform::ui::NavigationBar::appearance().backIndicatorImage);
  pickFirst(*picker);
  // The crop of the editor, not the whole picture; the bar's look is the app's again.
  auto photo = form->photo()->image();
  ASSERT_TRUE(photo);
  // The editor's square takes the shorter side of the 300 x 200 source, hence 200 by 200.
  EXPECT_EQ(photo->bitmap().width(), 200);
  EXPECT_EQ(photo->bitmap().height(), 200);
  EXPECT_TRUE(platform::ui::NavigationBar::appearance().backIndicatorImage);
  EXPECT_FALSE(form->photo()->presentedScreen());
  // The drawer's profile saves at once: the update goes out and the file holds the crop.
  ASSERT_TRUE(waitSettled([&] { return updatesSent().size() > before; }));
  // Waited for separately, as the update reaching the server says nothing about the file having
  // been written.
  ASSERT_TRUE(waitSettled([&] { return fs::exists(photoFile()); }));
  // Decodes the file again instead of trusting the image in memory, so the check covers what was
  // really stored.
  auto stored = platform::graphics::Image::imageWithContentsOfFile(photoFile().string());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->bitmap().width(), 200);
  EXPECT_EQ(stored->bitmap().height(), 200);
}

TEST_F(ProfilePhotoTest, CancelAndEmptyAnswersKeepThePhotoAndSendNothing) {
  showProfile();
  // A recognisable earlier photo. The checks below compare pointers, so even an equal copy put in
  // its place would fail.
  auto earlier =
      platform::graphics::Image::withBitmap(platform::graphics::Bitmap(4, 4, 0xff00ff00));
  form->photo()->setImage(earlier);
  // Taken after the login, whose requests must not count. It covers requests of every kind, not
  // just user updates.
  const auto before = server.requestCount();
  struct Case {
    const char* name;
    bool cancel;  // else an answer without any picture
  };
  for (const Case& c : {Case{"cancel", true}, Case{"no picture", false}}) {
    SCOPED_TRACE(c.name);
    tapPhoto();
    chooseInSheet("Select Photo");
    auto picker = modalPicker();
    ASSERT_TRUE(picker);
    // The picker cannot be made to answer without a picture, so the second case hands an empty
    // answer to the delegate method directly.
    if (c.cancel)
      picker->cancel();
    else
      form->photo()->imagePickerControllerDidFinishPickingMediaWithInfo(*picker, platform::Value());
    settle();
    EXPECT_FALSE(form->photo()->presentedScreen());
    EXPECT_EQ(form->photo()->image(), earlier);
    // Setting the earlier image by hand did not count as a change either, so the flag stays false
    // through both rounds.
    EXPECT_FALSE(form->photo()->didChange());
  }
  EXPECT_EQ(server.requestCount(), before);
  EXPECT_FALSE(fs::exists(photoFile()));
}

TEST_F(ProfilePhotoTest, TakePhotoNeedsACameraAndIsModalEvenOnAPad) {
  struct Case {
    const char* name;
    bool camera;
    bool pad;
  };
  // The order matters: the camera folder stays set once a round has added it, and usePad does not
  // shrink the window again. So the round without a camera comes first and the pad last.
  for (const Case& c : {Case{"no camera", false, false}, Case{"phone camera", true, false},
                        Case{"pad camera", true, true}}) {
    SCOPED_TRACE(c.name);
    if (c.camera) {
      fs::create_directories(pictures.path() / "Camera");
      writeJpeg(pictures.path() / "Camera" / "shot.jpg");
      defaults()->setObject((pictures.path() / "Camera").string(), ip::kCameraFolderSettingKey);
    }
    usePad(c.pad);
    // Logs in and opens the profile in the first round only; later rounds go on with the same form
    // while the device changes under it.
    if (!form)
      showProfile();
    tapPhoto();
    chooseInSheet("Take Photo");
    auto picker = modalPicker();
    // Without a camera the choice closes the sheet and opens nothing.
    EXPECT_EQ(picker != nullptr, c.camera);
    if (picker) {
      EXPECT_EQ(picker->sourceType(), ip::ImagePickerControllerSourceType::Camera);
      EXPECT_TRUE(picker->allowsEditing());
      // There may be no popover object at all, or a hidden one; both are fine here.
      EXPECT_FALSE(form->photo()->popover() && form->photo()->popover()->isPopoverVisible());
      picker->cancel();
      settle();
    }
    EXPECT_FALSE(form->photo()->presentedScreen());
  }
}

TEST_F(ProfilePhotoTest, OnAPadTheLibraryOpensInAPopoverAtThePhoto) {
  // Comes before the profile is shown, so the form is laid out at pad size from the start.
  usePad(true);
  showProfile();
  server.post(api("/users/7"), Reply::json("{}"));
  const auto before = updatesSent().size();
  tapPhoto();
  chooseInSheet("Select Photo");
  EXPECT_FALSE(form->photo()->presentedScreen());
  auto popover = form->photo()->popover();
  ASSERT_TRUE(popover);
  ASSERT_TRUE(popover->isPopoverVisible());
  auto cell = nameCell();
  // The photo's frame is relative to its own superview; the popover works in the form view's
  // coordinates, so the frame is converted before the two are compared.
  const Rect photo = cell->userImageView->superview()->convertRectToView(
      cell->userImageView->frame(), form->view().get());
  EXPECT_EQ(popover->anchorRect(), photo);
  // Beside the photo, inside the screen.
  const Rect box = popover->boxView()->frame();
  // The arrow points left at the photo, which puts the box on the photo's right.
  EXPECT_EQ(popover->arrowDirection(), VXPopoverArrowDirection::Left);
  EXPECT_GE(box.minX(), photo.maxX());
  EXPECT_LE(box.maxX(), form->view()->bounds().maxX());
  EXPECT_EQ(popover->boxView()->superview(), form->view().get());

  // Turned: the box follows the row, still inside the screen.
  window->setFrame(Rect(0, 0, 1024, 768));
  platform::ui::Screen::mainScreen().setSize({1024, 768});
  // Forces the layout for the turned window now, as the popover moves its box during layout.
  window->layoutIfNeeded();
  settle();
  ASSERT_TRUE(popover->isPopoverVisible());
  // After a turn the anchor is the whole row's content view and no longer the photo alone.
  auto row = nameCell()->contentView();
  EXPECT_EQ(popover->anchorRect(),
            row->superview()->convertRectToView(row->frame(), form->view().get()));
  EXPECT_LE(popover->boxView()->frame().maxY(), form->view()->bounds().maxY());
  EXPECT_EQ(popover->backdropView()->frame(), form->view()->bounds());

  // A pick closes the popover; with the popover there is no save of its own.
  auto picker =
      std::dynamic_pointer_cast<ip::ImagePickerController>(popover->contentViewController());
  ASSERT_TRUE(picker);
  pickFirst(*picker);
  // The popover closes itself and takes its box out of the form's view. The new photo waits in the
  // form, marked as changed, and no update has been sent, unlike after a pick on a phone.
  EXPECT_FALSE(popover->isPopoverVisible());
  EXPECT_FALSE(popover->boxView()->superview());
  EXPECT_TRUE(form->photo()->didChange());
  ASSERT_TRUE(form->photo()->image());
  EXPECT_EQ(updatesSent().size(), before);
}

TEST_F(ProfilePhotoTest, ATapBesideThePopoverClosesItAsACancel) {
  usePad(true);
  showProfile();
  tapPhoto();
  chooseInSheet("Select Photo");
  auto popover = form->photo()->popover();
  ASSERT_TRUE(popover && popover->isPopoverVisible());
  // The frames read below are valid once layout has run.
  window->layoutIfNeeded();
  // A finger down and up near the bottom corner, far from the box.
  const platform::graphics::Point spot{740, 1000};
  // Checks the test's own premise, that the spot misses the box. The nil view stands for window
  // coordinates; the backdrop covers the form's view, so its coordinates match those of the box's
  // frame.
  ASSERT_FALSE(popover->boxView()->frame().contains(
      popover->backdropView()->convertPointFromView(spot, nullptr)));
  auto touch = std::make_shared<platform::ui::Touch>();
  touch->setLocationInWindow(spot);
  window->sendTouches({touch}, platform::ui::TouchPhase::Began);
  // The same touch object goes through both phases, as one finger would; two separate touches
  // would not make up a tap.
  touch->setPhase(platform::ui::TouchPhase::Ended);
  window->sendTouches({touch}, platform::ui::TouchPhase::Ended);
  settle();
  EXPECT_FALSE(popover->isPopoverVisible());
  EXPECT_FALSE(form->photo()->didChange());
  // The form can open the sheet again.
  tapPhoto();
  // A popover closed from outside must also clear the form's state, or the guard against a second
  // sheet would block this tap.
  EXPECT_TRUE(shownSheet());
}

// The sheet over the profile on a phone and the library's popover on a pad, as each language
// shows them.
class ProfilePhotoPicturesTest : public ProfilePhotoTest,
                                 public ::testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    defaults()->removeObjectForKey("AppleLanguages");
    ProfilePhotoTest::TearDown();
  }
  // The sheet is a dialog, so a picture of the profile alone would miss it.
  platform::graphics::Bitmap picture() { return pictureWithDialogs(*window); }
};

TEST_P(ProfilePhotoPicturesTest, SheetOnAPhone) {
  const std::string language = GetParam();
  // Language and locale are set before the profile is built, since its texts are looked up while
  // it is being made. The locale returns to its former value when the test ends; the language is
  // removed in TearDown.
  defaults()->setObject(platform::Value::array({platform::Value(language)}), "AppleLanguages");
  platform::ScopedCurrentLocale locale(language == "de" ? "de_DE" : "en_US");
  showProfile();
  tapPhoto();
  ASSERT_TRUE(shownSheet());
  // The language is part of the reference's name, for instance profile_photo_sheet_de.png.
  EXPECT_TRUE(
      matchesReference(picture(), "screens/login", "profile_photo_sheet_" + language + ".png", 6));
  chooseInSheet(language == "de" ? "Abbrechen" : "Cancel");
  EXPECT_FALSE(shownSheet());
}

TEST_P(ProfilePhotoPicturesTest, PopoverOnAPad) {
  const std::string language = GetParam();
  defaults()->setObject(platform::Value::array({platform::Value(language)}), "AppleLanguages");
  platform::ScopedCurrentLocale locale(language == "de" ? "de_DE" : "en_US");
  usePad(true);
  showProfile();
  tapPhoto();
  chooseInSheet(language == "de" ? "Foto auswählen" : "Select Photo");
  auto popover = form->photo()->popover();
  ASSERT_TRUE(popover && popover->isPopoverVisible());
  auto picker =
      std::dynamic_pointer_cast<ip::ImagePickerController>(popover->contentViewController());
  ASSERT_TRUE(picker);
  // The grid asks for its thumbnails once laid out; they decode on workers.
  settle();
  // A picture taken while thumbnails are still decoding would differ from run to run. The settle
  // after the wait lets the finished ones reach the grid.
  ASSERT_TRUE(waitFor([&] { return picker->pendingThumbnails() == 0; }));
  settle();
  EXPECT_EQ(picker->topViewController()->title(), language == "de" ? "Fotos" : "Photos");
  EXPECT_TRUE(matchesReference(picture(), "screens/login",
                               "profile_photo_popover_" + language + ".png", 6));
}

// Runs both picture tests once per language, four runs in all.
INSTANTIATE_TEST_SUITE_P(Languages, ProfilePhotoPicturesTest, ::testing::Values("en", "de"));

// Where the box goes, for anchors near each edge of a 768 x 1024 screen.
TEST(LoginPhotoPopoverTest, TheBoxGoesBesideTheAnchorAndStaysOnScreen) {
  const Rect screen(0, 0, 768, 1024);
  struct Case {
    Rect anchor;
    VXPopoverArrowDirection arrow;
    Rect box;
  };
  // The box is 320 x 480, stands 13 points off the anchor and is centred on it, at least 10 points
  // from the screen's edge. In the first row the anchor ends at x 80, so the box starts at 93;
  // centring gives y 130 - 240 = -110, which is raised to 10. In the second it ends at 700 - 13 =
  // 687 and so starts at 367.
  const Case cases[] = {
      {Rect(20, 100, 60, 60), VXPopoverArrowDirection::Left, Rect(93, 10, 320, 480)},
      {Rect(700, 500, 40, 40), VXPopoverArrowDirection::Right, Rect(367, 280, 320, 480)},
      {Rect(300, 20, 168, 40), VXPopoverArrowDirection::Up, Rect(224, 73, 320, 480)},
      {Rect(300, 900, 168, 40), VXPopoverArrowDirection::Down, Rect(224, 407, 320, 480)},
  };
  for (const auto& c : cases) {
    VXPopoverArrowDirection arrow;
    // The frame is the return value and the side comes back through the pointer, so the arrow may
    // be read only after this call.
    EXPECT_EQ(VXLoginPhotoPopover::boxFrame(c.anchor, screen, &arrow), c.box);
    EXPECT_EQ(arrow, c.arrow);
  }
  // A small screen shrinks the box to fit.
  VXPopoverArrowDirection arrow;
  // The usual 320 x 480 box is larger than this 300 x 400 screen in both directions.
  const Rect small =
      VXLoginPhotoPopover::boxFrame(Rect(10, 10, 20, 20), Rect(0, 0, 300, 400), &arrow);
  EXPECT_LE(small.maxX(), 300);
  EXPECT_LE(small.maxY(), 400);
}

}  // namespace
}  // namespace kv::test
