/*
 * Drives the root controller of the app shell through section changes, login, links, alerts and
 * modal screens, and checks what ends up on screen. The fixture registers recording screens under
 * the storyboard and screen names the controller looks up, so a test opens a section and then
 * reads what its screen was handed. Tests set the user, settings or notifications first where
 * these matter, build a controller with makeMaster(), act, and call settle() where the result
 * needs pending work to run. Counters and event lists sit in the shared calls object and outlive a
 * single controller, so tests that loop over cases reset the ones they compare.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/locale.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/nib_registry.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/shell/tryout_content_view_controller.h"
#include "src/shell/vx_app_shell.h"
#include "src/shell/vx_app_shell_impl.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/voice/vx_voice_notifications.h"
#include "tests/src/shell/shell_fixture.h"

namespace {

using platform::Value;
using platform::ui::NavigationController;
using platform::ui::ViewController;

// A top-level screen that records the objects the root controller hands it.
class RecordingSectionScreen : public VXKestravonBaseViewController, public VXContextTypeScreen {
 public:
  // A null object is stored too, so a test can tell "called with nothing" (one null entry) from
  // "not called" (empty list).
  void prepareForAppearanceWithObject(const std::shared_ptr<platform::Object>& object) override {
    objects.push_back(object);
  }
  void setContextType(long type) override { contextTypes.push_back(type); }
  bool isDrawerEnabled() const override { return true; }
  std::vector<std::shared_ptr<platform::Object>> objects;
  std::vector<long> contextTypes;
};

// Keeps the calls in order, so a test sees how often the session set-up was asked for as well as
// the last type: {0, 2} means two separate requests on the same page.
class RecordingActivityPage : public VXKestravonBaseViewController, public VXActivityPage {
 public:
  void showSessionSetupWithTransitionType(unsigned type) override { types.push_back(type); }
  void setInitialyLoaded(bool loaded) override { loadedFlags.push_back(loaded); }
  bool isDrawerEnabled() const override { return true; }
  std::vector<unsigned> types;
  std::vector<bool> loadedFlags;
};

class MasterViewControllerTest : public kv::test::ShellTest {
 protected:
  // The base set-up runs first, then the screens are registered. The factories run only when the
  // controller asks for a screen, and each run overwrites the matching member, so the members
  // point at the screen built last and stay null until one is built.
  void SetUp() override {
    ShellTest::SetUp();
    auto& registry = platform::ui::NibRegistry::shared();
    registry.registerStoryboard("MainScreen", single("main", [this] {
                                  activity = std::make_shared<RecordingActivityPage>();
                                  return std::make_shared<NavigationController>(activity);
                                }));
    // One factory serves three storyboards. Each lambda copies the name pointer, which stays valid
    // because it points to a string literal.
    for (const char* name :
         {"TrainingPlanStoryboard", "IntervalStoryboard", "VXStoryRunStoryboard"})
      registry.registerStoryboard(name, single("initial", [this, name] {
                                    auto s = std::make_shared<RecordingSectionScreen>();
                                    s->setTitle(name);
                                    storyScreens[name] = s;
                                    return s;
                                  }));
    platform::ui::StoryboardDescription settingsBoard;
    // The initial scene is a plain controller on purpose: settingsScreen is filled only if the
    // controller asks for the settings scene by its identifier. Falling back to the initial scene
    // would leave it null and fail the tests that read it.
    settingsBoard.initialScene = "other";
    settingsBoard.scenes["other"] = [] { return std::make_shared<ViewController>(); };
    settingsBoard.scenes["VXSettingsMainViewController"] = [this] {
      settingsScreen = std::make_shared<RecordingSectionScreen>();
      settingsScreen->setTitle("Settings page");
      return settingsScreen;
    };
    registry.registerStoryboard("VXSettingsStoryboard", settingsBoard);
    // History is registered as a screen and not as a storyboard. The counter tells a rebuilt
    // screen from a reused one, which a look at the selected row could not.
    VXShellScreens::registerScreen(VXShellScreens::kHistory, [this] {
      ++historyBuilt;
      history = std::make_shared<RecordingSectionScreen>();
      return history;
    });
  }

  // Builds a storyboard with one scene that is also its initial scene, so it opens without a scene
  // identifier.
  static platform::ui::StoryboardDescription single(
      const std::string& scene,
      std::function<std::shared_ptr<ViewController>()> make) {
    platform::ui::StoryboardDescription d;
    d.initialScene = scene;
    d.scenes[scene] = std::move(make);
    return d;
  }

  // Null until a section has been opened, which is how the tests recognise that an unknown section
  // number did nothing.
  std::shared_ptr<ViewController> shown() const { return master->drawer()->mainViewController(); }
  // Looks through a navigation controller to the screen on top of it; a main controller that is
  // not one, or is null, is returned as it is.
  std::shared_ptr<ViewController> shownTop() const {
    auto nav = std::dynamic_pointer_cast<NavigationController>(shown());
    return nav ? nav->topViewController() : shown();
  }
  long selected() const { return master->drawerViewController()->selectedItemIndex(); }
  // Opens Activity without an object, so the page gets transition type 0. Several tests use it to
  // put the controller into its normal running state first.
  void showActivityOnce() {
    master->openAppSection(VXAppSectionMain, false);
    settle(1);
  }

  std::shared_ptr<RecordingActivityPage> activity;
  std::shared_ptr<RecordingSectionScreen> history, settingsScreen;
  // Keyed by storyboard name. Indexing a name whose screen was not built yields a null pointer, so
  // a test that dereferences an entry must have opened that section before.
  std::map<std::string, std::shared_ptr<RecordingSectionScreen>> storyScreens;
  int historyBuilt = 0;
};

// Ties section numbers to menu rows, which follow different orders: training plans are row 6 while
// story running is row 8. The object's kind must not change the row, so history and settings
// appear twice with different objects.
TEST_F(MasterViewControllerTest, EachSectionOpensItsItemWithItsObject) {
  struct SectionCase {
    const char* name;
    unsigned section;
    Value object;
    long item;  // row of the menu; -1: none
  };
  auto session = addSession(5000, 1700000000000);
  const SectionCase cases[] = {
      {"profile", VXAppSectionUserData, Value(), 0},
      {"activity", VXAppSectionMain, Value(2), 1},
      {"history with a session", VXAppSectionHistory, Value(session), 2},
      {"history with a number", VXAppSectionHistory, Value(5), 2},
      {"statistics", VXAppSectionStatistics, Value(), 3},
      {"training plans", VXAppSectionTrainingPlans, Value(), 6},
      {"settings with a number", VXAppSectionSettings, Value(3), 9},
      {"settings with a text", VXAppSectionSettings, Value("3"), 9},
      {"story running", VXAppSectionStoryRunning, Value(), 8},
      {"no section 8", 8, Value(), -1},
      {"no section 11", 11, Value(), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new controller for each case, so a row selected by the case before cannot satisfy this
    // one, and the unknown sections 8 and 11 really start with nothing shown.
    makeMaster();
    master->openAppSection(c.section, false, c.object);
    settle(1);
    EXPECT_EQ(selected(), c.item);
    if (c.item < 0) {
      EXPECT_FALSE(shown());
      continue;
    }
    // Compares identity: the screen shown must be the very controller held by the selected menu
    // item, not merely one of the same kind.
    EXPECT_EQ(
        shown(),
        master->drawerViewController()->drawerItems()[static_cast<size_t>(c.item)]->viewController);
  }
}

TEST_F(MasterViewControllerTest, SectionObjectsReachTheScreensAsTheirKindAllows) {
  makeMaster();
  auto session = addSession(5000, 1700000000000);
  // A session is passed on as the same object, since it is a kind the history screen can use. The
  // number 7 further down is not, and arrives as null; the screen is still told once that it
  // appears.
  master->openAppSection(VXAppSectionHistory, false, Value(session));
  ASSERT_TRUE(history);
  ASSERT_EQ(history->objects.size(), 1u);
  EXPECT_EQ(history->objects[0], session);
  // Leaves History in between, because opening the section already shown would only close the
  // drawer. The second opening builds a new screen, so its list again holds one entry and not two.
  master->openAppSection(VXAppSectionMain, false);
  master->openAppSection(VXAppSectionHistory, false, Value(7));
  ASSERT_EQ(history->objects.size(), 1u);
  EXPECT_EQ(history->objects[0], nullptr);

  master->openAppSection(VXAppSectionSettings, false, Value(4));
  ASSERT_TRUE(settingsScreen);
  ASSERT_EQ(settingsScreen->objects.size(), 1u);
  // The screen takes objects, not plain numbers, so the 4 arrives wrapped in a VXSectionNumber.
  auto number = std::dynamic_pointer_cast<VXSectionNumber>(settingsScreen->objects[0]);
  ASSERT_TRUE(number);
  EXPECT_EQ(number->value, 4);
  // The factory gave this screen the title "Settings page"; opening it through the menu has to
  // leave the title empty.
  EXPECT_EQ(settingsScreen->title(), "");

  master->openAppSection(VXAppSectionTrainingPlans, false);
  EXPECT_EQ(storyScreens["TrainingPlanStoryboard"]->contextTypes, std::vector<long>{0});
  // The drawer's top-level screens carry the drawer button.
  EXPECT_EQ(storyScreens["TrainingPlanStoryboard"]->navigationItem()->leftBarButtonItem(),
            master->drawerButton());
}

TEST_F(MasterViewControllerTest, TheActivityScreenTakesTheTransitionTypeOfItsObject) {
  struct TypeCase {
    Value object;
    unsigned type;
    bool loaded;
  };
  // Only a number counts as a transition type. With Value(2) the page gets type 2 and the loaded
  // flag true; the text "2" is treated like no object and gives type 0 and false.
  const TypeCase cases[] = {
      {Value(), 0, false}, {Value("2"), 0, false}, {Value(2), 2, true}, {Value(1), 1, true}};
  for (const auto& c : cases) {
    makeMaster();
    master->openAppSection(VXAppSectionMain, false, c.object);
    ASSERT_TRUE(activity);
    // Comparing with a list of one entry also proves that the page was asked exactly once per
    // opening.
    EXPECT_EQ(activity->types, std::vector<unsigned>{c.type});
    EXPECT_EQ(activity->loadedFlags, std::vector<bool>{c.loaded});
    EXPECT_EQ(calls->gpsEnables, 1);
    EXPECT_EQ(selected(), 1);
    // The counter belongs to the fixture and not to the controller, so without this reset the
    // second case would read 2 instead of 1.
    calls->gpsEnables = 0;
  }
}

// The start section is not a screen of its own: with a user logged in it leads to Activity, row 1.
// The follow-up requests are checked without settle(), so they must have been made by the time the
// call returns.
TEST_F(MasterViewControllerTest, ALoggedInStartShowsActivityThenAsksForProfileTrackerAndSync) {
  makeMaster();
  master->openAppSection(VXAppSectionStartup, false);
  EXPECT_EQ(calls->ruleEvents, std::vector<std::string>{"master.appStarted"});
  EXPECT_EQ(selected(), 1);
  EXPECT_EQ(calls->meRequests, 1);
  EXPECT_EQ(calls->tarvoChecks, 1);
  EXPECT_EQ(calls->syncDelays, std::vector<double>{2.0});
  EXPECT_TRUE(master->usersMeAlreadyRequested());
  EXPECT_FALSE(master->loginView());
  // The header shows the user from the first Activity on.
  ASSERT_TRUE(master->drawerViewController()->headerView());
}

TEST_F(MasterViewControllerTest, ALoggedOutStartPresentsTheLoginWithTheTourTheFirstTime) {
  // The user has to be gone before the start section opens, as that is where the choice between
  // Activity and the login is made.
  users->changeCurrentUserTo(nullptr);
  makeMaster();
  master->openAppSection(VXAppSectionStartup, false);
  settle(1);
  ASSERT_TRUE(master->loginView());
  EXPECT_EQ(master->topMostViewController(), master->loginView());
  ASSERT_EQ(screens->tours.size(), 1u);
  EXPECT_EQ(screens->tours[0]->leading, 0);
  EXPECT_EQ(screens->tours[0]->trailing, -27.5);
  EXPECT_EQ(calls->meRequests, 0);
  // While the login shows, a rejected stored login says nothing.
  ASSERT_TRUE(calls->authenticationFailedBlock);
  // Calls the block the controller handed out, as a rejected login would. With the login already
  // on screen there must be neither an alert nor a tracked event.
  calls->authenticationFailedBlock();
  settle(1);
  EXPECT_FALSE(master->authenticationFailureAlertVisible());
  EXPECT_TRUE(calls->trackedEvents.empty());
}

TEST_F(MasterViewControllerTest, ALaterLoginOffersTheTryoutPagesUnlessFeaturesAreDue) {
  // Marks the tour as already shown. Without it the login would bring the tour, as on a first
  // start, and the check for an empty tour list would fail.
  platform::UserDefaults::standardUserDefaults()->setBool(true, kTourAlreadyShownDefaultsKey);
  for (bool featuresDue : {false, true}) {
    SCOPED_TRACE(featuresDue);
    calls->featuresDue = featuresDue;
    makeMaster();
    master->openAppSection(VXAppSectionLogin, false);
    auto login = screens->mainScreen();
    ASSERT_TRUE(login);
    // The login closes on try-out exactly when features are due, so the flag is compared with the
    // case value for both false and true.
    EXPECT_EQ(login->shouldCloseOnTryout, featuresDue);
    EXPECT_TRUE(screens->tours.empty());
    EXPECT_TRUE(master->loginView());
  }
}

// As the login's strategy the root controller gives the try-out pages as controllers (so the
// pager knows the page read last) and the launch picture as the login's background.
TEST_F(MasterViewControllerTest, TheLoginGetsTheTryoutPageControllersAndTheLaunchPicture) {
  makeMaster();
  VXLoginStrategy& strategy = *master;
  // The strategy offers two ways to supply the pages. The plain views must stay empty, so that the
  // controllers below are the only source.
  EXPECT_FALSE(strategy.loginTryoutContentViews());
  auto pages = strategy.loginTryoutContentViewControllers();
  ASSERT_TRUE(pages);
  std::vector<std::string> labels;
  // A page without the tracking protocol is skipped here, but the comparison below still fails,
  // because it expects three labels in this order.
  for (const auto& page : *pages)
    if (auto tracked = std::dynamic_pointer_cast<VXLoginTrackingProtocol>(page))
      labels.push_back(tracked->trackLabel());
  EXPECT_EQ(labels, (std::vector<std::string>{"1.reg_for_free_community", "2.analyze_your_progress",
                                              "3.one_account_all_apps"}));
  auto background =
      std::dynamic_pointer_cast<platform::ui::ImageView>(strategy.loginCustomBackgroundView());
  ASSERT_TRUE(background);
  // The phone's screen is 667 points high: the tall launch picture.
  EXPECT_EQ(background->image(), platform::graphics::Image::imageNamed("LaunchImage-700-568h"));
  // Needed beside the comparison above: if the picture could not be loaded, both sides would be
  // null and would compare equal.
  EXPECT_TRUE(background->image());
}

TEST_F(MasterViewControllerTest, APendingLinkWaitsForTheActivityScreenThenTakesTheNextChange) {
  makeMaster();
  // Two steps: the helper parses the link and keeps its components, then the notification tells
  // the controller that some are waiting. hasComponents() stays true until the controller has used
  // them.
  ASSERT_TRUE(helper->handleOpenURL("com.kestravon.ios.pro://section.history"));
  notifications::postNotificationName(kNotifyMagicLinkComponentsAdded);
  // Not ready: the settings open as asked, the link waits.
  master->openAppSection(VXAppSectionSettings, false);
  EXPECT_EQ(selected(), 9);
  EXPECT_TRUE(helper->hasComponents());
  // The first Activity hands over to the link and stops.
  master->openAppSection(VXAppSectionMain, false, Value(2));
  // Row 2 is History, the target of the link, although Activity was asked for. The page exists but
  // got no transition type, so the 2 passed in was dropped together with the request.
  EXPECT_EQ(selected(), 2);
  EXPECT_TRUE(activity->types.empty());
  EXPECT_FALSE(helper->hasComponents());

  // Ready now: a pending link replaces the next section change.
  ASSERT_TRUE(helper->handleOpenURL("com.kestravon.ios.pro://section.statistics.week"));
  master->openAppSection(VXAppSectionSettings, false);
  // Settings would be row 9; row 3 is Statistics, where the link points. No notification was
  // posted this time, so the section change itself must look for a waiting link.
  EXPECT_EQ(selected(), 3);
  // And one that arrives while the app runs opens at once.
  ASSERT_TRUE(helper->handleOpenURL("com.kestravon.ios.pro://section.main"));
  notifications::postNotificationName(kNotifyMagicLinkComponentsAdded);
  EXPECT_EQ(selected(), 1);
  // This is the first time the page is asked for its set-up. A link to the main section carries no
  // number, hence type 0.
  EXPECT_EQ(activity->types, std::vector<unsigned>{0});
}

TEST_F(MasterViewControllerTest, OpeningTheShownSectionOnlyClosesTheDrawer) {
  makeMaster();
  master->openAppSection(VXAppSectionHistory, false);
  ASSERT_EQ(historyBuilt, 1);
  auto screen = shown();
  // Opened without animation, so the drawer is certainly open before the same section is asked for
  // again.
  master->drawer()->setOpen(true, false);
  master->openAppSection(VXAppSectionHistory, false);
  EXPECT_EQ(historyBuilt, 1);
  EXPECT_EQ(shown(), screen);
  EXPECT_FALSE(master->drawer()->isOpen());
  // Away and back builds it anew; the Activity screen is kept.
  showActivityOnce();
  // Keeps the pointer for a later comparison: after a detour over History, Activity must be the
  // same object and so keep its state, whereas History is built a second time.
  auto activityScreen = shown();
  master->openAppSection(VXAppSectionHistory, false);
  EXPECT_EQ(historyBuilt, 2);
  showActivityOnce();
  EXPECT_EQ(shown(), activityScreen);
}

TEST_F(MasterViewControllerTest, ModalScreensStackOnTheTopMostOne) {
  makeMaster();
  showActivityOnce();
  // With nothing presented, the topmost controller is the drawer and not the root controller
  // itself.
  EXPECT_EQ(master->topMostViewController(), master->drawer());
  auto first = std::make_shared<ViewController>();
  auto second = std::make_shared<ViewController>();
  master->showModalViewController(first, false);
  settle(1);
  master->showModalViewController(second, false);
  settle(1);
  EXPECT_EQ(master->topMostViewController(), second);
  // The second screen hangs on the first and not on the root, so closing the second uncovers the
  // first.
  EXPECT_EQ(first->presentedViewController(), second);
  bool closed = false;
  master->closeModalViewController(second, false, [&] { closed = true; });
  settle(1);
  EXPECT_TRUE(closed);
  EXPECT_EQ(master->topMostViewController(), first);

  // Without a controller named the topmost one goes; with none left the completion still runs.
  closed = false;
  // With null, the controller picks the topmost screen, which is now the first one. The call after
  // it finds nothing to close and must still run its completion, otherwise a caller waiting for it
  // would hang.
  master->closeModalViewController(nullptr, false, [&] { closed = true; });
  settle(1);
  EXPECT_TRUE(closed);
  EXPECT_EQ(master->topMostViewController(), master->drawer());
  closed = false;
  master->closeModalViewController(nullptr, false, [&] { closed = true; });
  settle(1);
  EXPECT_TRUE(closed);
}

TEST_F(MasterViewControllerTest, ScreensNotBuiltYetShowNotAvailableWithTheDrawerButton) {
  makeMaster();
  showActivityOnce();
  // Statistics has no screen registered.
  master->openAppSection(VXAppSectionStatistics, false);
  // A section without a registered screen still opens, with a placeholder inside it, so the user
  // can get back to the menu through the drawer button.
  auto placeholder = std::dynamic_pointer_cast<VXEmptyTableViewController>(shownTop());
  ASSERT_TRUE(placeholder);
  settle(1);
  EXPECT_EQ(placeholder->titleText(), std::optional<std::string>("Not available yet"));
  auto button = placeholder->navigationItem()->leftBarButtonItem();
  ASSERT_EQ(button, master->drawerButton());

  // The drawer button ends editing before the drawer opens.
  auto field =
      std::make_shared<platform::ui::TextField>(platform::graphics::Rect(20, 100, 200, 30));
  // The field goes into the shown screen's view, so that it can take the focus that the drawer
  // button has to end.
  placeholder->view()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  button->sendAction();
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_TRUE(master->drawer()->isOpen());
  settle(1);
}

TEST_F(MasterViewControllerTest, TheMenuHasElevenRowsTheFirstOneHidden) {
  makeMaster();
  auto menu = master->drawerViewController();
  // Stops the test on a wrong count, as the loop below indexes the items with 0 to 10.
  ASSERT_EQ(menu->drawerItems().size(), 11u);
  auto table = menu->tableView();
  // The profile row exists with height 0 instead of being left out, so row numbers and item
  // indexes stay equal: Activity is 1, not 0.
  EXPECT_EQ(table->rectForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0)).height(), 0);
  const std::vector<std::string> titles = {"",
                                           "Activity",
                                           "History",
                                           "Statistics",
                                           "Newsfeed",
                                           "Routes",
                                           "Training Plan",
                                           "Interval Training",
                                           "Story Running",
                                           "Settings",
                                           "More Kestravon Apps"};
  for (size_t i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(menu->drawerItems()[i]->title, titles[i]);
    // Only the hidden row has no icon. The streamed index names the failing row.
    EXPECT_EQ(static_cast<bool>(menu->drawerItems()[i]->icon), i != 0) << i;
  }
  // The hidden row is reached through the header: the profile view.
  showActivityOnce();
  // With a user logged in this leads to the profile, row 0, and not to the login.
  master->showLoginOrMeTab();
  EXPECT_EQ(selected(), 0);
  ASSERT_TRUE(screens->form());
  EXPECT_EQ(screens->form()->leftItem, master->drawerButton());
}

TEST_F(MasterViewControllerTest, TheActivityIconFollowsTheSportTypeWithoutANewScreen) {
  makeMaster();
  showActivityOnce();
  auto screen = shown();
  auto before = master->drawerItems()->mainDrawerItem->icon;
  // Only the setting is written and no section is opened, so the controller has to follow the
  // change by itself. It must swap the icon and leave the shown page alone.
  VXSettings::settings()->set(settings::currentSportType, std::int64_t{3});
  EXPECT_NE(master->drawerItems()->mainDrawerItem->icon, before);
  EXPECT_EQ(shown(), screen);
}

TEST_F(MasterViewControllerTest, AFinishedLoginClosesTheLoginAndShowsActivity) {
  users->changeCurrentUserTo(nullptr);
  makeMaster();
  master->openAppSection(VXAppSectionStartup, false);
  settle(1);
  ASSERT_TRUE(master->loginView());
  // The user is made current first and only then reported, so the controller finds a logged-in
  // user while it handles the finished login.
  users->changeCurrentUserTo(user);
  master->loginDidFinishWithUser(user);
  settle(1);
  EXPECT_FALSE(master->loginView());
  EXPECT_EQ(master->topMostViewController(), master->drawer());
  EXPECT_EQ(selected(), 1);
  // The only entry is 1: the logged-out start had not asked the Activity page for anything, and a
  // finished login opens it with type 1, unlike the 0 of a plain opening.
  EXPECT_EQ(activity->types, std::vector<unsigned>{1});
  EXPECT_EQ(calls->ruleEvents,
            (std::vector<std::string>{"master.appStarted", "master.userLoggedIn"}));
  // A logged-out start requests no profile, so this one request comes from the finished login.
  EXPECT_EQ(calls->meRequests, 1);
  EXPECT_EQ(calls->tarvoChecks, 1);
  // Failures are reported again.
  calls->authenticationFailedBlock();
  settle(1);
  EXPECT_TRUE(master->authenticationFailureAlertVisible());
}

// Follows the profile request count through 1, 1, 1, 2. The start makes the first request, and a
// local user adds none. The first real login is covered by the request from the start, which uses
// up that credit, so the second login makes a new one.
TEST_F(MasterViewControllerTest, ALocalUserReportsNoLoginAndAnEarlierStartSavesOneProfileRequest) {
  makeMaster();
  master->openAppSection(VXAppSectionStartup, false);
  ASSERT_EQ(calls->meRequests, 1);
  auto local = VXDatabaseUser::createTransientObject();
  master->loginDidFinishWithUser(local);
  EXPECT_EQ(calls->meRequests, 1);
  // No "master.userLoggedIn" follows, since a local user does not count as a login.
  EXPECT_EQ(calls->ruleEvents, std::vector<std::string>{"master.appStarted"});
  EXPECT_TRUE(master->drawer()->isOpen());
  master->loginDidFinishWithUser(user);
  EXPECT_EQ(calls->meRequests, 1);
  master->loginDidFinishWithUser(user);
  EXPECT_EQ(calls->meRequests, 2);
  settle(1);
}

TEST_F(MasterViewControllerTest, RejectedLoginsGiveOneAlertWithTheTextsOfTheLoginType) {
  struct AlertCase {
    std::uint64_t loginType;
    const char* title;
    const char* label;
  };
  // Type 2 has its own title and label; 1 and 0 share the email texts, so 0 acts as the fallback
  // here.
  const AlertCase cases[] = {{2, "Your Facebook login has expired", "facebook"},
                             {1, "Incorrect email or password.", "email"},
                             {0, "Incorrect email or password.", "email"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loginType);
    user->setLoginType(c.loginType);
    // The events and the cancel count are shared by the cases; without clearing them, the expected
    // 2 would become 4 in the second case.
    calls->trackedEvents.clear();
    calls->cancels = 0;
    makeMaster();
    showActivityOnce();
    ASSERT_TRUE(calls->authenticationFailedBlock);
    // Two rejections, the second from the engine's thread.
    calls->authenticationFailedBlock();
    // The block is copied into the thread, and join() waits for it, so both calls have returned
    // before settle() runs the work they left for the main thread.
    std::thread([block = calls->authenticationFailedBlock] { block(); }).join();
    settle(1);
    ASSERT_EQ(platform::ui::Dialog::visibleDialogs().size(), 1u);
    auto alert = master->authenticationFailureAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), c.title);
    // Each rejection is tracked and cancels once, hence 2 and 2, but the second must not put
    // another dialog over the first.
    EXPECT_EQ(calls->trackedEvents.size(), 2u);
    EXPECT_EQ(calls->trackedEvents[0],
              (std::vector<std::string>{"debug", "authentication.failed", c.label}));
    EXPECT_EQ(calls->cancels, 2);
    // Overlays are held back while the alert is up and allowed again once it has closed.
    EXPECT_FALSE(VXOverlayManager::sharedInstance()->canShowOverlay());
    // Closing it logs out and brings the login.
    alert->dismissWithClickedButtonIndex(0, false);
    settle(1);
    EXPECT_FALSE(master->authenticationFailureAlertVisible());
    EXPECT_TRUE(VXOverlayManager::sharedInstance()->canShowOverlay());
    EXPECT_FALSE(users->isCurrentUserLoggedIn());
    EXPECT_TRUE(master->loginView());
    // Closing the alert logged the user out; the next case needs them logged in again, or the
    // login would show and suppress its alert.
    users->changeCurrentUserTo(user);
  }
}

TEST_F(MasterViewControllerTest, TheNewsfeedPagesCarryUserAndPlace) {
  // The address ends in a slash, and the expected links must still have a single one before
  // "in-app".
  VXSettings::settings()->set(settings::kestravonWebsiteURLString,
                              std::optional<std::string>("https://portal.example/"));
  calls->location = platform::Location(48.2, 16.37);
  struct FeedCase {
    const char* locale;
    unsigned category;
    std::optional<std::string> url;
  };
  const FeedCase cases[] = {
      {"en_US", 1,
       "https://portal.example/in-app/iphone/kestravon/users/12345/newsfeed/"
       "around?lat=48.200000&lng=16.370000"},
      {"de_DE", 1,
       "https://portal.example/in-app/iphone/kestravon/users/12345/newsfeed/"
       "around?lat=48.200000&lng=16.370000"},
      {"de_DE", 0,
       "https://portal.example/in-app/iphone/kestravon/users/12345/newsfeed/"
       "me_and_my_friends?lat=48.200000&lng=16.370000"},
      {"en_US", 2,
       "https://portal.example/in-app/iphone/kestravon/users/12345/newsfeed/"
       "photos?lat=48.200000&lng=16.370000"},
      {"en_US", 3, std::nullopt},
  };
  makeMaster();
  ASSERT_EQ(VXUserModule::sharedModule(), users);
  // The expected links contain this id, so a changed fixture user fails here with a clear cause
  // instead of in each case.
  ASSERT_EQ(users->currentUser()->globalId(), 12345u);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.category));
    // Holds for one iteration. German writes 48,2, yet the link must read lat=48.200000 in both
    // languages.
    platform::ScopedCurrentLocale locale(c.locale);
    auto url = master->portalWebViewURLToLoad(*master, c.category);
    // Turns a missing URL into an empty optional, so that category 3, which has no page, can be
    // compared like the others.
    EXPECT_EQ(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt, c.url);
  }
  // Without a known place the whole query goes, including the question mark.
  calls->location.reset();
  EXPECT_EQ(master->portalWebViewURLToLoad(*master, 1)->absoluteString(),
            "https://portal.example/in-app/iphone/kestravon/users/12345/newsfeed/around");
}

TEST_F(MasterViewControllerTest, AProfileChangeWritesTheUnitsInOneSave) {
  makeMaster();
  user->setUsesMetricSystem(false);
  user->setTemperatureUnit(1);
  user->setWeightUnit(2);
  auto store = VXSettings::settings();
  // Set to the opposite of what the user's temperature unit 1 leads to, so the false below can
  // only come from the profile change.
  store->set(settings::isCelsius, true);
  notifications::postNotificationName(kNotifyVXUserModuleUserDataDidChange);
  EXPECT_FALSE(store->get(settings::isMetric));
  EXPECT_FALSE(store->get(settings::isCelsius));
  EXPECT_EQ(store->get(settings::weightUnit), 2u);
  // Writing several units in one save means autosave may be off meanwhile; it has to be on again
  // afterwards, or later changes would not be stored by themselves.
  EXPECT_TRUE(store->autosaveSettings());
  // Nobody logged in: the units stay.
  users->changeCurrentUserTo(nullptr);
  // Changes a user who is no longer current. The setting keeps the false from before, which shows
  // that the notification alone does not copy units.
  user->setUsesMetricSystem(true);
  notifications::postNotificationName(kNotifyVXUserModuleUserDataDidChange);
  EXPECT_FALSE(store->get(settings::isMetric));
}

TEST_F(MasterViewControllerTest, AStoryRunChoiceGoesToTheSessionSetUp) {
  makeMaster();
  showActivityOnce();
  // Activity is already showing, so the choice changes nothing and the list keeps its one entry,
  // the 0 from the opening.
  notifications::postNotificationName(kNotifySessionStartParameterStoryRunSelected);
  EXPECT_EQ(activity->types, std::vector<unsigned>{0});
  master->openAppSection(VXAppSectionStoryRunning, false);
  notifications::postNotificationName(kNotifySessionStartParameterStoryRunSelected);
  EXPECT_EQ(selected(), 1);
  // Coming from another section, the same notification returns to Activity and adds type 2 to the
  // kept page, giving {0, 2}.
  EXPECT_EQ(activity->types, (std::vector<unsigned>{0, 2}));
}

TEST_F(MasterViewControllerTest, TheShellSeamReachesTheRootController) {
  makeMaster();
  // The shell finds the root controller through this shared instance, so it is set before the
  // shell is made and used.
  VXMasterViewController::setSharedInstance(master);
  auto shell = VXMakeAppShell();
  ASSERT_TRUE(shell);
  EXPECT_EQ(shell->drawerViewController(), master->drawer());
  EXPECT_TRUE(shell->startupViewController());
  shell->openAppSection(VXAppSectionStartup, false);
  EXPECT_EQ(selected(), 1);
  EXPECT_TRUE(shell->handleMagicLinkURL("com.kestravon.ios.pro://section.history"));
  EXPECT_FALSE(shell->handleMagicLinkURL("com.kestravon.ios.pro://elsewhere"));
  // A call with -1 must leave the waiting link alone. The settings call after it is then replaced
  // by the link, so the row is 2 for History and not 9.
  shell->openAppSection(-1, false);
  shell->openAppSection(VXAppSectionSettings, false);
  EXPECT_EQ(selected(), 2);
  // The end of a run drops the shared root controller.
  const long held = master.use_count();
  VXReleaseAppShell();
  EXPECT_EQ(master.use_count(), held - 1);
}

}  // namespace
