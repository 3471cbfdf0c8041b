#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/window.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/screens/activity/vx_activity_settings.h"
#include "src/screens/activity/vx_available_session_stats_view.h"
#include "src/screens/activity/vx_main_page_bar.h"
#include "src/screens/activity/vx_main_page_countdown.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_main_view_controller.h"
#include "src/screens/activity/vx_session_countdown_view_controller.h"
#include "src/screens/activity/vx_start_button_view_controller.h"
#include "src/screens/activity/vx_visible_session_stats_view.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/sensors/watch/vx_smart_watch_settings.h"
#include "src/session/vx_gps_notifications.h"
#include "src/session/vx_session_pause.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/workouts/vx_workout_constants.h"
#include "tests/src/screens/activity/activity_ui_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::Value;

class ActivityPageTest : public ActivityScreenTest {
 protected:
  void SetUp() override {
    ActivityScreenTest::SetUp();
    // A first start without the countdown and without the live-tracking introduction.
    auto store = VXSettings::settings();
    store->set(settings::countdownOnStartEnabled, false);
    store->set(settings::liveTrackingIntroductionAlreadyShown, true);
  }
  void TearDown() override {
    page.reset();
    nav.reset();
    ActivityScreenTest::TearDown();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    platform::Bundle::setMainBundle(nullptr);
    platform::Locale::overrideCurrent(std::nullopt);
  }
  // Shows the page; settling runs its timers for a minute of virtual time.
  void open(bool settleAfter = true) {
    nav = VXMainPageViewController::createMainPageNavigationController();
    ASSERT_TRUE(nav);
    page = std::dynamic_pointer_cast<VXMainPageViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    show(nav);
    if (settleAfter)
      settle();
    else
      platform::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<VXStartButtonViewController> button() {
    return page->startButtonViewController();
  }
  std::string title() {
    return button()->startButton->titleForState(platform::ui::kControlStateNormal).value_or("");
  }
  // The app's texts and formats in German from here on.
  static void useGerman() {
    platform::UserDefaults::standardUserDefaults()->setObject(Value::array({"de"}),
                                                              "AppleLanguages");
    platform::Locale::overrideCurrent("de_DE");
    platform::Bundle::setMainBundle(
        std::make_shared<platform::Bundle>(platform::Bundle::defaultMainBundlePath()));
  }
  ::testing::AssertionResult matches(const std::string& name) {
    return matchesReference(picture(), "screens/activity", name, 6);
  }

  std::shared_ptr<platform::ui::NavigationController> nav;
  std::shared_ptr<VXMainPageViewController> page;
};

TEST_F(ActivityPageTest, StartButtonFollowsTheSessionState) {
  open();
  auto b = button();
  EXPECT_EQ(title(), "Start");
  EXPECT_EQ(b->startButton->backgroundColor(), b->sessionInactiveColor);

  b->startButtonTapped();  // own start process: the page starts it
  settle(1);
  ASSERT_EQ(module->currentState(), VXSessionModuleStateRunning);
  EXPECT_EQ(title(), "Slide to Pause");
  EXPECT_FALSE(b->startButton->isEnabled());
  EXPECT_FALSE(b->slideToStopIndicatorImageView->isHidden());
  EXPECT_TRUE(b->scrollview->isPagingEnabled());
  EXPECT_NE(std::find(shell->calls.begin(), shell->calls.end(), "sliding off"), shell->calls.end());

  // An auto pause keeps the running look; the user's pause shows Resume and Finish.
  module->pauseSessionByTrigger(VXSessionPauseTriggerAutoPause);
  settle(1);
  EXPECT_EQ(title(), "Slide to Pause");
  EXPECT_TRUE(b->isSessionAutoPaused);
  module->resumeSessionByTrigger(VXSessionPauseTriggerAutoPause);
  settle(1);
  EXPECT_FALSE(b->isSessionAutoPaused);
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  settle(1);
  EXPECT_FALSE(b->resumeView->isHidden());
  EXPECT_TRUE(b->startView->isHidden());
  EXPECT_EQ(b->endButton->backgroundColor(), b->sessionPausedEndColor);

  // Configure mode reads "Done" whatever the state.
  b->setConfigureMainscreenMode(true);
  EXPECT_EQ(title(), "Done");
  b->setConfigureMainscreenMode(false);
}

TEST_F(ActivityPageTest, GhostRunBeingBuiltGreysTheStartAndTheWatchStart) {
  open();
  notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                      Value(std::string(kLoadingGhostRunWorkout)));
  settle(1);
  EXPECT_FALSE(button()->startButton->isEnabled());
  EXPECT_EQ(button()->startButton->backgroundColor(), button()->buttonDisabledColor);
  // A watch's start is ignored as the button is.
  notifications::postNotificationName(kNotifySmartWatchControlEvent);
  settle(1);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateInactive);
  notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected);
  settle(1);
  EXPECT_TRUE(button()->startButton->isEnabled());
  notifications::postNotificationName(kNotifySmartWatchControlEvent);
  settle(1);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
}

