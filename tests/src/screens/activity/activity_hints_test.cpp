/*
 * Tests the prompts of the Activity page: hint bubbles, clings, the microphone alert, the sliding
 * arrow and the enlarged map. Openings of the section and user events are reported to the rule
 * engine, whose rules decide which prompt is due; a prompt then takes the one overlay slot and
 * holds it until it is dismissed. The tests therefore check both what shows and whether the slot
 * is free. Hit counts outlive a page, so tests that open several pages remove the rule store
 * first. The last tests compare pictures in English and German.
 */
#include <gtest/gtest.h>

#include "platform/audio/audio_session.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/desktop_input.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/maps/controller/vx_map_view_controller.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/activity/vx_main_page_bar.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_main_view_controller.h"
#include "src/screens/activity/vx_main_view_prompts.h"
#include "src/screens/activity/vx_session_setup_hints.h"
#include "src/screens/activity/vx_session_setup_view_controller.h"
#include "src/screens/activity/vx_session_stats_controller.h"
#include "src/screens/activity/vx_visible_session_stats_view.h"
#include "src/sensors/vx_sensor_settings.h"
#include "src/shell/vx_shell_notifications.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/views/vx_small_views.h"
#include "tests/src/screens/activity/activity_ui_fixture.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::Value;
using platform::graphics::Rect;

// What is on screen of the Activity page's prompts.
enum class Prompt { None, StartSetupBubble, DrawerBubble, SwipeCling, ValueCling, MusicCling };

// Lets the tests compare prompts as text, so a failure names the prompt instead of printing a
// number. The final return covers a value outside the enum; a new prompt needs its own case.
const char* promptName(Prompt p) {
  switch (p) {
    case Prompt::None:
      return "none";
    case Prompt::StartSetupBubble:
      return "start setup bubble";
    case Prompt::DrawerBubble:
      return "drawer bubble";
    case Prompt::SwipeCling:
      return "swipe cling";
    case Prompt::ValueCling:
      return "value cling";
    case Prompt::MusicCling:
      return "music cling";
  }
  return "?";
}

// Opens the Activity page with prompts allowed and keeps both controllers at hand, because the
// prompts have two owners: the page has the bubbles, the swipe cling and the arrow, the main view
// controller the value and music clings and the microphone alert.
class ActivityHintsTest : public ActivityScreenTest {
 protected:
  void SetUp() override {
    ActivityScreenTest::SetUp();
    allowPrompts();
    auto store = VXSettings::settings();
    store->set(settings::countdownOnStartEnabled, false);
    store->set(settings::liveTrackingIntroductionAlreadyShown, true);
  }
  void TearDown() override {
    // Both pointers are null when a test failed before or within open(). Prompts are ended before
    // the page is released, so that settle() can run their closing animations while their owners
    // still exist.
    if (main)
      main->prompts()->hideCurrentCling();
    if (page) {
      page->prompts()->stopSessionSetupCling();
      page->hideHintBubbles();
    }
    settle(2);
    page.reset();
    main.reset();
    nav.reset();
    // Tests here replace the record permission on the shared audio session; without the reset the
    // next test would inherit a denied microphone.
    platform::AudioSession::sharedInstance()->resetForTesting();
    ActivityScreenTest::TearDown();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    platform::Bundle::setMainBundle(nullptr);
    platform::Locale::overrideCurrent(std::nullopt);
  }
  // Shows the page for the first time, which counts as the first opening. Pass false when a test
  // measures times from the page's appearance, because settling would move the clock past them.
  void open(bool settleAfter = true) {
    nav = VXMainPageViewController::createMainPageNavigationController();
    ASSERT_TRUE(nav);
    page = std::dynamic_pointer_cast<VXMainPageViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    show(nav);
    main = page->mainViewController();
    if (settleAfter)
      settle();
  }
  // Another opening of the Activity section, as the main screen reports it.
  void reopen() {
    // Reports the screen without leaving the page, so the rules count one more opening while page,
    // prompts and bar stay the same objects.
    VXRuleEngine::defaultEngine()->reportScreen(kMainViewControllerScreenName);
    settle(3);
  }
  // Needs a page opened by open(). The first match wins, with the drawer bubble ahead of the
  // others; both kinds of cling on the main view share one pointer and are told apart by tag 1 for
  // music.
  Prompt prompt() const {
    if (page->prompts()->drawerHintBubble)
      return Prompt::DrawerBubble;
    if (page->prompts()->sessionSetupHintBubble)
      return Prompt::StartSetupBubble;
    if (page->prompts()->sessionSetupCling)
      return Prompt::SwipeCling;
    if (auto cling = main->prompts()->currentCling())
      return cling->tag() == 1 ? Prompt::MusicCling : Prompt::ValueCling;
    return Prompt::None;
  }
  // Ends whatever prompt shows, as the user would.
  void dismissPrompt() {
    // Asks both owners, whether or not they show something, so a test can call it after each
    // opening without knowing which prompt came. The wait leaves time for closing and for giving
    // back the slot.
    page->hideHintBubbles();
    page->prompts()->stopSessionSetupCling();
    main->prompts()->hideCurrentCling();
    settle(3);
  }
  // The slot belongs to a shared manager, so it also tells of overlays that prompt() does not
  // know, such as the microphone alert.
  static bool overlayFree() { return VXOverlayManager::sharedInstance()->canShowOverlay(); }
  static void useGerman() {
    platform::UserDefaults::standardUserDefaults()->setObject(Value::array({"de"}),
                                                              "AppleLanguages");
    platform::Locale::overrideCurrent("de_DE");
    platform::Bundle::setMainBundle(
        std::make_shared<platform::Bundle>(platform::Bundle::defaultMainBundlePath()));
  }

