// The Activity bar's session items: the power-song button with its progress ring, and the
// camera button that stores a photo into the running session.
#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "platform/imagepicker/photo_library.h"
#include "src/screens/activity/vx_main_page_bar.h"
#include "src/screens/activity/vx_main_page_power_song.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/uikit/readymade/vx_circular_progress_view.h"
#include "src/uikit/views/vx_badge_bar_button_item.h"
#include "src/user/vx_user_module.h"
#include "tests/src/screens/activity/activity_ui_fixture.h"
#include "tests/src/screens/activity/recording_geotagging.h"
#include "tests/src/voice/voice_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::Value;

// The two ids separate the outcomes: 99 has a file behind it and can play, 7 exists only in the
// cloud, so a tap on the button has to ask for another song.
constexpr std::uint64_t kPowerSongId = 99;
constexpr std::uint64_t kOtherSongId = 7;

// Joins the Activity screen's fixture with the voice rig that supplies the audio session and the
// music object. Tests open the page with openRunning(), tap the power-song or camera button and
// read the result from the bar, the music object or the recording geotagging.
class ActivityBarItemsTest : public ActivityScreenTest, public VoiceRig {
 protected:
  void SetUp() override {
    // The screen fixture comes up first and goes down last; TearDown() mirrors this by calling
    // tearDownVoice() before the base's TearDown().
    ActivityScreenTest::SetUp();
    setUpVoice();
    auto store = VXSettings::settings();
    // With the countdown off, openRunning() can expect an active session two seconds after the
    // start button is tapped.
    store->set(settings::countdownOnStartEnabled, false);
    store->set(settings::liveTrackingIntroductionAlreadyShown, true);
    // The power song: 4 s of audio in a file; another song that is only in the cloud.
    const auto file = songs / "power.wav";
    // The tone really lasts 4 s and agrees with the playbackDuration of 4000 ms below.
    // waitForPowerSong() and the progress checks rely on that length, so change them together.
    ASSERT_TRUE(platform::writeAudioFile(file, voiceTone(4.0)).ok());
    platform::MediaItemInfo power;
    power.persistentID = kPowerSongId;
    power.title = "Power";
    power.playbackDuration = 4000;
    power.assetURL = platform::URL::fileURL(file.string());
    platform::MediaItemInfo cloud;
    cloud.persistentID = kOtherSongId;
    cloud.title = "Cloud";
    cloud.playbackDuration = 4000;
    cloud.isCloudItem = true;
    library = platform::MediaLibrary::scriptedLibrary({power, cloud}, {});
    platform::MediaLibrary::setDefaultMediaLibrary(library);
    makeAudioSession();
    makeMusic();
    // The factory keeps a pointer to the object it hands out, so that a test can look at what the
    // page did with it. A second call would replace the pointer. As the lambda holds this fixture,
    // TearDown() has to clear the factory before the fixture goes away.
    VXActivityServices::setGeotaggingFactory([this] {
      geotagging = std::make_shared<RecordingGeotagging>();
      return geotagging;
    });
  }
  void TearDown() override {
    // A test may end while its song still plays. The null check covers a SetUp() that stopped
    // before the music object was made.
    if (music && music->isUsingPowerSongPlayer())
      music->cancelPowersong();
    VXActivityServices::setGeotaggingFactory({});
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        platform::imagepicker::kCameraFolderSettingKey);
    // The page leaves the window first and the loop runs on for pending work; only then are page
    // and navigation controller released, while the voice rig and the session module still exist.
    if (window)
      window->setRootViewController(nullptr);
    ActivityScreenTest::settle(1);
    page.reset();
    nav.reset();
    tearDownVoice();
    ActivityScreenTest::TearDown();
    // Undoes useGerman() for the next test: the language setting, the main bundle and the locale
    // are shared by the whole process. It runs after every test here, whether or not the language
    // was changed.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    platform::Bundle::setMainBundle(nullptr);
    platform::Locale::overrideCurrent(std::nullopt);
  }
  // Hands the voice rig the clock of the screen fixture, so playback and screen run on the same
  // virtual time and advance() moves both.
  platform::ScopedVirtualClock& voiceClock() override { return clock; }
  // Declared here so that a plain settle() or advance() in the tests is found in this class, with
  // no lookup in the two base classes.
  void settle(double limit = 60) { ActivityScreenTest::settle(limit); }
  void advance(double seconds) { ActivityScreenTest::advance(seconds); }

  // The page with a running session.
  void openRunning() {
    // Takes the page through the app's own path, from the navigation controller to a tap on start.
    // The language and the stored power song have to be set before this call. The ASSERTs leave
    // just this helper, not the test that called it.
    nav = VXMainPageViewController::createMainPageNavigationController();
    ASSERT_TRUE(nav);
    page = std::dynamic_pointer_cast<VXMainPageViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    show(nav);
    settle();
    page->startButtonTapped();
    settle(2);
    ASSERT_TRUE(module->sessionIsActive());
  }
  // The power-song player reads its file on a worker: wait until it knows the song.
  void waitForPowerSong() {
    // The wait gives up at its limit without failing, so the ASSERT after it turns a file that was
    // never read into a clear failure.
    platform::RunLoop::main().runUntil(
        [&] { return music->powerSongPlayer()->durationMillis() == 4000; }, 10);
    ASSERT_EQ(music->powerSongPlayer()->durationMillis(), 4000);
  }
  // Null unless exactly one item stands on the right. A test that compares the result with an
  // expected button therefore also checks that no second item was left behind.
  std::shared_ptr<platform::ui::BarButtonItem> rightItem() const {
    const auto& items = page->navigationItem()->rightBarButtonItems;
    return items.size() == 1 ? items[0] : nullptr;
  }
  // What is presented over the Activity section: the picker in its navigation controller.
  std::shared_ptr<VXMusicPickerViewController> presentedPicker() const {
    // Null when nothing is presented and also when what is presented is not the music picker, so
    // tests can use the result as a yes or no.
    auto presented = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        nav->presentedViewController());
    return presented ? std::dynamic_pointer_cast<VXMusicPickerViewController>(
                           presented->topViewController())
                     : nullptr;
  }
  // The main bundle is replaced after the language is stored, so that strings are looked up afresh
  // in German. To be called before the page is made, because texts already on screen are not
  // touched here.
  static void useGerman() {
    platform::UserDefaults::standardUserDefaults()->setObject(Value::array({"de"}),
                                                              "AppleLanguages");
    platform::Locale::overrideCurrent("de_DE");
    platform::Bundle::setMainBundle(
        std::make_shared<platform::Bundle>(platform::Bundle::defaultMainBundlePath()));
  }

  // Holds the power song's file; the camera test also lends this folder to the image picker as its
  // camera folder.
  kv::test::TempDir songs{"kv-powersong"};
  std::shared_ptr<platform::MediaLibrary> library;
  std::shared_ptr<RecordingGeotagging> geotagging;
  std::shared_ptr<platform::ui::NavigationController> nav;
  std::shared_ptr<VXMainPageViewController> page;
};