TEST_F(ActivityPageTest, FinishStopsAPlausibleOrLiveSessionElseAsks) {
  struct Case {
    std::int32_t duration;
    bool live;
    bool asks;
  } cases[] = {{60000, false, false}, {59999, false, true}, {59999, true, false}};
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.duration << " live " << c.live);
    handler->forceStartSession();
    settle(1);
    module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
    settle(1);
    auto session = module->currentSession();
    session->setDuration(c.duration);
    session->liveTrackingInfo()->setLiveTrackingEnabled(Value(c.live));
    button()->endButtonTapped();
    settle(1);
    auto alert = topAlert();
    EXPECT_EQ(alert != nullptr, c.asks);
    if (alert) {
      EXPECT_EQ(alert->tag(), VXStartButtonAlertTagDeleteSession);
      EXPECT_EQ(alert->title(), "Already finished?");
      alert->tapButtonAtIndex(1);
      settle(1);
    }
    EXPECT_EQ(module->currentState(), VXSessionModuleStateInactive);
  }
}

TEST_F(ActivityPageTest, OnlyATapOnDeleteDeletesTheShortSession) {
  struct Case {
    const char* answer;
    bool kept;
  } cases[] = {{"tap Delete", false}, {"tap Save", true}, {"dismissed", true}};
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    handler->forceStartSession();
    settle(1);
    const std::string id = module->currentSession()->objectId();
    module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
    settle(1);
    button()->endButtonTapped();
    auto alert = topAlert();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->buttonTitleAtIndex(0), "Delete");
    ASSERT_EQ(alert->cancelButtonIndex(), 0);
    if (std::string(c.answer) == "tap Delete")
      alert->tapButtonAtIndex(0);
    else if (std::string(c.answer) == "tap Save")
      alert->tapButtonAtIndex(1);
    else
      alert->dismissWithClickedButtonIndex(0, false);
    settle(1);
    EXPECT_EQ(module->currentState(), VXSessionModuleStateInactive);
    auto found = vxdb::findStoredObject(VXDatabaseSession::databaseClassInfo(), id, nullptr, true);
    EXPECT_EQ(found && *found, c.kept);
  }
}

