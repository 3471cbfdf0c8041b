/*
 * Drives the session setup page of the Activity screen with synthesized touches, posted
 * notifications and settings writes, then checks row texts, alphas, toggles, hints and reference
 * pictures. The fixture puts stored state back to a known start, and openSetup() builds the page
 * in the window and fills nav, page and setup, through which the helpers find cells and buttons. A
 * test therefore calls openSetup() before row(), tapRow() or infoLine(). Settings, the rule event
 * store and the recent list outlive a single page, so tests that open the page repeatedly clear
 * what they depend on and drop the old page first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/window.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_session_setup_hints.h"
#include "src/screens/activity/vx_session_setup_table_view_cell.h"
#include "src/screens/activity/vx_session_setup_toggles.h"
#include "src/screens/activity/vx_session_setup_view_controller.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/common/vx_sport_type_chooser_view_controller.h"
#include "src/screens/common/vx_sport_type_recent_list.h"
#include "src/session/vx_auto_pause_module.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/readymade/vx_pop_tip_view.h"
#include "src/voice/vx_voice_settings.h"
#include "src/workouts/vx_workout_constants.h"
#include "tests/src/screens/activity/activity_ui_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::Value;
using platform::graphics::Color;
using platform::ui::IndexPath;

std::string recentPlistPath() {
  return VXSportTypeRecentList::defaultPath();
}

// A rule event store with no history, so the hints do not depend on earlier tests.
void removeSetupRuleStore() {
  // The order matters: queued main-loop work runs while the old engine still exists, then the
  // engine is dropped, and its files are deleted last.
  platform::RunLoop::main().runUntilIdle();
  VXRuleEngine::resetDefaultEngine();
  auto path = VXRuleEventStore::create()->storePath();
  // The suffixes are those of SQLite's write-ahead log and shared-memory files, which belong to
  // the database and must go with it. A missing file is no error here, as remove() then just
  // returns false.
  for (const char* suffix : {"", "-wal", "-shm"})
    std::filesystem::remove(path + suffix);
}

class SessionSetupTest : public ActivityScreenTest {
 protected:
  void SetUp() override {
    ActivityScreenTest::SetUp();
    removeSetupRuleStore();
    std::error_code ec;
    // The error code overload keeps a missing or locked list from throwing out of SetUp().
    std::filesystem::remove(recentPlistPath(), ec);
    auto store = VXSettings::settings();
    // These values are the baseline the tests count on: with the countdown off, the first press of
    // its toggle turns it on, and sport type 1 is what row 0 shows as "Running".
    store->set(settings::countdownOnStartEnabled, false);
    store->set(settings::liveTrackingIntroductionAlreadyShown, true);
    store->set(settings::currentSportType, std::int64_t{1});
    store->set(settings::autoPauseAllowed, true);
  }
  void TearDown() override {
    // The page and its navigation controller are released before the base class takes down the
    // environment they were built in.
    page.reset();
    nav.reset();
    ActivityScreenTest::TearDown();
    // Undoes useGermanTexts() after each test, whether it was called or not, so a switch to German
    // cannot reach the texts another test compares.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    platform::Bundle::setMainBundle(nullptr);
    platform::Locale::overrideCurrent(std::nullopt);
  }
  static void useGermanTexts() {
    // The language list and the locale are in place before the new bundle is created, so this
    // bundle never exists under the old language. It is opened at the same path as the default
    // one.
    platform::UserDefaults::standardUserDefaults()->setObject(Value::array({"de"}),
                                                              "AppleLanguages");
    platform::Locale::overrideCurrent("de_DE");
    platform::Bundle::setMainBundle(
        std::make_shared<platform::Bundle>(platform::Bundle::defaultMainBundlePath()));
  }
  // The Activity page with the setup page scrolled into view.
  void openSetup() {
    // A failed ASSERT leaves this helper but not the calling test, which then runs on with
    // whatever pointers were set so far.
    nav = VXMainPageViewController::createMainPageNavigationController();
    ASSERT_TRUE(nav);
    page = std::dynamic_pointer_cast<VXMainPageViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    show(nav);
    settle();
    // The page is shown and settled before its setup controller is fetched. The second settle,
    // after the scroll, lets the page arrive before its visibility is checked.
    setup =
        std::dynamic_pointer_cast<VXSessionSetupViewController>(page->sessionSetupViewController());
    ASSERT_TRUE(setup);
    page->showSessionSetup();
    settle();
    ASSERT_TRUE(page->sessionSetupVisible());
  }
  std::shared_ptr<VXSessionSetupTableViewCell> row(int r) {
    // Pending layout is done first so that the table has its cells in place. The result is null
    // when the table has no cell for the row.
    window->layoutIfNeeded();
    return std::dynamic_pointer_cast<VXSessionSetupTableViewCell>(
        setup->tableView()->cellForRowAtIndexPath(IndexPath{0, r}));
  }
  std::string rowTitle(int r) {
    auto cell = row(r);
    // A missing cell gives a readable marker, so a comparison fails with a message instead of a
    // crash.
    return cell ? cell->titleLabel.lock()->text() : "<no cell>";
  }
  // Needs a row that has a cell: unlike rowTitle(), it dereferences the result without a check.
  double rowAlpha(int r) { return row(r)->titleLabel.lock()->alpha(); }
  void tapRow(int r) {
    auto table = setup->tableView();
    // The tap goes to the middle of the row, converted from table to window coordinates, so it
    // passes through real hit testing. The settle afterwards gives a pushed screen time to arrive.
    auto rect = table->rectForRowAtIndexPath(IndexPath{0, r});
    platform::ui::TouchSynthesizer touches(*window);
    touches.tap(
        table->convertPointToView(platform::graphics::Point{rect.midX(), rect.midY()}, nullptr));
    settle(2);
  }
  // Unlike tapRow(), this does not settle after the tap. Tests of timed labels decide for
  // themselves, with advance(), how much time passes after a press.
  void tapToggle(const std::weak_ptr<platform::ui::Button>& weak) {
    auto button = weak.lock();
    ASSERT_TRUE(button);
    platform::ui::TouchSynthesizer touches(*window);
    touches.tap(button->convertPointToView(
        platform::graphics::Point{button->bounds().midX(), button->bounds().midY()}, nullptr));
    platform::RunLoop::main().runUntilIdle();
  }
  std::string infoLine() { return setup->togglesLabel.lock()->text(); }

  std::shared_ptr<platform::ui::NavigationController> nav;
  std::shared_ptr<VXMainPageViewController> page;
  std::shared_ptr<VXSessionSetupViewController> setup;
};

// The setup page.

TEST_F(SessionSetupTest, RowsShowTheirSourcesOrTheirPlaceholders) {
  openSetup();
  expectSettles(clock, *window, 3);
  // Alpha 1.0 marks a real choice and 0.75 a placeholder. Rows 0 and 1 are at full alpha from the
  // start, because the preset sport type and the basic workout count as choices.
  struct Expect {
    int row;
    std::string title;
    double alpha;
  };
  std::vector<Expect> empty = {
      {0, "Running", 1.0},
      {1, "Basic Workout", 1.0},
      {2, "Music & Story Running", 0.75},
      {3, "Select Route", 0.75},
      {4, "Connect Heart Rate Monitor", 0.75},
  };
  for (const auto& e : empty) {
    SCOPED_TRACE(e.row);
    EXPECT_EQ(rowTitle(e.row), e.title);
    EXPECT_NEAR(rowAlpha(e.row), e.alpha, 1e-6);
    EXPECT_EQ(row(e.row)->accessoryType(),
              platform::ui::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_TRUE(row(e.row)->iconImageView.lock()->image());
  }
  // "Now Playing" replaces the dimmed music placeholder; a vanished collection falls back.
  VXSettings::settings()->set(settings::nowPlayingSelected, true);
  // Both settings are in force at once here, and an id without a stored collection must not push
  // "Now Playing" out of the row.
  VXSettings::settings()->set(settings::selectedCollectionId, Value(123456789));
  settle(1);
  EXPECT_EQ(rowTitle(2), "Now Playing");
  EXPECT_NEAR(rowAlpha(2), 1.0, 1e-6);
  // An unknown sport type shows the row's placeholder without an icon.
  VXSettings::settings()->set(settings::currentSportType,
                              std::int64_t{VXSportTypesHelper::kNotSet});
  // The table is reloaded by hand, so the new texts can be read at once without waiting for the
  // page to react to the setting.
  setup->tableView()->reloadData();
  EXPECT_EQ(rowTitle(0), "Select your activity type");
  EXPECT_NEAR(rowAlpha(0), 0.75, 1e-6);
  EXPECT_FALSE(row(0)->iconImageView.lock()->image());
}

// Posting the loading key sets the loading flag in the start parameters, and the workout row shows
// that state with a title and a spinner in place of the disclosure arrow. A tap in this state
// cancels instead of opening the workout chooser.
TEST_F(SessionSetupTest, GhostRunRowSpinsAndATapCancelsTheBuild) {
  openSetup();
  notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                      Value(std::string(kLoadingGhostRunWorkout)));
  settle(1);
  auto cell = row(1);
  EXPECT_EQ(rowTitle(1), "Preparing Challenge...");
  EXPECT_TRUE(cell->loadingIndicator.lock()->isAnimating());
  EXPECT_EQ(cell->accessoryType(), platform::ui::TableViewCellAccessoryType::None);
  EXPECT_TRUE(cell->accessoryView());
  // Taken before the tap, so an equal count afterwards proves that the tap pushed nothing.
  const auto pushed = nav->viewControllers().size();
  tapRow(1);
  // Nothing opens; the build is dropped and the row springs back to the basic workout.
  EXPECT_EQ(nav->viewControllers().size(), pushed);
  // The flag is already off after the tap, while the row needs a further settle to finish its
  // spring. That is why title, alpha and spinner are checked later.
  EXPECT_FALSE(handler->startParameters()->value(kStartKeyIsLoadingGhostRun));
  settle(2);
  EXPECT_EQ(rowTitle(1), "Basic Workout");
  EXPECT_NEAR(rowAlpha(1), 1.0, 1e-6);
  EXPECT_EQ(setup->selectedSection(), VXSessionSetupViewController::kNoSection);
  EXPECT_FALSE(row(1)->loadingIndicator.lock()->isAnimating());
  EXPECT_FALSE(row(1)->accessoryView());
}

TEST_F(SessionSetupTest, ChoosingCyclingStoresItPopsAndSpringsRowZero) {
  openSetup();
  tapRow(0);
  auto chooser =
      std::dynamic_pointer_cast<VXSportTypeChooserViewController>(nav->topViewController());
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->title(), "Activity Type");
  EXPECT_EQ(setup->selectedSection(), 0);
  // Behind the chooser the row waits collapsed.
  EXPECT_DOUBLE_EQ(row(0)->iconImageViewWidthConstraint.lock()->constant(), 0);
  // The delegate method is called directly with type 3, so the test does not depend on where that
  // type stands in the chooser's list.
  chooser->sportTypeChooserTableViewControllerDidSelectSportType(*chooser->outdoorController, 3);
  // Running the loop without settling shows that the setting is stored right away, not at the end
  // of the pop animation.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(VXSettings::settings()->get(settings::currentSportType), 3);
  settle(2);
  EXPECT_EQ(nav->topViewController(), page);
  EXPECT_EQ(rowTitle(0), "Cycling");
  // The icon's width constraint is what the spring animates: 0 while the chooser covers the page,
  // 36 once the row is back.
  EXPECT_DOUBLE_EQ(row(0)->iconImageViewWidthConstraint.lock()->constant(), 36);
  EXPECT_NEAR(rowAlpha(0), 1.0, 1e-6);
  EXPECT_EQ(setup->selectedSection(), VXSessionSetupViewController::kNoSection);
}

TEST_F(SessionSetupTest, LeavingAChooserWithoutAPickRestoresThePlaceholderAlpha) {
  openSetup();
  // Row 3 is selected through the table's delegate method. What it opens is not examined, just
  // that some other screen is on top.
  setup->tableViewDidSelectRowAtIndexPath(*setup->tableView(), IndexPath{0, 3});
  settle(2);
  ASSERT_NE(nav->topViewController(), page);
  nav->popViewControllerAnimated(false);
  settle(2);
  EXPECT_EQ(rowTitle(3), "Select Route");
  // The return animation has to end at the alpha the row's content calls for. Ending at 1.0 would
  // make the placeholder look like a chosen route.
  EXPECT_NEAR(rowAlpha(3), 0.75, 1e-6);
}

TEST_F(SessionSetupTest, StartButtonShowsOnlyForThePageClassItself) {
  openSetup();
  // The button's rule goes by the exact class name, not by inheritance. PageSubclass is a real
  // main page by type but reports another name, so the button must stay away for it.
  struct OtherScreen : platform::ui::ViewController {
    std::string className() const override { return "VXSportTypeChooserViewController"; }
  };
  struct PageSubclass : VXMainPageViewController {
    std::string className() const override { return "VXMainPageSubclass"; }
  };
  auto other = std::make_shared<OtherScreen>();
  auto sub = std::make_shared<PageSubclass>();
  // A bottom constraint of 0 shows the button and -50 moves it out. The calls alternate between
  // hiding and showing, so each later one has to change the value left by the one before, and both
  // the will and the did callback are tried in both directions.
  setup->navigationControllerWillShowViewController(*nav, *other, false);
  EXPECT_EQ(page->startDock().bottomConstraint(), -50);
  setup->navigationControllerDidShowViewController(*nav, *page, false);
  EXPECT_EQ(page->startDock().bottomConstraint(), 0);
  setup->navigationControllerDidShowViewController(*nav, *sub, false);
  EXPECT_EQ(page->startDock().bottomConstraint(), -50);
  setup->navigationControllerWillShowViewController(*nav, *page, false);
  EXPECT_EQ(page->startDock().bottomConstraint(), 0);
}

// Toggles.

TEST_F(SessionSetupTest, ToggleColumnsAndColourHex) {
  // The width is what remains after 24 points, shared among the columns, and the flag adds a
  // fourth column: (375 - 24) / 4 = 87.75, (375 - 24) / 3 = 117, and (320 - 24) / 3 = 296 / 3.
  EXPECT_FLOAT_EQ(VXSessionSetupToggles::toggleColumnWidth(375, true), 87.75f);
  EXPECT_FLOAT_EQ(VXSessionSetupToggles::toggleColumnWidth(375, false), 117.0f);
  EXPECT_FLOAT_EQ(VXSessionSetupToggles::toggleColumnWidth(320, false),
                  static_cast<float>(296.0 / 3));
  // Channels are scaled by 255 and cut: 0.5 gives 127.5 and so 7f, 0.25 gives 63.75 and so 3f,
  // 0.999 gives 254.745 and so fe. Alpha plays no part, as the half-transparent white shows, and
  // no colour gives no text.
  struct Case {
    std::optional<Color> color;
    std::optional<std::string> hex;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {Color::whiteColor(), "ffffff"},
      {Color::rgba(1, 1, 1, 1), "ffffff"},  // a white that is not the shared one
      {Color::white(1, 0.5), "ffffff"},
      {Color::rgba(0.5, 0.25, 0.999, 1), "7f3ffe"},  // truncated, not rounded
      {Color::blackColor(), "000000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXSessionSetupToggles::hexValuesFromUIColor(c.color), c.hex);
}

TEST_F(SessionSetupTest, ToggleInfoLineHidesThreeSecondsAfterTheLatestPress) {
  openSetup();
  // Taken before the first press, when the page has already drawn its buttons. The cache must have
  // the same size after the toggle has gone on and off again.
  const auto cached = setup->toggles()->buttonImagesCacheSize();
  EXPECT_GT(cached, 0u);
  tapToggle(setup->toggleButtonCountdown);
  EXPECT_TRUE(VXSettings::settings()->get(settings::countdownOnStartEnabled));
  EXPECT_TRUE(setup->toggleButtonCountdown.lock()->isSelected());
  advance(0.4);
  EXPECT_EQ(infoLine(), " Countdown: on ");
  advance(2.0);
  tapToggle(setup->toggleButtonCountdown);  // restarts the three seconds
  EXPECT_FALSE(VXSettings::settings()->get(settings::countdownOnStartEnabled));
  advance(0.4);
  EXPECT_EQ(infoLine(), " Countdown: off ");
  // This is 5.3 s after the first press, so a timer still running from that press would have
  // cleared the line at 3 s. Only a restarted one leaves the text standing.
  advance(2.5);  // 2.9 s after the second press
  EXPECT_EQ(infoLine(), " Countdown: off ");
  advance(0.5);
  EXPECT_EQ(infoLine(), "");
  // Redrawing the same states draws no new images.
  EXPECT_EQ(setup->toggles()->buttonImagesCacheSize(), cached);
  expectSettles(clock, *window, 3);
}

TEST_F(SessionSetupTest, LiveTrackingWithoutALoginAsksAndStaysOff) {
  // The login state is set before the page opens, so the page starts out logged out.
  setLoggedIn(false);
  openSetup();
  tapToggle(setup->toggleButtonLiveTracking);
  auto alert = topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Log in for LIVE Tracking");
  EXPECT_FALSE(VXSettings::settings()->get(settings::liveTrackingEnabled));
  EXPECT_FALSE(setup->toggleButtonLiveTracking.lock()->isSelected());
  advance(0.4);
  // The info line reports the state that results, not the one asked for: the press was refused, so
  // it says off.
  EXPECT_EQ(infoLine(), " LIVE Tracking: off ");
  alert->tapButtonAtIndex(1);
  settle(1);
  // The fake shell logs the calls made to it. The entry is searched for rather than expected last,
  // since other calls may be in the log too.
  EXPECT_NE(std::find(shell->calls.begin(), shell->calls.end(), "section 0"), shell->calls.end());
}

TEST_F(SessionSetupTest, AutoPauseTogglesReportEachPressOrShowTheTip) {
  if (!VXSessionSetupToggles::showAutoPauseSetting())
    GTEST_SKIP() << "auto pause is not supported on this device model";
  openSetup();
  // Counted from the present value, because rule events are stored and may already be there.
  auto before = hits(kSessionUsedAutoPause);
  tapToggle(setup->toggleButtonAutoPause);
  tapToggle(setup->toggleButtonAutoPause);
  // Two presses bring the setting back to off, yet both are counted: the event stands for a press,
  // not for switching on.
  EXPECT_EQ(hits(kSessionUsedAutoPause), before + 2);
  EXPECT_FALSE(VXSettings::settings()->get(settings::autoPauseEnabled));
  // Waits past the three seconds of the info line, so the text remembered further down is not one
  // that is about to vanish.
  settle(4);
  // A sport type that cannot pause: the tip for three seconds, nothing else changes.
  std::int64_t cannot = -1;
  // The first type without auto pause is looked up instead of fixed by number, so the test follows
  // the module's own list. If there is none, -1 stays and the assertion below stops the test.
  for (std::int64_t id : VXSportTypesHelper::arrayWithAllSportTypes(false))
    if (!VXAutoPauseModule::isAutoPauseSupportedForSportType(id)) {
      cannot = id;
      break;
    }
  ASSERT_NE(cannot, -1);
  VXSettings::settings()->set(settings::currentSportType, cannot);
  // Makes the buttons take in the new sport type before the press.
  setup->updateButtonStates();
  const auto info = infoLine();
  tapToggle(setup->toggleButtonAutoPause);
  ASSERT_TRUE(setup->hints()->autoPauseNotAvailableInfo());
  EXPECT_TRUE(setup->hints()->autoPauseNotAvailableInfo()->isPresented());
  EXPECT_FALSE(VXSettings::settings()->get(settings::autoPauseEnabled));
  EXPECT_FALSE(setup->toggleButtonAutoPause.lock()->isSelected());
  EXPECT_EQ(hits(kSessionUsedAutoPause), before + 2);
  advance(0.5);
  EXPECT_EQ(infoLine(), info);
  settle(4);
  EXPECT_FALSE(setup->hints()->autoPauseNotAvailableInfo()->isPresented());
}

TEST_F(SessionSetupTest, LiveTrackingHintComesOnTheSecondVisitOnly) {
  struct Case {
    const char* what;
    bool liveTrackingUsed;
    bool expected;
  } cases[] = {{"never used", false, true}, {"used before", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a store without history, since the visits counted in the first would make
    // the second start beyond its first visit.
    removeSetupRuleStore();
    allowPrompts();
    VXSettings::settings()->set(settings::liveTrackingEnabled, false);
    if (c.liveTrackingUsed)
      VXRuleEngine::defaultEngine()->reportEvent(kSessionStartedWithLiveTrackingEvent);
    openSetup();
    // The main page's first-opening bubble goes with the move to the setup page.
    page->hideHintBubbles();
    if (page->prompts()->sessionSetupHintBubble)
      page->prompts()->sessionSetupHintBubble->hideHintBubble();
    settle(1);
    auto engine = VXRuleEngine::defaultEngine();
    const auto event =
        VXRuleEngine::eventIdentifierForScreen(VXSessionSetupViewController::kScreenName);
    // Opening the page may have reported a visit already. One is added just when none is stored,
    // so the count stands at one: no hint yet. The next report makes it two, and the hint appears
    // unless live tracking was used before.
    if (hits(event.c_str()) < 1)
      engine->reportEvent(event);
    settle(1);
    EXPECT_FALSE(setup->hints()->liveTrackingHint());
    engine->reportEvent(event);
    settle(1);
    EXPECT_EQ(setup->hints()->liveTrackingHint() != nullptr, c.expected);
    if (setup->hints()->liveTrackingHint()) {
      // A visible hint occupies the overlay manager, so no other overlay may show. Hiding it has
      // to free the manager again, or later prompts would stay blocked.
      EXPECT_FALSE(VXOverlayManager::sharedInstance()->canShowOverlay());
      setup->hideHintBubbles();
      settle(2);
      EXPECT_FALSE(setup->hints()->liveTrackingHint());
      EXPECT_TRUE(VXOverlayManager::sharedInstance()->canShowOverlay());
    }
    // Taking the page out of the window and dropping all three pointers lets go of it, so the next
    // case builds a new page and old hints cannot answer for it.
    window->setRootViewController(nullptr);
    page.reset();
    nav.reset();
    setup.reset();
    settle(1);
  }
}

// Pictures.

TEST_F(SessionSetupTest, PicturesOfTheSetupPageAndTheChooser) {
  // English comes first because the switch to German lasts until TearDown().
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    if (std::string(language) == "de")
      useGermanTexts();
    std::error_code ec;
    // The first language leaves three recent types in this list, which would otherwise carry over
    // into the second.
    std::filesystem::remove(recentPlistPath(), ec);
    openSetup();
    EXPECT_TRUE(matchesReference(picture(), "screens/activity",
                                 std::string("setup_placeholders_") + language + ".png", 6));
    // Choices made and a ghost run being built.
    VXSettings::settings()->set(settings::nowPlayingSelected, true);
    VXSettings::settings()->set(settings::countdownOnStartEnabled, true);
    VXSettings::settings()->set(settings::vfbEnabled, true);
    notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                        Value(std::string(kLoadingGhostRunWorkout)));
    settle(1);
    EXPECT_TRUE(matchesReference(picture(), "screens/activity",
                                 std::string("setup_choices_") + language + ".png", 6));
    // A post without a workout ends the loading state, so the page is at rest before row 0 is
    // tapped.
    notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected);
    settle(2);
    // The chooser, next-session mode, with a few recent types.
    for (std::int64_t id : {19, 3, 1})
      VXSportTypeRecentList::store(recentPlistPath(), "recentlyUsedIndoorSportTypes", id);
    tapRow(0);
    ASSERT_TRUE(
        std::dynamic_pointer_cast<VXSportTypeChooserViewController>(nav->topViewController()));
    EXPECT_TRUE(matchesReference(picture(), "screens/activity",
                                 std::string("chooser_next_") + language + ".png", 6));
    nav->popToRootViewControllerAnimated(false);
    settle(2);
    window->setRootViewController(nullptr);
    page.reset();
    nav.reset();
    setup.reset();
    settle(1);
    // Manual mode with its two tabs, on the indoor one.
    VXSettings::settings()->set(settings::currentManualSportType, std::int64_t{14});
    // This chooser is not opened from the setup page, so the test gives it its mode and its title.
    // Both are set before it is shown.
    auto chooser = std::make_shared<VXSportTypeChooserViewController>();
    chooser->setUsedForManualActivity(true);
    chooser->setTitle(language == std::string("de") ? "Aktivitätsart" : "Activity Type");
    show(std::make_shared<platform::ui::NavigationController>(chooser));
    settle();
    EXPECT_TRUE(matchesReference(picture(), "screens/activity",
                                 std::string("chooser_manual_") + language + ".png", 6));
    window->setRootViewController(nullptr);
    settle(1);
  }
}

}  // namespace
}  // namespace kv::test