TEST_F(ActivityBarItemsTest, StartingASessionBringsCameraAndPowerSongStoppingTakesThemBack) {
  openRunning();
  auto item = std::dynamic_pointer_cast<VXBadgeBarButtonItem>(rightItem());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->tag, 1);
  EXPECT_EQ(item, page->powerSong()->powersongBarButtonItem);
  ASSERT_TRUE(item->customView);
  // Stopping must give the place back to the setup button. As rightItem() demands a single item, a
  // power-song button left beside it would fail the check too.
  module->stopSession();
  settle(2);
  EXPECT_EQ(rightItem(), page->bar()->sessionSetupBarButtonItem);
}

// A change of the user's data rebuilds the bar's right item: the setup button, faded by a
// scroll that stopped halfway, is back at full strength.
TEST_F(ActivityBarItemsTest, UserDataChangesRebuildTheRightItem) {
  // Opened without a session, unlike openRunning(), because the setup button holds the right side
  // of the bar just while no session runs.
  nav = VXMainPageViewController::createMainPageNavigationController();
  page = std::dynamic_pointer_cast<VXMainPageViewController>(nav->topViewController());
  ASSERT_TRUE(page);
  show(nav);
  settle();
  std::shared_ptr<platform::ui::View> button;
  if (page->bar()->sessionSetupBarButtonItem)
    button = page->bar()->sessionSetupBarButtonItem->customView;
  ASSERT_TRUE(button);
  // The main page rests at an offset of one page height and the setup page at 0. An offset of 0.75
  // heights is a quarter of the way to the setup page, where the button has already faded to 0.25.
  const double s = page->pager().scrollView()->bounds().size.height;
  page->pager().scrollView()->setContentOffset({0, s * 0.75});
  EXPECT_NEAR(button->alpha(), 0.25, 0.01);
  // Nothing is settled between the post and the checks, so the bar has to be rebuilt within the
  // notification itself.
  notifications::postNotificationName(kNotifyVXUserModuleUserDataDidChange);
  EXPECT_EQ(rightItem(), page->bar()->sessionSetupBarButtonItem);
  EXPECT_EQ(button->alpha(), 1.0);
}