TEST_F(ActivityPageTest, StartSequenceChecksAndDialogs) {
  struct Case {
    const char* what;
    std::uint64_t gps;
    bool introductionShown;
    bool loggedIn;
    bool liveTracking;
    bool share;
    Value facebookWrite;
    int dialog;  // 0: the session starts
  } cases[] = {
      {"no fix", 16000, true, true, false, false, Value(), VXStartButtonAlertTagGPSWarning},
      {"introduction due", 50, false, true, false, false, Value(),
       VXStartButtonAlertTagLiveTrackingIntroduction},
      {"introduction due, live on", 50, false, true, true, false, Value(), 0},
      {"guest skips the introduction", 50, false, false, false, false, Value(), 0},
      {"facebook permission", 50, true, true, true, true, Value(),
       VXStartButtonAlertTagFacebookPermission},
      {"permission granted", 50, true, true, true, true, Value(true), 0},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto store = VXSettings::settings();
    store->set(settings::liveTrackingIntroductionAlreadyShown, c.introductionShown);
    store->set(settings::liveTrackingEnabled, c.liveTracking);
    store->set(settings::liveTrackingShareToSocialNetworks, c.share);
    store->set(settings::facebookWritePermissionGranted, c.facebookWrite);
    setLoggedIn(c.loggedIn);
    button()->dialogs()->gpsWarningShown = false;
    button()->dialogs()->liveTrackingPermissionAlertAlreadyShown = false;
    const std::uint64_t accuracy = c.gps;
    button()->currentGPSAccuracy = [accuracy] { return accuracy; };
    button()->startSession();
    settle(1);
    auto alert = topAlert();
    EXPECT_EQ(alert ? alert->tag() : 0, c.dialog);
    if (alert) {
      // Declining still starts (GPS: cancel leaves none).
      alert->tapButtonAtIndex(0);
      settle(1);
      EXPECT_EQ(module->sessionIsActive(), c.dialog != VXStartButtonAlertTagGPSWarning);
    } else {
      EXPECT_TRUE(module->sessionIsActive());
    }
    if (module->sessionIsActive())
      module->deleteSession();
    settle(1);
  }
}

TEST_F(ActivityPageTest, MainScreenStatusAndValuesHeight) {
  struct Height {
    double screen, values;
  } heights[] = {{667, 222}, {568, 189}, {480, 140}};
  for (const auto& h : heights)
    EXPECT_EQ(VXMainViewLayout::visibleValuesHeightForScreenHeight(h.screen), h.values) << h.screen;
  open();
  auto main = page->mainViewController();
  auto sheet = VXStyleSheet::globalStyleSheet();
  struct Accuracy {
    std::uint64_t accuracy;
    std::optional<platform::graphics::Color> color;
  } accuracies[] = {{20, sheet->colorGreen()},
                    {50, sheet->colorGreen()},
                    {80, sheet->colorGreen()},
                    {163, sheet->colorOrange()},
                    {16000, sheet->colorRed()}};
  // The signal's colour, as a shade that reads on the values' ground.
  const auto ground = *activityAppSheet()->mainTopAreaBgColor();
  for (const auto& a : accuracies) {
    notifications::postNotificationName(kNotifyGPSAccuracyChanged, Value(a.accuracy));
    EXPECT_EQ(main->gpsStatusLabel->textColor(), VXStyleReadableShade(*a.color, ground))
        << a.accuracy;
    EXPECT_GE(VXStyleContrastRatio(main->gpsStatusLabel->textColor(), ground), 4.5);
  }
}

TEST_F(ActivityPageTest, AutoPauseOffResumesOnlyAnAutoPause) {
  open();
  VXSettings::settings()->set(settings::autoPauseEnabled, true);
  handler->forceStartSession();
  settle(1);
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  VXSettings::settings()->set(settings::autoPauseEnabled, false);
  settle(1);
  EXPECT_EQ(module->currentState(), VXSessionModuleStatePaused);
  module->resumeSessionByTrigger(VXSessionPauseTriggerUser);
  VXSettings::settings()->set(settings::autoPauseEnabled, true);
  module->pauseSessionByTrigger(VXSessionPauseTriggerAutoPause);
  VXSettings::settings()->set(settings::autoPauseEnabled, false);
  settle(1);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
}

TEST_F(ActivityPageTest, PagingThresholdsOfDragAndProgrammaticScrolls) {
  open();
  auto& scroll = *page->pager().scrollView();
  const double c = scroll.contentSize().height;
  struct Case {
    double offset;
    bool drag;
    bool visible;
  } cases[] = {{0.24 * c, true, true},
               {0.26 * c, true, false},
               {0.49 * c, false, true},
               {0.26 * c, false, true},
               {0.5 * c, false, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.offset / c << (k.drag ? " drag" : " scroll"));
    page->setSessionSetupVisible(false);
    scroll.setContentOffset({0, k.offset});
    if (k.drag)
      page->scrollViewDidEndDecelerating(scroll);
    else
      page->scrollViewDidEndScrollingAnimation(scroll);
    EXPECT_EQ(page->sessionSetupVisible(), k.visible);
  }
}