  std::shared_ptr<platform::ui::NavigationController> nav;
  std::shared_ptr<VXMainPageViewController> page;
  std::shared_ptr<VXMainViewController> main;
};

TEST_F(ActivityHintsTest, RulesJoinTheMainGroupPageFirstWithTheirOverruledFlags) {
  open();
  auto groups = VXRuleEngine::defaultEngine()->ruleGroups();
  ASSERT_TRUE(groups.count("main"));
  struct Expected {
    const char* name;
    bool markedWhenOverruled;
  } expected[] = {{"main.featureRule", false},
                  {"main.tarvoInitialConnectRule", true},
                  {"main.tarvoFoundRule", true},
                  {"main.newMenuBubble", true},
                  {"main.startSetupBubble", false},
                  {"main.sessionSetupSwipe", false},
                  {"main.showMicrophonePermissionAlert", false},
                  {"main.heartrate_connect", false},
                  {"main.musicTabSwipe", false},
                  {"main.mainscreenValueChange", false},
                  {"main.showPullNotificationRule", false}};
  // Rules are compared by position, so a rule added in the middle shifts the ones after it and has
  // to be entered here at the same place. The size is asserted first, which keeps the index inside
  // the table.
  const auto& rules = groups["main"];
  ASSERT_EQ(rules.size(), std::size(expected));
  for (std::size_t i = 0; i < rules.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(rules[i]->name(), expected[i].name);
    EXPECT_EQ(rules[i]->markSatisfiedWhenOverruled(), expected[i].markedWhenOverruled);
  }
}