TEST_F(ActivityBarItemsTest, RingRunsWhileThePowerSongPlaysAndATapStopsIt) {
  // Stored before the tap, so the button finds a playable song and starts it without opening the
  // picker.
  VXSettings::settings()->set(settings::powerSongId,
                              Value(static_cast<std::int64_t>(kPowerSongId)));
  openRunning();
  auto button = page->powerSong()->powersongBarButtonItem;
  ASSERT_TRUE(button);
  // Goes through the bar item's own action once, which also checks its wiring; the later taps call
  // powersongButtonTapped() directly.
  button->action(*button);
  waitForPowerSong();
  ASSERT_TRUE(music->isUsingPowerSongPlayer());
  EXPECT_FALSE(presentedPicker());
  ASSERT_TRUE(page->powerSong()->powersongProgressView());
  // The ring is put into the same bar item as its custom view, so the item stays in the bar while
  // its look changes.
  EXPECT_EQ(button->customView, page->powerSong()->powersongProgressView());
  EXPECT_TRUE(page->powerSong()->isPowersongTimerRunning());
  EXPECT_TRUE(page->powerSong()->observesSongChanges());
  EXPECT_EQ(page->powerSong()->powersongProgressView()->frame().size,
            (platform::graphics::Size{30, 30}));

  // The ring follows the song every tenth of a second.
  advance(1.0);
  // The ring may lag by one tick: 0.1 s of a 4 s song is 0.025, just inside the tolerance of 0.03.
  // After one second the song stands at 1 / 4 = 0.25.
  EXPECT_NEAR(page->powerSong()->powersongProgressView()->progress(),
              music->currentPlaybackProgress(), 0.03);
  EXPECT_NEAR(page->powerSong()->powersongProgressView()->progress(), 0.25, 0.05);

  // A tap on the ring stops the song: a fresh button, no timer, no observations.
  page->powerSong()->powersongButtonTapped();
  settle(1);
  EXPECT_FALSE(music->isUsingPowerSongPlayer());
  EXPECT_FALSE(page->powerSong()->powersongProgressView());
  EXPECT_FALSE(page->powerSong()->isPowersongTimerRunning());
  EXPECT_FALSE(page->powerSong()->observesSongChanges());
  // Read again from the page, as the item held in the local variable above may no longer be the
  // one in the bar.
  ASSERT_TRUE(page->powerSong()->powersongBarButtonItem);
  EXPECT_NE(page->powerSong()->powersongBarButtonItem->customView, nullptr);
  EXPECT_EQ(rightItem(), page->powerSong()->powersongBarButtonItem);

  // Again: the stored song plays without asking.
  page->powerSong()->powersongButtonTapped();
  waitForPowerSong();
  EXPECT_TRUE(music->isUsingPowerSongPlayer());
  EXPECT_FALSE(presentedPicker());
  EXPECT_TRUE(page->powerSong()->powersongProgressView());
}