TEST_F(ActivityPageTest, PauseBarShowsPauseOrAutoPause) {
  open();
  handler->forceStartSession();
  settle(1);
  struct Case {
    VXSessionPauseTrigger trigger;
    const char* text;
  } cases[] = {{VXSessionPauseTriggerUser, "Pause"},
               {VXSessionPauseTriggerAutoPause, "Auto Pause"}};
  for (const auto& k : cases) {
    module->pauseSessionByTrigger(k.trigger);
    advance(1.5);
    auto label =
        std::dynamic_pointer_cast<platform::ui::Label>(page->navigationItem()->titleView.value());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), k.text);
    EXPECT_TRUE(page->bar()->isPauseAnimationRunning());
    module->resumeSessionByTrigger(k.trigger);
    advance(4);
    EXPECT_FALSE(page->bar()->isPauseAnimationRunning());
    EXPECT_EQ(page->navigationItem()->titleView, page->bar()->navigationBarTitleImageView);
  }
}

// Paused, the bar takes the other blue every 1.2 s and holds it: nothing animates and nothing is
// due in between, so the paused page rests between the steps. Resuming ends the pulse.
TEST_F(ActivityPageTest, PausedBarSwitchesBluesOncePerPulseAndRestsBetween) {
  open();
  handler->forceStartSession();
  // The start button's shine runs out (three sweeps of 2 s).
  advance(7);
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  // The pause label fades in (1 s); the first step comes 0.2 s later.
  advance(1.25);
  auto bar = nav->navigationBar();
  ASSERT_TRUE(bar);
  const auto light = platform::graphics::Color::rgba(0, 82 / 255.0, 153 / 255.0);
  const auto dark = platform::graphics::Color::rgba(0, 110 / 255.0, 205 / 255.0);
  auto& engine = platform::ui::AnimationEngine::shared();
  std::vector<platform::graphics::Color> steps;
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step);
    const auto shown = bar->barTintColor();
    steps.push_back(shown);
    // Held still until the next step: no animation, no frame.
    advance(1.1);
    EXPECT_FALSE(engine.hasRunningAnimations())
        << ::testing::PrintToString(engine.runningAnimationNames());
    EXPECT_EQ(bar->barTintColor(), shown);
    advance(0.1);
    EXPECT_NE(bar->barTintColor(), shown);
  }
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(steps[i], i % 2 == 0 ? dark : light) << i;

  module->resumeSessionByTrigger(VXSessionPauseTriggerUser);
  advance(4);
  EXPECT_FALSE(page->bar()->isPauseAnimationRunning());
  EXPECT_EQ(bar->barTintColor(), activityColor(activitySheet()->tintColor()));
  EXPECT_EQ(page->navigationItem()->titleView, page->bar()->navigationBarTitleImageView);
}

// Spoken words and the music's pause as lines: "#10", "music off", "music on".
class CountdownRecorder {
 public:
  CountdownRecorder() {
    auto& center = platform::NotificationCenter::defaultCenter();
    tokens_.push_back(center.addObserver(
        kNotifyVoiceFeedbackTextWithObject, nullptr, [this](const platform::Notification& n) {
          lines.push_back(notifications::userObject(n).stringValue());
        }));
    tokens_.push_back(center.addObserver(kNotifyDisableMusic, nullptr,
                                         [this](auto&) { lines.push_back("music off"); }));
    tokens_.push_back(center.addObserver(kNotifyEnableMusic, nullptr,
                                         [this](auto&) { lines.push_back("music on"); }));
  }
  std::vector<std::string> lines;

 private:
  std::vector<platform::ObserverToken> tokens_;
};