TEST_F(ActivityHintsTest, OpeningsOfTheSectionBringThePromptsInTurn) {
  struct Case {
    const char* what;
    bool swipedBefore;
    // Entry 0 belongs to open(), entries 1 to 5 to the reopen() calls. The two users differ at the
    // fifth opening alone: someone who has already swiped is not shown how to swipe.
    Prompt expected[6];
  } cases[] = {
      {"new user",
       false,
       {Prompt::StartSetupBubble, Prompt::ValueCling, Prompt::MusicCling, Prompt::None,
        Prompt::SwipeCling, Prompt::None}},
      {"swiped to the setup page before",
       true,
       {Prompt::StartSetupBubble, Prompt::ValueCling, Prompt::MusicCling, Prompt::None,
        Prompt::None, Prompt::None}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the second round would go on with the counts of the first and get no prompts.
    // It has to come before the swipe is reported, or that event would be lost as well.
    removeRuleStore();
    if (c.swipedBefore)
      VXRuleEngine::defaultEngine()->reportEvent(kSessionSetupSwipeEvent);
    open();
    for (int opening = 0; opening < 6; ++opening) {
      SCOPED_TRACE(opening + 1);
      if (opening > 0)
        reopen();
      EXPECT_STREQ(promptName(prompt()), promptName(c.expected[opening]));
      // The slot is taken exactly when a prompt shows. A prompt that vanished without freeing it
      // would block the ones after it.
      EXPECT_EQ(overlayFree(), c.expected[opening] == Prompt::None);
      dismissPrompt();
      EXPECT_TRUE(overlayFree());
    }
    EXPECT_EQ(hits(kStartSetupHintShownEvent), 1);
    // Takes the old page out of the window and lets it go before the next round opens its own, so
    // that two pages do not answer the same reports.
    window->setRootViewController(nullptr);
    page.reset();
    main.reset();
    nav.reset();
    settle(1);
  }
}

// Walkthroughs of other screens start from a home whose prompts were seen: the section opens
// without one, for classic users too, and the setup page shows no hint either.
TEST_F(ActivityHintsTest, AHomeThatSawThePromptsOpensWithoutOne) {
  for (bool classic : {false, true}) {
    SCOPED_TRACE(classic ? "classic user" : "new user");
    removeRuleStore();
    // Follows removeRuleStore(), so each round has just the counts written by this helper, and
    // comes before open(), whose first opening would otherwise bring the start setup bubble.
    markActivityPromptsSeen();
    VXSettings::settings()->set(settings::isKestravonClassicUser, classic);
    open();
    for (int opening = 0; opening < 6; ++opening) {
      SCOPED_TRACE(opening + 1);
      if (opening > 0)
        reopen();
      EXPECT_STREQ(promptName(prompt()), promptName(Prompt::None));
      EXPECT_TRUE(overlayFree());
    }
    // Live tracking off would bring its hint on the setup page's second visit.
    VXSettings::settings()->set(settings::liveTrackingEnabled, false);
    // Two visits, because the first would not bring the live tracking hint in any case. Each visit
    // goes back to the main page, so that the next counts as a new one.
    for (int visit = 0; visit < 2; ++visit) {
      page->showSessionSetup();
      settle(3);
      ASSERT_TRUE(page->sessionSetupVisible());
      auto setup = std::dynamic_pointer_cast<VXSessionSetupViewController>(
          page->sessionSetupViewController());
      ASSERT_TRUE(setup);
      EXPECT_FALSE(setup->hints()->liveTrackingHint());
      EXPECT_TRUE(overlayFree());
      page->dismissSessionSetupIfVisible();
      settle(3);
    }
    // No bubble showed in the six openings, so this one hit is the mark set beforehand, and the
    // page has added none of its own.
    EXPECT_EQ(hits(kStartSetupHintShownEvent), 1);
    window->setRootViewController(nullptr);
    page.reset();
    main.reset();
    nav.reset();
    settle(1);
  }
}

// The ring sits on the setup button, whole inside the window even at the top of its pulse, and
// the bubble's arrow points at the button's centre.
TEST_F(ActivityHintsTest, StartSetupBubblePointsAtTheSetupButton) {
  open();
  ASSERT_EQ(prompt(), Prompt::StartSetupBubble);
  auto bubble = page->prompts()->sessionSetupHintBubble;
  auto custom = page->bar()->sessionSetupBarButtonItem->customView;
  ASSERT_TRUE(custom);
  // Converting to a null view gives window coordinates. The ring's and the bubble's frames are
  // compared with them as they are, so both must be laid out in the window's coordinates.
  const Rect button = custom->convertRectToView(custom->bounds(), nullptr);
  const Rect ring = bubble->referenceView()->frame();
  EXPECT_NEAR(ring.midX(), button.midX(), 0.5);
  EXPECT_NEAR(ring.midY(), button.midY() + 1, 0.5);
  // The arrow's place is worked out from the bubble's left edge and its frameOffset(), as the
  // bubble may be moved sideways to fit the screen while the arrow stays on the button.
  EXPECT_NEAR(bubble->frame().minX() + bubble->frameOffset() + 10, button.midX(), 0.5);
  EXPECT_TRUE(bubble->indicatorTop());
  EXPECT_GT(bubble->frame().minY(), button.maxY());
  // What the ring image draws, at the top of the pulse (1.1), stays on screen, and its middle is
  // clear so the button shows through.
  auto image = platform::graphics::Image::imageNamed("ic_bubble_circle_multi");
  ASSERT_TRUE(image);
  const double side = 100;
  auto ctx = platform::graphics::Context::createImageContext({side, side}, 1, false);
  image->drawInRect(*ctx, Rect(0, 0, side, side));
  const auto drawn = ctx->bitmap();
  // Finds the farthest visible pixel from the image's centre. The top byte of a pixel is its
  // alpha, and values up to 8 of 255 count as empty, so a faint edge does not enlarge the result.
  // Adding 0.5 measures from the middle of each pixel.
  double inked = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      if ((drawn.pixel(x, y) >> 24) > 8)
        inked = std::max(inked, std::hypot(x + 0.5 - side / 2, y + 0.5 - side / 2));
  // Scales the distance from the 100 pixel drawing to the ring on screen at its largest. With ink
  // up to 45 and a ring 60 wide this gives 45 / 100 * 60 * 1.1 = 29.7 points.
  const double reach = inked / side * ring.width() * 1.1;
  EXPECT_LE(ring.midX() + reach, 375);
  EXPECT_GE(ring.midY() - reach, 0);
  // The ring has to reach beyond the button's edge, and the alpha at the image's centre must stay
  // below 64 of 255; otherwise the ring would cover the button it points out.
  EXPECT_GT(reach, button.width() / 2);
  EXPECT_LT(drawn.pixel(50, 50) >> 24, 0x40u);
}

// For a classic user the drawer bubble takes the first opening. The slot passes straight on to the
// start setup bubble, and it is free again once that one has led to the setup page.
TEST_F(ActivityHintsTest, ClassicUserSeesTheDrawerBubbleThenTheStartSetupBubble) {
  VXSettings::settings()->set(settings::isKestravonClassicUser, true);
  open();
  ASSERT_EQ(prompt(), Prompt::DrawerBubble);
  // A tap on the drawer bubble replaces it by the start-setup bubble.
  page->prompts()->showStartSetupHint();
  settle(2);
  EXPECT_FALSE(page->prompts()->drawerHintBubble);
  ASSERT_TRUE(page->prompts()->sessionSetupHintBubble);
  EXPECT_FALSE(overlayFree());
  // A tap on the start-setup bubble opens the setup page.
  auto bubble = page->prompts()->sessionSetupHintBubble;
  page->prompts()->hintBubbleDismissedOnTap(*bubble, true);
  settle(3);
  EXPECT_FALSE(page->prompts()->sessionSetupHintBubble);
  EXPECT_TRUE(page->sessionSetupVisible());
  EXPECT_TRUE(overlayFree());
}

// The drawer starting to slide over the page takes the hint bubble away.
TEST_F(ActivityHintsTest, TheDrawerBeginningToSlideHidesTheBubble) {
  open();
  ASSERT_EQ(prompt(), Prompt::StartSetupBubble);
  // Just the notification is posted and no drawer moves, so the page has to react to the beginning
  // of the slide and not to its end.
  notifications::postNotificationName(kNotifyVXDrawerBeginsSliding);
  settle(2);
  EXPECT_FALSE(page->prompts()->sessionSetupHintBubble);
  EXPECT_TRUE(overlayFree());
}

TEST_F(ActivityHintsTest, NoPromptWhileASessionRuns) {
  open();
  // The first opening still brings its bubble because no session runs yet. It is ended here so
  // that whatever shows later could only come from the openings during the session.
  dismissPrompt();
  page->startButtonTapped();
  settle(2);
  ASSERT_TRUE(module->sessionIsActive());
  // Openings 2, 3 and 5 would bring a prompt to a new user without a session, so going up to 6
  // covers each of them.
  for (int opening = 2; opening <= 6; ++opening) {
    SCOPED_TRACE(opening);
    reopen();
    EXPECT_EQ(prompt(), Prompt::None);
  }
  // The arrow is no overlay and prompt() does not report it, so it is checked separately.
  EXPECT_FALSE(page->prompts()->sessionSetupIndicatorView->superview());
}

TEST_F(ActivityHintsTest, MicrophoneAlertWaitsForAFreeOverlaySlotAndSwitchesTheReceiverOff) {
  // The receiver must be on and the permission denied before open(), as the page asks for the
  // permission while it comes up.
  VXSettings::settings()->set(settings::kestravonDongleEnabled, true);
  platform::AudioSession::sharedInstance()->setRecordPermissionForTesting(
      platform::RecordPermission::kDenied, true);
  open();
  // The answer arrives later through the main loop. It is first kept as a flag, and the alert
  // itself waits for an opening that finds the slot free.
  ASSERT_TRUE(runMainUntil([&] { return main->prompts()->shouldShowMicrophonePermissionAlert; }));
  // The start-setup bubble holds the slot: the alert does not cover it.
  ASSERT_EQ(prompt(), Prompt::StartSetupBubble);
  // This opening finds the slot taken. The flag and the receiver setting must both stay as they
  // were, or the alert would be lost without the user having seen it.
  reopen();
  EXPECT_FALSE(main->prompts()->microphoneAlert());
  EXPECT_TRUE(main->prompts()->shouldShowMicrophonePermissionAlert);
  EXPECT_TRUE(VXSettings::settings()->get(settings::kestravonDongleEnabled));

  dismissPrompt();
  reopen();
  auto alert = topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert, main->prompts()->microphoneAlert());
  EXPECT_EQ(alert->title(), "Heart Rate Measurement not possible: No Microphone access");
  EXPECT_FALSE(main->prompts()->shouldShowMicrophonePermissionAlert);
  // The receiver is switched off and the flag cleared as the alert comes up, before its button is
  // tapped. The slot, however, stays taken until the tap.
  EXPECT_FALSE(VXSettings::settings()->get(settings::kestravonDongleEnabled));
  EXPECT_FALSE(overlayFree());
  // Its only button frees the slot.
  alert->tapButtonAtIndex(0);
  settle(1);
  EXPECT_TRUE(overlayFree());
  EXPECT_FALSE(main->prompts()->microphoneAlert());
}

