// The Activity page's collaborators on their own, each over a plain controller in a window.
#include <gtest/gtest.h>

#include "platform/foundation/user_defaults.h"
#include "platform/imagepicker/photo_library.h"
#include "src/screens/activity/vx_main_page_camera.h"
#include "src/screens/activity/vx_main_page_countdown.h"
#include "src/screens/activity/vx_main_page_pager.h"
#include "src/screens/activity/vx_session_countdown_view_controller.h"
#include "src/screens/activity/vx_start_button_dock.h"
#include "tests/src/screens/activity/activity_ui_fixture.h"
#include "tests/src/screens/activity/recording_geotagging.h"

namespace kv::test {
namespace {

using platform::graphics::Rect;

// Shows a plain controller in the window and lays a 375 by 50 view along its bottom edge (617 + 50
// = 667) in the place of the start control. The parts under test get these two instead of the real
// page.
class MainPagePartsTest : public ActivityScreenTest {
 protected:
  void SetUp() override {
    ActivityScreenTest::SetUp();
    auto store = VXSettings::settings();
    // The countdown tests depend on this being on, so it is set here and not left to a stored
    // value.
    store->set(settings::countdownOnStartEnabled, true);
    store->set(settings::liveTrackingIntroductionAlreadyShown, true);
    parent = std::make_shared<platform::ui::ViewController>();
    show(parent);
    front = std::make_shared<platform::ui::View>(Rect(0, 617, 375, 50));
    parent->view()->addSubview(front);
  }
  void TearDown() override {
    // The countdown was built with the parent and its callback captures this fixture, so it goes
    // first.
    countdown.reset();
    parent.reset();
    ActivityScreenTest::TearDown();
  }
  void makeCountdown() {
    countdown = std::make_shared<VXMainPageCountdown>(parent, [this] { ++started; });
  }
  // Climbs the superview chain, starting with the view itself, so a view counts as inside itself.
  // A null view, or a chain that ends without meeting the host, gives false.
  static bool isInside(const platform::ui::View* view, const platform::ui::View& host) {
    for (auto* v = view; v; v = v->superview())
      if (v == &host)
        return true;
    return false;
  }

  std::shared_ptr<platform::ui::ViewController> parent;
  std::shared_ptr<platform::ui::View> front;
  std::shared_ptr<VXMainPageCountdown> countdown;
  // Raised by the countdown's callback. Tests check the number and not just that it was called,
  // since a start must be reported once.
  int started = 0;
};

TEST_F(MainPagePartsTest, CountdownFadesInUnderTheStartControlThenCountsDown) {
  makeCountdown();
  countdown->show(parent->view(), front.get());
  auto overlay = countdown->overlay();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->parentViewController(), parent.get());
  EXPECT_EQ(overlay->view()->superview(), parent->view().get());
  // The last subview is drawn on top, so the overlay was inserted beneath the start control, which
  // stays visible.
  EXPECT_EQ(parent->view()->subviews().back().get(), front.get());
  EXPECT_EQ(overlay->view()->frame(), parent->view()->bounds());
  // Nothing counts while the overlay fades in.
  EXPECT_EQ(module->currentState(), VXSessionModuleStateInactive);
  EXPECT_EQ(started, 0);
  // A second show while it is up adds no second overlay.
  countdown->show(parent->view(), front.get());
  EXPECT_EQ(countdown->overlay(), overlay);

  // One second outlasts the fade. The module enters its countdown state and the callback fires
  // after it, not when show() is called.
  advance(1);
  EXPECT_EQ(overlay->view()->alpha(), 1);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateInCountdown);
  EXPECT_FALSE(overlay->tapHintLabel->isHidden());
}

TEST_F(MainPagePartsTest, CountdownTapStartsTheSessionAtOnceAndTheOverlayGoes) {
  makeCountdown();
  countdown->show(parent->view(), front.get());
  // The fade has to be over first: the tap is meant to cut short a running countdown, and the
  // module is not in one before that.
  advance(1);
  auto overlay = countdown->overlay();
  ASSERT_TRUE(overlay);
  ASSERT_EQ(module->currentState(), VXSessionModuleStateInCountdown);

  // The tap as a user makes it, on the overlay.
  platform::ui::TouchSynthesizer touches(*window);
  // The point is near the middle of the 375 wide window and well above the start control at y 617,
  // so it lands on the overlay.
  touches.tap({187, 300});
  advance(0.1);
  // The session runs within a tenth of a second while the overlay is still there: the start does
  // not wait for the fade-out. Half a second after the tap the countdown has let go of it.
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
  EXPECT_EQ(countdown->overlay(), overlay);
  advance(0.4);
  EXPECT_FALSE(countdown->overlay());
  settle(2);
  // The local pointer keeps the overlay alive, so its view can still be asked whether it left the
  // hierarchy.
  EXPECT_FALSE(isInside(overlay->view().get(), *parent->view()));
  EXPECT_EQ(started, 1);
}