TEST_F(ActivityBarItemsTest, SongEndTakesTheRingAwayAndTheBarComesToRest) {
  VXSettings::settings()->set(settings::powerSongId,
                              Value(static_cast<std::int64_t>(kPowerSongId)));
  openRunning();
  page->powerSong()->powersongButtonTapped();
  waitForPowerSong();
  ASSERT_TRUE(page->powerSong()->powersongProgressView());
  // One second more than the song's 4 s. Nobody taps here, so the end of the song itself has to do
  // the same clearing up as a tap on the ring.
  advance(5);
  EXPECT_FALSE(music->isUsingPowerSongPlayer());
  EXPECT_FALSE(page->powerSong()->powersongProgressView());
  EXPECT_FALSE(page->powerSong()->isPowersongTimerRunning());
  EXPECT_FALSE(page->powerSong()->observesSongChanges());
  EXPECT_EQ(rightItem(), page->powerSong()->powersongBarButtonItem);
}

TEST_F(ActivityBarItemsTest, WithoutAPlayableSongThePickerOpensAndItsChoicePlays) {
  struct Case {
    const char* what;
    Value storedId;
    bool chooses;
  } cases[] = {{"nothing stored, a song chosen", Value(), true},
               {"a cloud-only song stored, a song chosen", Value(std::int64_t{kOtherSongId}), true},
               {"nothing stored, picker closed", Value(), false}};
  // Each round needs a fresh page and an empty or chosen setting, because the round before may
  // have stored the picked song.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto store = VXSettings::settings();
    if (c.storedId.isNull())
      store->remove(settings::powerSongId);
    else
      store->set(settings::powerSongId, c.storedId);
    openRunning();
    page->powerSong()->powersongButtonTapped();
    settle(2);
    EXPECT_FALSE(music->isUsingPowerSongPlayer());
    // Also holds for the cloud song: an id that cannot be played is dropped from the settings by
    // the tap, before the user has chosen another.
    EXPECT_TRUE(store->get(settings::powerSongId).isNull());
    auto picker = presentedPicker();
    ASSERT_TRUE(picker);
    // The picker's delegate method is called directly with the chosen item. A null item stands for
    // closing the picker, after which nothing plays and nothing is stored.
    if (c.chooses) {
      page->powerSong()->musicPickerDidFinishWithMediaItem(
          *picker, library->itemWithPersistentID(kPowerSongId));
      waitForPowerSong();
    } else {
      page->powerSong()->musicPickerDidFinishWithMediaItem(*picker, nullptr);
    }
    settle(2);
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_EQ(music->isUsingPowerSongPlayer(), c.chooses);
    EXPECT_EQ(page->powerSong()->powersongProgressView() != nullptr, c.chooses);
    if (c.chooses)
      EXPECT_EQ(store->get(settings::powerSongId).integerValue(),
                static_cast<std::int64_t>(kPowerSongId));
    else
      EXPECT_TRUE(store->get(settings::powerSongId).isNull());
    // Brings the next round back to the start: the song is cancelled, the session deleted, and the
    // page taken out of the window before it is released.
    if (music->isUsingPowerSongPlayer())
      music->cancelPowersong();
    module->deleteSession();
    window->setRootViewController(nullptr);
    settle(1);
    page.reset();
    nav.reset();
  }
}

TEST_F(ActivityBarItemsTest, AStoryRunHidesThePowerSongButton) {
  openRunning();
  ASSERT_TRUE(page->powerSong()->powersongBarButtonItem);
  auto view = page->powerSong()->powersongBarButtonItem->customView;
  ASSERT_TRUE(view);
  // No story run is started; the test uses the switch itself. The item's custom view is hidden, so
  // the view held in the local variable can be checked after both calls.
  page->powerSong()->setPowersongButtonItemVisible(false);
  EXPECT_TRUE(view->isHidden());
  page->powerSong()->setPowersongButtonItemVisible(true);
  EXPECT_FALSE(view->isHidden());
}