// The counterpart to the test above: the same denied permission, but the receiver setting is left
// off, so the flag must not be raised and no alert can follow.
TEST_F(ActivityHintsTest, WithTheReceiverOffNoPermissionIsAsked) {
  platform::AudioSession::sharedInstance()->setRecordPermissionForTesting(
      platform::RecordPermission::kDenied, true);
  open();
  settle(2);
  EXPECT_FALSE(main->prompts()->shouldShowMicrophonePermissionAlert);
}

TEST_F(ActivityHintsTest, HeartRateBubblePointsAtTheValueAfterMovingItIn) {
  open();
  dismissPrompt();
  auto stats = main->statsController();
  // Makes sure that the value starts out hidden; otherwise the checks below could not tell that
  // the prompt moved it in.
  ASSERT_FALSE(stats->isSessionStatVisible("heartrate"));
  // Reporting the event is enough to set off the rule. The value has to be brought into view
  // first, as the bubble needs something to point at.
  VXRuleEngine::defaultEngine()->reportEvent(kHeartrateConnectEvent);
  settle(2);
  ASSERT_EQ(main->prompts()->hintBubbles().size(), 1u);
  EXPECT_EQ(main->prompts()->hintBubbles()[0]->tag(), 4);
  EXPECT_TRUE(stats->isSessionStatVisible("heartrate"));
  EXPECT_EQ(stats->positionForSessionStat("heartrate"), 3u);
  EXPECT_FALSE(overlayFree());
  main->prompts()->hideHintBubbles();
  settle(2);
  EXPECT_TRUE(main->prompts()->hintBubbles().empty());
  EXPECT_TRUE(overlayFree());
}