TEST_F(MainPagePartsTest, CountdownWithoutItsParentShowsNothing) {
  makeCountdown();
  parent.reset();
  // The window holds the parent too, so both references must go. The countdown must not keep the
  // parent alive itself, and show() then adds nothing to the host.
  window->setRootViewController(nullptr);
  auto host = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 667));
  countdown->show(host, nullptr);
  EXPECT_FALSE(countdown->overlay());
  EXPECT_TRUE(host->subviews().empty());
}

TEST_F(MainPagePartsTest, StartDockHoldsTheControlAtTheBottomOrJustBelowIt) {
  auto host = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 667));
  parent->view()->addSubview(host);
  auto control = std::make_shared<platform::ui::View>();
  VXStartButtonDock dock;
  dock.dock(control, host);
  EXPECT_EQ(control->superview(), host.get());
  // The control came without a frame; the dock gives it the host's width and a height of 50 at the
  // bottom, 667 - 50 = 617.
  EXPECT_EQ(control->frame(), Rect(0, 617, 375, 50));

  dock.setVisible(false, false);
  // The offset is measured upwards from the bottom edge, so -50 puts the 50 high control exactly
  // below it, at y 667.
  EXPECT_EQ(dock.bottomConstraint(), -50);
  EXPECT_EQ(control->frame(), Rect(0, 667, 375, 50));
  // Hidden, it follows the host's size below its edge.
  host->setFrame(Rect(0, 0, 320, 480));
  // Changing the host's frame is followed by an explicit layout() call. The control keeps its
  // hidden state and takes the new width, at y 480.
  dock.layout();
  EXPECT_EQ(control->frame(), Rect(0, 480, 320, 50));

  dock.setVisible(true, true);
  // The offset has its final value at once, while the frame is checked only after the animation
  // has had time to end at 480 - 50 = 430.
  EXPECT_EQ(dock.bottomConstraint(), 0);
  advance(0.5);
  EXPECT_EQ(control->frame(), Rect(0, 430, 320, 50));
  // Asking again for what it is moves nothing.
  control->setFrame(Rect(0, 0, 10, 10));
  // The odd frame set above serves as a marker: if the dock laid out again, it would be
  // overwritten.
  dock.setVisible(true, true);
  EXPECT_EQ(control->frame(), Rect(0, 0, 10, 10));
}

// Two pages in a pager over a phone-sized host.
class MainPagePagerTest : public MainPagePartsTest {
 protected:
  void SetUp() override {
    MainPagePartsTest::SetUp();
    // The scroll view must exist first, since layoutPages() does nothing without it.
    pager.install(host);
    pager.layoutPages(setup, main, false);
  }

  VXMainPagePager pager;
  std::shared_ptr<platform::ui::View> host =
      std::make_shared<platform::ui::View>(Rect(0, 0, 375, 667));
  std::shared_ptr<platform::ui::View> setup = std::make_shared<platform::ui::View>();
  std::shared_ptr<platform::ui::View> main = std::make_shared<platform::ui::View>();
};