TEST_F(ActivityBarItemsTest, CameraButtonStoresAPhotoIntoTheRunningSession) {
  openRunning();
  auto camera = page->bar()->leftBarButtonItem();
  ASSERT_TRUE(camera);
  // No camera on the device: nothing happens.
  camera->action(*camera);
  settle(1);
  ASSERT_TRUE(geotagging);
  EXPECT_FALSE(geotagging->editing);
  EXPECT_TRUE(geotagging->presenters.empty());

  // A configured camera folder takes the place of a camera on the device, so the same button now
  // gets as far as asking the geotagging object, with the page as presenter.
  platform::UserDefaults::standardUserDefaults()->setObject(
      Value(songs.path().string()), platform::imagepicker::kCameraFolderSettingKey);
  page->bar()->leftBarButtonItem()->action(*page->bar()->leftBarButtonItem());
  settle(1);
  ASSERT_EQ(geotagging->presenters.size(), 1u);
  EXPECT_EQ(geotagging->presenters[0], page.get());

  // The picker's photo, unedited as editing is off, goes into the session.
  auto picker = std::make_shared<platform::imagepicker::ImagePickerController>();
  // The recording geotagging just notes who asked, so the test presents a picker of its own and
  // then plays the picker's part by calling the page's delegate methods.
  page->presentViewController(picker, false);
  settle(1);
  platform::graphics::Bitmap bitmap(8, 6);
  auto photo = platform::graphics::Image::withBitmap(std::move(bitmap), 1);
  page->imagePickerControllerDidFinishPickingMediaWithInfo(
      *picker, Value::dictionary(
                   {{platform::imagepicker::kImagePickerControllerOriginalImage, Value(photo)}}));
  ASSERT_EQ(geotagging->stored.size(), 1u);
  EXPECT_EQ(geotagging->stored[0].first, photo);
  EXPECT_EQ(geotagging->stored[0].second, module->currentSession());
  settle(2);
  EXPECT_FALSE(page->presentedViewController());
  // Cancel only closes the picker.
  page->presentViewController(picker, false);
  settle(1);
  page->imagePickerControllerDidCancel(*picker);
  settle(2);
  EXPECT_FALSE(page->presentedViewController());
  EXPECT_EQ(geotagging->stored.size(), 1u);

  // Without a session the same button opens the drawer.
  module->stopSession();
  settle(2);
  // Cleared so that the comparison sees just this tap. The unchanged presenter count below shows
  // that the camera's way was not taken as well.
  shell->calls.clear();
  page->bar()->leftBarButtonItem()->action(*page->bar()->leftBarButtonItem());
  EXPECT_EQ(shell->calls, (std::vector<std::string>{"drawer open"}));
  EXPECT_EQ(geotagging->presenters.size(), 1u);
}

class ActivityBarPicturesTest : public ActivityBarItemsTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(ActivityBarPicturesTest, PowerSongRingInTheBar) {
  const std::string lang = GetParam();
  // Has to come before openRunning(), which builds the page and its texts.
  if (lang == "de")
    useGerman();
  VXSettings::settings()->set(settings::isMetric, true);
  VXSettings::settings()->set(settings::powerSongId,
                              Value(static_cast<std::int64_t>(kPowerSongId)));
  openRunning();
  // The start control's shine has passed.
  advance(7);
  page->powerSong()->powersongButtonTapped();
  waitForPowerSong();
  // About 1.5 of 4 s have played, so the picture shows the ring a little over a third full. The
  // virtual clock stands still while it is taken, which keeps the result repeatable.
  advance(1.5);
  EXPECT_TRUE(
      matchesReference(picture(), "screens/activity", "powersong_ring_" + lang + ".png", 6));
  // Once the song is over the ring's timer is gone: with the session ended the window rests.
  advance(4);
  EXPECT_FALSE(page->powerSong()->powersongProgressView());
  module->stopSession();
  settle(2);
  expectSettles(clock, *window, 12);
}

// The parameter is also the ending of the picture's name, so another language needs its own
// reference picture and a branch that switches to it.
INSTANTIATE_TEST_SUITE_P(Languages, ActivityBarPicturesTest, ::testing::Values("en", "de"));

}  // namespace
}  // namespace kv::test