TEST_F(ActivityHintsTest, ArrowSlidesTwiceAndADragRemovesItAtOnce) {
  // Only the arrow is of interest: the overlay slot is taken.
  VXOverlayManager::sharedInstance()->registerOverlay(promptBlocker);
  open(false);
  auto arrow = page->prompts()->sessionSetupIndicatorView;
  ASSERT_EQ(arrow->superview(), page->view().get());
  // The arrow's travel is derived from this height, so the expected positions follow the layout.
  // For a height of 304 it slides in by 304 / 11 = 27.6 points and bounces back by 304 / 76 = 4,
  // to 23.6.
  const double h = main->visibleSessionStatsView->bounds().height();
  ASSERT_GT(h, 0);
  // Slid in after the delay; then it bounces B = round(H / 76) points back.
  advance(0.95);
  EXPECT_NEAR(arrow->transform().ty, h / 11, 0.5);
  EXPECT_NEAR(arrow->alpha(), 1, 0.01);
  advance(0.1);
  EXPECT_NEAR(arrow->transform().ty, h / 11 - std::round(h / 76), 0.5);
  // Two passes of 0.25 + 0.25 bounce + 0.25 fade, 0.75 and 0.25 s apart.
  advance(2.0);
  EXPECT_FALSE(arrow->superview());

  // A second appearance starts the arrow anew. At 0.9 s it is in place and would stay for a while,
  // so its removal below can only come from the drag.
  page->viewDidAppear(false);
  advance(0.9);
  ASSERT_EQ(arrow->superview(), page->view().get());
  page->scrollViewWillBeginDragging(*page->pager().scrollView());
  // Runs what is already due without moving the clock, so an arrow that faded out over time would
  // still be there and fail the check.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(arrow->superview());
  EXPECT_EQ(arrow->alpha(), 0);
}