TEST_F(MainPagePagerTest, LaysTheSetupPageAboveTheMainPageUnderTheBars) {
  auto& scroll = *pager.scrollView();
  // The bars take 64 of the host's 667 points, which leaves 603 for a page.
  EXPECT_EQ(scroll.frame(), Rect(0, 0, 375, 603));
  EXPECT_EQ(setup->frame(), Rect(0, 0, 375, 603));
  EXPECT_EQ(main->frame(), Rect(0, 603, 375, 603));
  EXPECT_EQ(setup->superview(), &scroll);
  EXPECT_EQ(main->superview(), &scroll);
  // Two pages of 603 make 1206, and the offset of 603 means that the pager opens on the lower,
  // main page.
  EXPECT_EQ(scroll.contentSize().height, 1206);
  EXPECT_EQ(scroll.contentOffset().y, 603);
  EXPECT_TRUE(scroll.isPagingEnabled());
  // The fraction runs from 0 with the main page in view to -1 with the setup page in view, as the
  // scroll to offset 0 shows below.
  EXPECT_EQ(pager.setupFraction(), 0.0);

  // The first argument picks the setup page. The second turns animation off, so the offset can be
  // checked without advancing time.
  pager.scrollToPage(true, false);
  EXPECT_EQ(scroll.contentOffset().y, 0);
  EXPECT_EQ(pager.setupFraction(), -1.0);
  pager.scrollToPage(false, false);
  EXPECT_EQ(scroll.contentOffset().y, 603);

  // Without the bars the pages take the whole height.
  pager.layoutPages(nullptr, main, true);
  // The main page keeps the second place even when no setup page is given, and the content is
  // still two pages high, 2 * 667 = 1334.
  EXPECT_EQ(main->frame(), Rect(0, 667, 375, 667));
  EXPECT_EQ(scroll.contentSize().height, 1334);
}

TEST_F(MainPagePagerTest, EnlargesTheMainPageUnderTheStatusBarAndBack) {
  auto& scroll = *pager.scrollView();

  pager.enlargeMain(true, main.get(), 20);
  advance(1);
  // The scroll view grows to the full host while the setup page keeps its height. The main page
  // thus still starts at 603 and the content becomes 603 + 667 = 1270.
  EXPECT_EQ(scroll.frame(), Rect(0, 0, 375, 667));
  EXPECT_EQ(main->frame(), Rect(0, 603, 375, 667));
  EXPECT_EQ(scroll.contentSize().height, 1270);
  EXPECT_EQ(scroll.contentOffset().y, 603);

  pager.enlargeMain(false, main.get(), 20);
  advance(1);
  EXPECT_EQ(scroll.frame(), Rect(0, 0, 375, 603));
  EXPECT_EQ(main->frame(), Rect(0, 603, 375, 603));
  EXPECT_EQ(scroll.contentSize().height, 1206);
  // The offset is the same before and after, so the main page stays in view as its height changes.
  EXPECT_EQ(scroll.contentOffset().y, 603);
  EXPECT_EQ(setup->frame(), Rect(0, 0, 375, 603));
}

TEST_F(MainPagePartsTest, PagerBeforeItsScrollViewDoesNothing) {
  // A pager of its own on the plain fixture, because MainPagePagerTest already installs one in
  // SetUp().
  VXMainPagePager pager;
  auto main = std::make_shared<platform::ui::View>();
  pager.layoutPages(nullptr, main, false);
  pager.scrollToPage(true, false);
  pager.enlargeMain(true, main.get(), 20);
  EXPECT_FALSE(pager.scrollView());
  // Without a scroll view there is no fraction at all, which differs from 0.0, the value for the
  // main page in view.
  EXPECT_FALSE(pager.setupFraction());
  EXPECT_EQ(main->frame(), Rect());
}

class MainPageCameraTest : public MainPagePartsTest {
 protected:
  void SetUp() override {
    MainPagePartsTest::SetUp();
    // Keeps the object that the camera is given, so that a test can set its editing flag and read
    // what it recorded.
    VXActivityServices::setGeotaggingFactory([this] {
      geotagging = std::make_shared<RecordingGeotagging>();
      return geotagging;
    });
  }
  void TearDown() override {
    // The factory captures this fixture and would outlive it if left in place, so a later call
    // would reach a destroyed object.
    VXActivityServices::setGeotaggingFactory({});
    // The camera folder is stored in the standard defaults, which outlast the test. Left there, it
    // would give a camera to the test that expects none.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        platform::imagepicker::kCameraFolderSettingKey);
    MainPagePartsTest::TearDown();
  }
  // Naming a folder in this setting is what makes a camera available here; no device is needed.
  static void giveCamera(const std::string& folder) {
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value(folder), platform::imagepicker::kCameraFolderSettingKey);
  }
  static auto photo(int width) {
    return platform::graphics::Image::withBitmap(platform::graphics::Bitmap(width, 6), 1);
  }
  // The picker up over the parent, as the camera leaves it.
  std::shared_ptr<platform::imagepicker::ImagePickerController> presentPicker() {
    auto picker = std::make_shared<platform::imagepicker::ImagePickerController>();
    parent->presentViewController(picker, false);
    // Lets the presentation finish, so that the dismissal checked later starts from a picker that
    // is really up.
    settle(1);
    return picker;
  }

  VXMainPageCamera camera;
  // Null until takePhoto() makes the camera ask the factory.
  std::shared_ptr<RecordingGeotagging> geotagging;
};

