/*
 * Tests the quick setup page: how its tiles are sized, how stored settings become selected bits,
 * and what a tap writes back. A test stores its settings first and opens the page afterwards, then
 * taps by item index and compares the stored value with the tile's state and colour. Item 0 is the
 * voice coach; item 1 is auto pause and exists only where the device supports it. The picture test
 * repeats the page in English and German.
 */
#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/screens/activity/vx_quick_setup_view_controller.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/session/vx_auto_pause_module.h"
#include "tests/src/screens/activity/activity_ui_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::graphics::Size;
using platform::ui::IndexPath;

class QuickSetupTest : public ActivityScreenTest {
 protected:
  // The page and the base go first. The language, bundle and locale are process-wide and are
  // cleared for every test, whether it changed them or not.
  void TearDown() override {
    quick.reset();
    ActivityScreenTest::TearDown();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    platform::Bundle::setMainBundle(nullptr);
    platform::Locale::overrideCurrent(std::nullopt);
  }
  // Makes a new page on each call, so settings stored just before it are the ones the page starts
  // from.
  void open() {
    quick = std::make_shared<VXQuickSetupViewController>();
    show(quick);
    settle(1);
  }
  // Layout runs first so that the cell exists when it is asked for. The result is null if there is
  // no such cell or it is of another type.
  std::shared_ptr<VXQuickSetupCell> tile(int item) {
    window->layoutIfNeeded();
    return std::dynamic_pointer_cast<VXQuickSetupCell>(
        quick->collectionView->cellForItemAtIndexPath(IndexPath{0, item}));
  }
  // Calls the selection method directly, so the tap also reaches a tile that is disabled.
  void tap(int item) {
    quick->collectionViewDidSelectItemAtIndexPath(*quick->collectionView, IndexPath{0, item});
    settle(1);
  }
  std::shared_ptr<VXQuickSetupViewController> quick;
};

TEST_F(QuickSetupTest, TileSizesByCount) {
  const Size grid(300, 200);
  // One tile fills the grid; from two on there are two columns and as many rows as needed. Five
  // tiles need three rows, so each is 300 / 2 = 150 wide and 200 / 3 high, while three tiles share
  // the two-row size of four.
  struct Case {
    std::size_t n;
    Size size;
  } cases[] = {{0, {0, 0}},     {1, {300, 200}}, {2, {150, 200}},
               {3, {150, 100}}, {4, {150, 100}}, {5, {150, 200.0 / 3}}};
  for (const auto& c : cases)
    EXPECT_EQ(VXQuickSetupViewController::tileSize(c.n, grid), c.size) << c.n;
}

TEST_F(QuickSetupTest, SettingsBitsAndTheTilesShown) {
  // Live tracking is bit 1 and counts only with a login. The last row has it off and the other
  // four on, which gives 2 + 4 + 8 + 16 = 30.
  struct Case {
    bool live, loggedIn, indoor, autoPause, voice, countdown;
    std::uint64_t bits;
  } cases[] = {
      {false, true, false, false, false, false, 0},
      {true, true, false, false, false, false, 1},
      {true, false, false, false, false, false, 0},  // live tracking needs a login
      {false, true, true, true, true, true, 2 | 4 | 8 | 16},
  };
  for (const auto& c : cases) {
    // Login and all five settings are written in every row, as they would otherwise carry over
    // from the row before.
    setLoggedIn(c.loggedIn);
    auto s = VXSettings::settings();
    s->set(settings::liveTrackingEnabled, c.live);
    s->set(settings::indoorModeEnabled, c.indoor);
    s->set(settings::autoPauseEnabled, c.autoPause);
    s->set(settings::vfbEnabled, c.voice);
    s->set(settings::countdownOnStartEnabled, c.countdown);
    open();
    EXPECT_EQ(quick->currentSelectedSettings, c.bits);
  }
  const bool device = VXAutoPauseModule::isAutoPauseSupportedForCurrentDevice();
  // The bits also cover settings without a tile here: only voice feedback and, on supporting
  // devices, auto pause are shown.
  ASSERT_EQ(quick->collectionViewDataSource.size(), device ? 2u : 1u);
  EXPECT_EQ(quick->collectionViewDataSource[0], quick->voiceFeedbackSetup);
  expectSettles(clock, *window, 3);
}

TEST_F(QuickSetupTest, ATapWritesOnlyItsOwnSetting) {
  // Live tracking on without a login: a voice-coach tap must leave it as it is.
  setLoggedIn(false);
  // Without a login the live bit reads 0 although the setting is on, so a tap that wrote all the
  // bits back would switch live tracking off.
  auto s = VXSettings::settings();
  s->set(settings::liveTrackingEnabled, true);
  s->set(settings::vfbEnabled, true);
  open();
  tap(0);
  EXPECT_FALSE(s->get(settings::vfbEnabled));
  EXPECT_TRUE(s->get(settings::liveTrackingEnabled));
  EXPECT_FALSE(tile(0)->setupOn());
  EXPECT_EQ(tile(0)->stateColor(), activityColor(activitySheet()->colorGrey()));
  tap(0);
  EXPECT_TRUE(s->get(settings::vfbEnabled));
  EXPECT_EQ(tile(0)->stateColor(), activityColor(activitySheet()->tintColor()));
}

TEST_F(QuickSetupTest, AutoPauseTileIsDisabledWithoutASession) {
  if (!VXAutoPauseModule::isAutoPauseSupportedForCurrentDevice())
    GTEST_SKIP() << "this device model cannot pause automatically";
  auto s = VXSettings::settings();
  s->set(settings::autoPauseEnabled, true);
  open();
  EXPECT_FALSE(quick->autoPauseSetup->enabled);
  EXPECT_FALSE(tile(1)->setupEnabled());
  EXPECT_EQ(tile(1)->stateColor(), activityColor(activitySheet()->colorGreyLight()));
  // The tap on the disabled tile must leave the setting on; the same tap turns it off once a
  // session has enabled the tile.
  tap(1);
  EXPECT_TRUE(s->get(settings::autoPauseEnabled));
  // A running session of a sport that can pause enables it.
  VXSettings::settings()->set(settings::currentSportType, std::int64_t{1});
  handler->forceStartSession();
  settle(1);
  ASSERT_TRUE(module->currentSession());
  SCOPED_TRACE(module->currentSession()->sportType());
  quick->viewWillAppear(false);  // what the tab's next appearance runs
  EXPECT_TRUE(quick->autoPauseSetup->enabled);
  tap(1);
  EXPECT_FALSE(s->get(settings::autoPauseEnabled));
}

TEST_F(QuickSetupTest, Pictures) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    if (std::string(language) == "de") {
      platform::UserDefaults::standardUserDefaults()->setObject(platform::Value::array({"de"}),
                                                                "AppleLanguages");
      platform::Locale::overrideCurrent("de_DE");
      platform::Bundle::setMainBundle(
          std::make_shared<platform::Bundle>(platform::Bundle::defaultMainBundlePath()));
    }
    // The voice setting is fixed because it decides the tile's colour, and the frame below is
    // fixed so that the layout matches the stored picture.
    VXSettings::settings()->set(settings::vfbEnabled, true);
    open();
    quick->view()->setFrame(platform::graphics::Rect(0, 0, 375, 300));
    settle(1);
    EXPECT_TRUE(matchesReference(picture(), "screens/activity",
                                 std::string("quick_settings_") + language + ".png", 6));
    // Takes the page off the window before the next language builds its own.
    window->setRootViewController(nullptr);
    settle(1);
  }
}

}  // namespace
}  // namespace kv::test