TEST_F(ActivityHintsTest, MapEnlargesUnderCompactValuesAndShrinksBack) {
  open();
  dismissPrompt();
  // Both values are kept before enlarging, so the way back is compared with what this page really
  // had and not with fixed numbers.
  const double valuesHeight = main->pageLayout()->visibleValuesViewHeightConstraint;
  const double strip = main->pageLayout()->statusBarHeightConstraint;
  ASSERT_TRUE(main->map()->enlargeMapViewButton);
  EXPECT_EQ(main->map()->enlargeMapViewButton->superview(),
            main->map()->mapViewController->view().get());

  // Ignored while the values are being configured.
  page->setConfigureMainscreenMode(true);
  main->map()->handleMapViewEnlargeTap();
  EXPECT_FALSE(main->pageLayout()->showsMaximizedMap);
  page->setConfigureMainscreenMode(false);

  main->map()->handleMapViewEnlargeTap();
  settle(2);
  EXPECT_TRUE(main->pageLayout()->showsMaximizedMap);
  // The values shrink to a band of 95 points and the tabs move up by the same 95, so that the map
  // lies beneath the band and fills the page from the top.
  EXPECT_EQ(main->pageLayout()->visibleValuesViewHeightConstraint, 95);
  EXPECT_EQ(main->pageLayout()->statusBarHeightConstraint, 0);
  EXPECT_EQ(main->pageLayout()->slidingTabTopConstraint, -95);
  EXPECT_FALSE(main->map()->enlargeMapViewButton->superview());
  EXPECT_FALSE(main->map()->mapViewController->mapLocked());
  EXPECT_TRUE(main->map()->mapViewController->fullscreen());
  EXPECT_TRUE(page->mapFullscreenMode());
  EXPECT_EQ(page->startDock().bottomConstraint(), -50);
  EXPECT_EQ(main->map()->mapBlurView->alpha(), 1);
  EXPECT_EQ(main->statusBarView->alpha(), 0);
  // The page runs from under the status bar to the window's bottom; the band carries the values
  // down to the close arrow; the main value stands in the middle value's place, on the line of
  // the other two.
  auto inWindow = [](platform::ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
  EXPECT_EQ(inWindow(*main->view()), Rect(0, 0, 375, 667));
  // The blur covers the 95 points of values and the 30 points of the close arrow below them, 125
  // in all; a change to either height has to be made here too.
  EXPECT_EQ(inWindow(*main->map()->mapBlurView), Rect(0, 0, 375, 95 + 30));
  EXPECT_EQ(inWindow(*main->map()->mapCloseImageView), Rect(0, 95, 375, 30));
  auto& values = *main->visibleSessionStatsView;
  const Rect left = inWindow(*values.subValueLeftLabel);
  const Rect small = inWindow(*values.mainValueLabelSmall);
  const Rect leftTitle = inWindow(*values.subValueLeftDescLabel);
  const Rect mainTitle = inWindow(*values.mainValueDescLabel);
  EXPECT_GE(left.minY(), 20);
  // The small main value takes the middle value's place: the same line as the left value and the
  // centre of the 375 point window, at 187.5. The middle value has to be invisible, or the two
  // would overlap.
  EXPECT_NEAR(small.midY(), left.midY(), 0.5);
  EXPECT_NEAR(small.midX(), 375.0 / 2, 0.5);
  EXPECT_NEAR(mainTitle.minY(), leftTitle.minY(), 0.5);
  EXPECT_LE(mainTitle.maxY(), 95);
  EXPECT_EQ(values.subValueMiddleView->alpha(), 0);
  EXPECT_EQ(values.mainValueDescLabel->alpha(), 1);
  // The map decides the status bar: dark over its light band.
  EXPECT_EQ(platform::ui::Application::shared().statusBarStyle(),
            platform::ui::StatusBarStyle::Default);

  // Each change made by enlarging has to be taken back: layout, dock, blur, status bar, the map's
  // lock and the button's place in the map view. One left over would show on the normal page.
  main->dismissMapFromFullscreen();
  settle(2);
  EXPECT_FALSE(main->pageLayout()->showsMaximizedMap);
  EXPECT_EQ(main->pageLayout()->visibleValuesViewHeightConstraint, valuesHeight);
  EXPECT_EQ(main->pageLayout()->statusBarHeightConstraint, strip);
  EXPECT_EQ(main->pageLayout()->slidingTabTopConstraint, 0);
  EXPECT_EQ(main->map()->enlargeMapViewButton->superview(),
            main->map()->mapViewController->view().get());
  EXPECT_TRUE(main->map()->mapViewController->mapLocked());
  EXPECT_FALSE(main->map()->mapViewController->fullscreen());
  EXPECT_FALSE(page->mapFullscreenMode());
  EXPECT_EQ(page->startDock().bottomConstraint(), 0);
  EXPECT_EQ(main->map()->mapBlurView->alpha(), 0);
  EXPECT_EQ(main->statusBarView->alpha(), 1);
  EXPECT_EQ(main->view()->convertRectToView(main->view()->bounds(), nullptr).minY(), 64);
  EXPECT_EQ(values.subValueMiddleView->alpha(), 1);
  EXPECT_EQ(platform::ui::Application::shared().statusBarStyle(),
            platform::ui::StatusBarStyle::LightContent);
  // The session setup button is back in the bar, drawn at full strength.
  const auto items = page->navigationItem()->rightBarButtonItems.value();
  ASSERT_EQ(items.size(), 1u);
  const std::shared_ptr<platform::ui::View>& setup = items.front()->customView;
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->alpha(), 1);
  EXPECT_EQ(setup->accessibilityLabel(), "Session Setup");
  // The map's moves ended on the main page: the button brings the session setup down.
  EXPECT_FALSE(page->sessionSetupVisible());
  // The custom view is known just as a View, so the cast is needed to send it a tap. It holds as
  // long as the setup item carries a Button.
  static_cast<platform::ui::Button&>(*setup).sendActionsForControlEvents(
      platform::ui::kControlEventTouchUpInside);
  settle(2);
  EXPECT_TRUE(page->sessionSetupVisible());
  // The setup page lies above the main page in the pager: offset 0 shows setup, one page height
  // shows the main page.
  EXPECT_EQ(page->pager().scrollView()->contentOffset().y, 0);
  // Escape goes back up to the main page, as the bar's arrow does.
  ASSERT_TRUE(platform::ui::desktop::goBack(*window));
  settle(2);
  EXPECT_FALSE(page->sessionSetupVisible());
  EXPECT_EQ(page->pager().scrollView()->contentOffset().y,
            page->pager().scrollView()->frame().size.height);
  // On the main page Escape has no step of its own: it stays.
  EXPECT_FALSE(platform::ui::desktop::goBack(*window));
}