TEST_F(MainPageCameraTest, OpensOnlyWhereThereIsACameraWithEditingOff) {
  camera.takePhoto(parent);
  // Even without a camera the geotagging object is created and has editing off; it is just not
  // asked to present anything.
  ASSERT_TRUE(geotagging);
  EXPECT_EQ(camera.geotagging(), geotagging);
  EXPECT_FALSE(geotagging->editing);
  EXPECT_TRUE(geotagging->presenters.empty());

  giveCamera(platform::documentsDirectory());
  camera.takePhoto(parent);
  camera.takePhoto(parent);
  EXPECT_EQ(camera.geotagging(), geotagging);
  // Both presentations sit in one recorder. Had the second takePhoto() run the factory again, the
  // new object would list a single presenter.
  EXPECT_EQ(geotagging->presenters,
            (std::vector<platform::ui::ViewController*>{parent.get(), parent.get()}));
}

TEST_F(MainPageCameraTest, StoresTheRightPhotoIntoTheRunningSessionAndClosesThePicker) {
  // A photo is stored together with the module's current session, so one must be active before the
  // cases run.
  handler->forceStartSession();
  settle(2);
  ASSERT_TRUE(module->sessionIsActive());
  // Two separate images, told apart below by pointer: a stored copy or the wrong one of the two
  // would fail the comparison.
  const auto original = photo(8), edited = photo(4);
  namespace ip = platform::imagepicker;
  struct Case {
    const char* name;
    bool editing;
    platform::Value info;
    std::shared_ptr<const platform::graphics::Image> stored;
  };
  // The editing flag decides, not what the picker delivers: with editing off the original is
  // stored although an edited image came too, and with editing on the original is the fallback
  // when no edit came.
  const Case cases[] = {
      {"as taken while editing is off", false,
       platform::Value::dictionary(
           {{ip::kImagePickerControllerOriginalImage, platform::Value(original)},
            {ip::kImagePickerControllerEditedImage, platform::Value(edited)}}),
       original},
      {"edited while editing is on", true,
       platform::Value::dictionary(
           {{ip::kImagePickerControllerOriginalImage, platform::Value(original)},
            {ip::kImagePickerControllerEditedImage, platform::Value(edited)}}),
       edited},
      {"as taken when no edit came", true,
       platform::Value::dictionary(
           {{ip::kImagePickerControllerOriginalImage, platform::Value(original)}}),
       original},
      {"nothing without a photo", false, platform::Value::dictionary({}), nullptr},
  };
  // No camera was given, so this opens nothing. It is called because the camera gets its
  // geotagging object here.
  camera.takePhoto(parent);
  ASSERT_TRUE(geotagging);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder is shared by the cases, so photos of the previous one must not count.
    geotagging->stored.clear();
    geotagging->editing = c.editing;
    auto picker = presentPicker();
    // Called directly, as the picker would on a finished choice, so each case can supply its own
    // info dictionary.
    camera.imagePickerControllerDidFinishPickingMediaWithInfo(*picker, c.info);
    if (c.stored) {
      ASSERT_EQ(geotagging->stored.size(), 1u);
      EXPECT_EQ(geotagging->stored[0].first, c.stored);
      EXPECT_EQ(geotagging->stored[0].second, module->currentSession());
    } else {
      EXPECT_TRUE(geotagging->stored.empty());
    }
    settle(2);
    // Holds for the case without a photo too: the picker closes whether or not anything was
    // stored.
    EXPECT_FALSE(parent->presentedViewController());
  }
}

TEST_F(MainPageCameraTest, WithoutGeotaggingAPhotoOnlyClosesThePicker) {
  VXActivityServices::setGeotaggingFactory([] { return nullptr; });
  // A camera is available here, so the missing geotagging object is the only thing that differs
  // from an ordinary photo.
  giveCamera(platform::documentsDirectory());
  camera.takePhoto(parent);
  EXPECT_FALSE(camera.geotagging());
  auto picker = presentPicker();
  camera.imagePickerControllerDidFinishPickingMediaWithInfo(
      *picker,
      platform::Value::dictionary({{platform::imagepicker::kImagePickerControllerOriginalImage,
                                    platform::Value(photo(8))}}));
  settle(2);
  EXPECT_FALSE(parent->presentedViewController());
}

}  // namespace
}  // namespace kv::test