TEST_F(ActivityPageTest, CountdownSpeaksTensAndTheLastFiveAndHoldsTheAudio) {
  struct Case {
    const char* what;
    std::vector<int> ticks;
    std::vector<std::string> lines;
  } cases[] = {
      {"15 s",
       {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
       {"#10", "music off", "#5", "#4", "#3", "#2", "#1", "music on"}},
      {"+10 s at 3 s",
       {15, 10, 5, 4, 3, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
       {"#10", "music off", "#5", "#4", "#3", "music on", "#10", "music off", "#5", "#4", "#3",
        "#2", "#1", "music on"}},
      {"4 s", {4, 3, 2, 1, 0}, {"#4", "#3", "#2", "#1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto overlay = VXSessionCountdownViewController::initWithCountdownDuration(c.ticks.front());
    overlay->loadViewIfNeeded();
    CountdownRecorder recorder;
    notifications::postNotificationName(kNotifySessionCountdownDidStart);
    for (int n : c.ticks)
      notifications::postNotificationName(kNotifySessionCountdownDurationChanged, Value(n));
    notifications::postNotificationName(kNotifySessionCountdownDidStop);
    EXPECT_EQ(recorder.lines, c.lines);
    EXPECT_FALSE(overlay->audioSessionIsActivated());
    settle(2);
  }
}

// The screens as pictures, in English and German, from a temp home with a stored user.
class ActivityPicturesTest : public ActivityPageTest,
                             public ::testing::WithParamInterface<const char*> {
 protected:
  ServedMapTiles tiles;
};

TEST_P(ActivityPicturesTest, Screens) {
  const std::string lang = GetParam();
  if (lang == "de")
    useGerman();
  VXSettings::settings()->set(settings::isMetric, true);
  open();
  notifications::postNotificationName(kNotifyGPSAccuracyChanged, Value(20));
  auto& map = *page->mainViewController()->map()->mapViewController;
  ServedMapTiles::showStreets(map);
  settle(1);
  ASSERT_TRUE(ServedMapTiles::tilesLoaded(map));
  expectSettles(clock, *window, 12);
  EXPECT_TRUE(matches("idle_" + lang + ".png"));

  VXSettings::settings()->set(settings::countdownOnStartEnabled, true);
  page->startButtonTapped();
  // At a second's tick plus 0.65 s the pulsing number is fully shown.
  advance(0.8);
  advance(3.65);
  EXPECT_EQ(module->currentState(), VXSessionModuleStateInCountdown);
  EXPECT_TRUE(matches("countdown_" + lang + ".png"));

  page->countdown()->abortTapped();
  settle(1);
  ASSERT_EQ(module->currentState(), VXSessionModuleStateRunning);
  auto session = module->currentSession();
  session->setDuration(754000);
  session->setDistance(2345);
  session->setCalories(187);
  notifications::postNotificationName(kNotifySessionDurationUpdate, Value(754000));
  advance(7);
  EXPECT_TRUE(matches("running_" + lang + ".png"));

  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
  advance(2.0);
  EXPECT_TRUE(matches("paused_" + lang + ".png"));
  module->resumeSessionByTrigger(VXSessionPauseTriggerUser);
  advance(6);

  // The picker opened by a long press on the middle value.
  auto main = page->mainViewController();
  auto middle = main->visibleSessionStatsView->subValueMiddleView;
  auto centre = middle->convertPointToView(
      {middle->bounds().size.width / 2, middle->bounds().size.height / 2}, window.get());
  platform::ui::TouchSynthesizer touches(*window);
  auto finger = touches.down(centre);
  advance(0.7);
  touches.up(finger);
  advance(1.2);
  EXPECT_EQ(main->visibleSessionStatsView->selectedSessionStatPosition(), 2);
  EXPECT_TRUE(matches("picker_" + lang + ".png"));

  // The grid scrolls sideways without paging: the half column at the right edge says there is
  // more, and swipes bring the last whole column in.
  auto& grid = *main->availableSessionStatsView->availableSessionStatsCollectionView;
  const auto item = main->availableSessionStatsView->collectionViewLayout->itemSize();
  const double width = grid.bounds().size.width;
  EXPECT_EQ(item.width, std::trunc(width / 3.5));
  EXPECT_GT(grid.contentSize().width, width);
  EXPECT_EQ(std::fmod(grid.contentSize().width, item.width), 0);
  ASSERT_EQ(grid.contentOffset().x, 0);
  const auto row = grid.convertRectToView(grid.bounds(), window.get());
  const platform::graphics::Point from{row.maxX() - 20, row.midY()},
      to{row.minX() + 120, row.midY()};
  touches.drag(from, to, 10, 0.3);
  advance(3);
  const double afterOne = grid.contentOffset().x;
  EXPECT_GT(afterOne, 0);
  for (int swipe = 0; swipe < 3; ++swipe) {
    touches.drag(from, to, 10, 0.3);
    advance(3);
  }
  EXPECT_EQ(grid.contentOffset().x, grid.contentSize().width - width);
  EXPECT_GE(grid.contentOffset().x, afterOne);
}

INSTANTIATE_TEST_SUITE_P(Languages, ActivityPicturesTest, ::testing::Values("en", "de"));

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

TEST_F(ActivityPageTest, UnfinishedSessionResumesByItselfAfterElevenSeconds) {
  handler->forceStartSession();
  settle(1);
  ASSERT_TRUE(module->sessionIsActive());
  // The app ends while recording; the next start finds the session.
  shutdownFramework();
  startFramework();
  ASSERT_EQ(module->currentState(), VXSessionModuleStateOldSessionStillActive);
  open(false);
  auto alert = topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), VXStartButtonAlertTagResumeOldSession);
  std::vector<std::string> titles{alert->title()};
  for (int second = 1; second <= 11 && alert->isVisible(); ++second) {
    advance(1.0);
    titles.push_back(alert->title());
  }
  const std::string prefix = "Unfinished activity found. Resumes automatically in ";
  std::vector<std::string> expected;
  for (int n : {10, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0})
    expected.push_back(prefix + std::to_string(n) + (n == 1 ? " second" : " seconds"));
  EXPECT_EQ(titles, expected);
  EXPECT_FALSE(alert->isVisible());
  EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
}

// The last second of the countdown reads in the singular, in German too.
TEST_F(ActivityPageTest, UnfinishedSessionCountdownSaysOneSecondInGerman) {
  useGerman();
  handler->forceStartSession();
  settle(1);
  shutdownFramework();
  startFramework();
  ASSERT_EQ(module->currentState(), VXSessionModuleStateOldSessionStillActive);
  open(false);
  auto alert = topAlert();
  ASSERT_TRUE(alert);
  std::vector<std::string> titles;
  for (int second = 1; second <= 10 && alert->isVisible(); ++second) {
    advance(1.0);
    titles.push_back(alert->title());
  }
  ASSERT_GE(titles.size(), 10u);
  EXPECT_EQ(titles[8], "Unbeendete Aktivität gefunden. Wird in 2 Sekunden automatisch fortgesetzt");
  EXPECT_EQ(titles[9], "Unbeendete Aktivität gefunden. Wird in 1 Sekunde automatisch fortgesetzt");
}

TEST_F(ActivityPageTest, ResumeNowThenAddOrNot) {
  for (int answer : {0, 1}) {
    SCOPED_TRACE(answer == 0 ? "Add" : "Don't Add");
    handler->forceStartSession();
    settle(1);
    shutdownFramework();
    startFramework();
    ASSERT_EQ(module->currentState(), VXSessionModuleStateOldSessionStillActive);
    open(false);
    auto resume = topAlert();
    ASSERT_TRUE(resume);
    resume->tapButtonAtIndex(0);
    settle(1);
    auto add = topAlert();
    ASSERT_TRUE(add);
    EXPECT_EQ(add->tag(), VXStartButtonAlertTagAddPause);
    add->tapButtonAtIndex(answer);
    settle(1);
    EXPECT_EQ(module->currentState(), VXSessionModuleStateRunning);
    module->deleteSession();
    settle(1);
    window->setRootViewController(nullptr);
  }
}

}  // namespace
}  // namespace kv::test