// Runs the hint tests' page once for each language and compares whole window pictures, with map
// tiles served by the test.
class ActivityHintPicturesTest : public ActivityHintsTest,
                                 public ::testing::WithParamInterface<const char*> {
 protected:
  // Called again after enlarging, because the bigger map shows an area whose tiles were not needed
  // before. The ASSERT stops a picture from being compared with tiles missing, and the layout call
  // brings the window up to date.
  void showMapTiles() {
    ServedMapTiles::showStreets(*main->map()->mapViewController);
    settle(1);
    ASSERT_TRUE(ServedMapTiles::tilesLoaded(*main->map()->mapViewController));
    window->layoutIfNeeded();
  }
  ::testing::AssertionResult matches(const std::string& name) {
    return matchesReference(picture(), "screens/activity", name, 6);
  }

  // A member, so the tiles stay served for the whole test, through both calls of showMapTiles().
  ServedMapTiles tiles;
};

TEST_P(ActivityHintPicturesTest, BubbleClingAndFullScreenMap) {
  const std::string lang = GetParam();
  if (lang == "de")
    useGerman();
  VXSettings::settings()->set(settings::isMetric, true);
  open();
  showMapTiles();
  ASSERT_EQ(prompt(), Prompt::StartSetupBubble);
  EXPECT_TRUE(matches("hint_bubble_" + lang + ".png"));
  dismissPrompt();

  // The second opening is the one that brings the value cling, as in the table of openings above.
  // The bubble has to be dismissed first, or it would still hold the slot.
  reopen();
  ASSERT_EQ(prompt(), Prompt::ValueCling);
  EXPECT_TRUE(matches("hint_cling_" + lang + ".png"));
  dismissPrompt();

  // The map tab is looked up by its key because the order of the tabs is not fixed here. The
  // ASSERT keeps a missing tab from turning into an index past the end.
  const auto keys = main->tabs()->slidingTabKeys();
  const auto map = std::find(keys.begin(), keys.end(), std::string(kMainTabMap));
  ASSERT_NE(map, keys.end());
  main->tabs()->slidingTabViewController->setCurrentIndex(map - keys.begin());
  settle(2);
  main->map()->handleMapViewEnlargeTap();
  settle(2);
  showMapTiles();
  EXPECT_TRUE(matches("map_fullscreen_" + lang + ".png"));
}

// The language is part of each picture's name, so every value listed here needs three reference
// pictures: the bubble, the cling and the full screen map.
INSTANTIATE_TEST_SUITE_P(Languages, ActivityHintPicturesTest, ::testing::Values("en", "de"));

}  // namespace
}  // namespace kv::test
