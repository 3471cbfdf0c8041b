/*
 * Tests the main routes screen with its three tabs: category 0 is flagged, 1 completed and 2
 * created routes. The fixture replaces the location source with a scripted one, and tests store
 * routes, open the screen inside a navigation controller and read the lists behind the tabs.
 * Positions and route starts lie on one meridian, so distances are plain differences in metres
 * north. The chosen tab goes through the user defaults, which is how it reaches the next screen
 * that is opened.
 */
#include "src/routes/screens/vx_routes_main_view_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/user_defaults.h"
#include "platform/location/location_manager.h"
#include "platform/location/location_scripted.h"
#include "platform/ui/navigation_controller.h"
#include "src/analytics/hub/vx_localytics_handler.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/routes/screens/vx_route_cells.h"
#include "src/routes/screens/vx_routes_detail_view_controller.h"
#include "src/routes/screens/vx_routes_search_view_controller.h"
#include "src/routes/vx_route_notifications.h"
#include "src/session/vx_gps_module.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "tests/support/app_appearance.h"
#include "tests/src/routes/screens/routes_screens_module_fixture.h"

namespace kv::test {
namespace {

using RoutePtr = std::shared_ptr<VXDatabaseRoute>;

// Notes who called the login delegate. The raw pointers serve only to compare identity with the
// button and the screen that the test still holds.
struct LoginRecorder : VXRoutesMainViewControllerDelegate {
  void routesMainViewControllerOnLoginButtonTapped(VXRoutesMainViewController& controller,
                                                   platform::ui::Button& button) override {
    senders.push_back(&button);
    screens.push_back(&controller);
  }
  std::vector<platform::ui::Button*> senders;
  std::vector<VXRoutesMainViewController*> screens;
};

// A position `north` metres north of 52.5, 13.4.
platform::Location northOfStart(double north) {
  // Turns metres into degrees of latitude: 333 m north adds about 0.003 degrees to 52.5. The
  // longitude stays the same, so no correction for the latitude is needed.
  return platform::Location({52.5 + north / 111195.0, 13.4}, 40, 5, 8, platform::Date::now());
}

class RouteMainScreenTest : public RoutesScreensTest {
 protected:
  // The scripted source has to be in place before the GPS module is enabled, so that the module
  // gets its positions from the script.
  void SetUp() override {
    RoutesScreensTest::SetUp();
    source = std::make_shared<platform::ScriptedLocationSource>();
    platform::LocationServices::shared().setSource(source);
    gps = std::make_shared<VXGPSModule>();
    gps->setSharedInstance(gps);
    gps->enableGPS();
  }
  // The screen and its navigation controller go first, while the GPS module and the base fixture's
  // objects still exist. The location services are reset last, when the module that used them is
  // gone.
  void TearDown() override {
    main.reset();
    navigation.reset();
    RoutesScreensTest::TearDown();
    gps->setSharedInstance(nullptr);
    gps.reset();
    platform::LocationServices::shared().reset();
  }
  // Runs the main loop until nothing is left to do, so that the new position has reached the
  // screen before the caller checks the order.
  void moveTo(double north) {
    source->push(northOfStart(north));
    platform::RunLoop::main().runUntilIdle();
  }
  // Can be called more than once in a test: each call makes a new screen, which reads the stored
  // tab again. Routes are stored before the call, so that the lists find them when they first
  // load.
  void open() {
    main = std::make_shared<VXRoutesMainViewController>();
    main->setDelegate(login);
    // As the drawer shows the section: its bar carries the drawer button.
    navigation = kv::test::inDrawerSectionBars(main);
    show(navigation);
    runFor(0.5);
  }
  // A route of the user in one category, its start `north` metres north of 52.5, 13.4.
  RoutePtr categoryRoute(const std::string& id, unsigned category, double north = 0,
                         double flaggedAt = 1500000000) {
    // The date that is set decides the category: flagged for 0, used for 1, owned for 2. flaggedAt
    // counts only for category 0, as other routes are created without a flag date and so stay out
    // of the flagged tab.
    auto route = storedRoute(id, category == 0 ? std::optional<platform::Date>(flaggedAt)
                                               : std::nullopt);
    if (category == 1)
      route->setUsedAt(platform::Date(1500000000));
    if (category == 2)
      route->setOwnedAt(platform::Date(1500000000));
    route->setStartLocation({52.5 + north / 111195.0, 13.4});
    // Saved after the setters, so that the stored route carries its date and start point.
    EXPECT_TRUE(route->save());
    return route;
  }
  // Keeps the order of the list, so one comparison checks both which routes are shown and how they
  // are sorted.
  std::vector<std::string> shownIds(unsigned category) {
    std::vector<std::string> ids;
    for (const auto& r :
         main->routesListViewControllers[category]->listViewController->currentRoutes())
      ids.push_back(r->globalRouteId());
    return ids;
  }

  std::shared_ptr<platform::ScriptedLocationSource> source;
  std::shared_ptr<VXGPSModule> gps;
  // Made together with the fixture, so it exists before open() hands it to the screen, and it
  // stays the same over several calls.
  std::shared_ptr<LoginRecorder> login = std::make_shared<LoginRecorder>();
  std::shared_ptr<VXRoutesMainViewController> main;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(RouteMainScreenTest, FirstLaunchShowsFlaggedAndTheLastTabOpensNextTime) {
  // Stored out of order on purpose: the flag dates 1500000000, 1600000000 and 1550000000 must come
  // out as f2, f3, f1, which is neither the order of storing nor that of the ids.
  categoryRoute("f1", 0, 0, 1500000000);
  categoryRoute("f2", 0, 0, 1600000000);
  categoryRoute("f3", 0, 0, 1550000000);
  categoryRoute("c1", 2);
  open();
  EXPECT_EQ(main->currentRouteCategory, 0u);
  EXPECT_EQ(main->slidingTabViewController->currentIndex(), 0);
  EXPECT_EQ(main->title(), "Flagged (3)");
  // Newest flag first.
  EXPECT_EQ(shownIds(0), (std::vector<std::string>{"f2", "f3", "f1"}));
  ASSERT_TRUE(navigation->topViewController()->navigationItem()->rightBarButtonItem());

  std::vector<std::string> words;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyRouteMainViewControllerDidSelectRouteCategory, nullptr,
      [&](const platform::Notification& n) {
        words.push_back(notifications::userObject(n).stringValue());
      });
  // A change of tab has three results, checked below: the title with the new count, one
  // notification carrying the category as a word, and the index written to the defaults.
  main->slidingTabViewController->switchToSlidingTabWithIndex(2, false);
  runFor(0.5);
  EXPECT_EQ(main->currentRouteCategory, 2u);
  EXPECT_EQ(main->title(), "Created (1)");
  EXPECT_EQ(words, (std::vector<std::string>{"created"}));
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->integerForKey(
                VXRoutesMainViewController::kLastSelectedCategoryKey),
            2);

  // The search button presents the route search in its own navigation controller.
  main->onSearchForRoutesButtonTapped();
  runFor(1.0);
  // (Presenting goes up to the navigation controller.)
  auto presented = std::dynamic_pointer_cast<platform::ui::NavigationController>(
      navigation->presentedViewController());
  ASSERT_TRUE(presented);
  EXPECT_TRUE(std::dynamic_pointer_cast<VXRoutesSearchViewController>(
      presented->viewControllers().front()));

  // Takes the first screen out of the window before a second one is made, as on a new launch. The
  // new screen can know about tab 2 only from the defaults.
  window->setRootViewController(nullptr);
  open();
  EXPECT_EQ(main->currentRouteCategory, 2u);
  EXPECT_EQ(main->slidingTabViewController->currentIndex(), 2);
  EXPECT_EQ(main->title(), "Created (1)");
}

TEST_F(RouteMainScreenTest, ReselectingTheShownTabTracksAndWritesNothing) {
  open();
  // Recording starts after open(), so what the first appearance posts does not count.
  std::vector<std::string> seen;
  auto tokens = record(seen, {kNotifyViewControllerDidAppear,
                              kNotifyRouteMainViewControllerDidSelectRouteCategory});
  // With the key removed, any write shows up as a value, even one that would store the same index
  // again.
  platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
      VXRoutesMainViewController::kLastSelectedCategoryKey);
  // Calls the delegate method directly with the index already shown.
  main->slidingTabViewControllerDidMoveToSlidingTabIndex(*main->slidingTabViewController, 0);
  EXPECT_TRUE(seen.empty()) << ::testing::PrintToString(seen);
  EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()
                  ->objectForKey(VXRoutesMainViewController::kLastSelectedCategoryKey)
                  .isNull());
}

TEST_F(RouteMainScreenTest, MovingMoreThan100MetresOutsideASessionSortsAgain) {
  moveTo(0);
  // Seen from the start, south is 222 m away and north 333 m, so south comes first.
  categoryRoute("south", 1, -222);
  categoryRoute("north", 1, 333);
  open();
  EXPECT_EQ(shownIds(1), (std::vector<std::string>{"south", "north"}));
  ASSERT_TRUE(main->lastUsedLocation);

  // 80 m: the order stays, and so does the place it was sorted at.
  moveTo(80);
  EXPECT_EQ(shownIds(1), (std::vector<std::string>{"south", "north"}));
  // At 80 m north is already nearer (253 m against 302 m), yet the order waits for 100 m. The
  // reference point must not move along: measured from 80, the next step to 150 would be only 70
  // m, and many small moves would never cause a sort.
  EXPECT_NEAR(main->lastUsedLocation->coordinate.latitude, 52.5, 1e-9);

  // 150 m from where it was sorted: north is nearer now.
  moveTo(150);
  // Now 150 m from the reference point: north is 183 m away and south 372 m. The sort also makes
  // this place the new reference.
  EXPECT_EQ(shownIds(1), (std::vector<std::string>{"north", "south"}));
  EXPECT_NEAR(main->lastUsedLocation->distanceFromLocation(northOfStart(150)), 0, 0.5);

  // During a session nothing is sorted.
  start();
  ASSERT_TRUE(module->sessionIsActive());
  // 450 m from the last sort, with south now 78 m away and north 633 m. Outside a session this
  // would turn the order round, so an unchanged list shows that the session holds it back.
  moveTo(-300);
  EXPECT_EQ(shownIds(1), (std::vector<std::string>{"north", "south"}));
  EXPECT_NEAR(main->lastUsedLocation->distanceFromLocation(northOfStart(150)), 0, 0.5);
}

TEST_F(RouteMainScreenTest, ATappedRouteOpensItsDetailAndSaysWhereFrom) {
  auto route = categoryRoute("done", 1);
  open();
  std::vector<platform::Value> from;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyRouteSelectedFrom, nullptr,
      [&](const platform::Notification& n) { from.push_back(notifications::userObject(n)); });
  // Calls the handler that the list would call for a tapped row, then gives the push time to
  // finish.
  main->routesListViewControllers[1]->routeSelectionHandler(route);
  runFor(1.0);
  auto detail = std::dynamic_pointer_cast<VXRoutesDetailViewController>(
      navigation->topViewController());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->route(), route);
  ASSERT_EQ(from.size(), 1u);
  // The notification carries the index of the tab the route was chosen in, here 1 for completed.
  EXPECT_EQ(from[0].integerValue(), 1);
}

// Only the flagged tab has a route. The two empty ones each show their own kind of information
// view, and of these only the created kind offers a button.
TEST_F(RouteMainScreenTest, AnEmptyCategoryShowsItsInformationView) {
  categoryRoute("f1", 0);
  open();
  auto& flagged = *main->routesListViewControllers[0];
  auto& completed = *main->routesListViewControllers[1];
  auto& created = *main->routesListViewControllers[2];
  EXPECT_TRUE(flagged.routeInformationView->isHidden());
  EXPECT_FALSE(completed.routeInformationView->isHidden());
  EXPECT_EQ(completed.routeInformationView->type(), VXRouteInformationViewTypeCompleted);
  EXPECT_TRUE(completed.routeInformationView->routeInfoButton.lock()->isHidden());
  EXPECT_EQ(created.routeInformationView->type(), VXRouteInformationViewTypeCreated);
  EXPECT_FALSE(created.routeInformationView->routeInfoButton.lock()->isHidden());
}

TEST_F(RouteMainScreenTest, LoggedOutItShowsTheLoginViewWhoseButtonReachesTheDelegate) {
  categoryRoute("f1", 0);
  open();
  // A user with the global id 0 counts as logged out. Changing it does not update the open screen
  // by itself: the test pushes another controller and pops it, since the screen looks at the login
  // state when it appears again.
  user->setGlobalId(0);
  ASSERT_TRUE(user->save());
  std::vector<std::string> seen;
  auto tokens = record(seen, {kNotifyViewControllerDidAppear});
  // Away and back.
  auto other = std::make_shared<platform::ui::ViewController>();
  navigation->pushViewController(other, false);
  runFor(0.5);
  navigation->popViewControllerAnimated(false);
  runFor(0.5);
  // The login view lies directly in the screen's view, and the tabs are hidden, not removed, so
  // they can come back later. The search button and the count in the title go as well.
  ASSERT_EQ(main->notLoggedInView->superview(), main->view().get());
  EXPECT_TRUE(main->slidingTabViewController->view()->isHidden());
  EXPECT_FALSE(navigation->topViewController()->navigationItem()->rightBarButtonItem());
  EXPECT_EQ(main->title(), "Routes");
  auto button = main->notLoggedInView->routeInfoButton.lock();
  ASSERT_TRUE(button);
  main->notLoggedInView->onRouteInfoButtonTapped(*button);
  ASSERT_EQ(login->senders.size(), 1u);
  // The delegate gets the very button that was tapped, together with the screen it belongs to.
  EXPECT_EQ(login->senders[0], button.get());
  EXPECT_EQ(login->screens[0], main.get());

  // Logged in again: the tabs come back with the search button.
  user->setGlobalId(7);
  ASSERT_TRUE(user->save());
  navigation->pushViewController(std::make_shared<platform::ui::ViewController>(), false);
  runFor(0.5);
  navigation->popViewControllerAnimated(false);
  runFor(0.5);
  // Taken out of the view hierarchy, not just hidden as the tabs were.
  EXPECT_EQ(main->notLoggedInView->superview(), nullptr);
  EXPECT_FALSE(main->slidingTabViewController->view()->isHidden());
  EXPECT_TRUE(navigation->topViewController()->navigationItem()->rightBarButtonItem());
}

// Compares the whole window with a stored picture. Names, distances, climbs and ratings are fixed,
// and the position is set before opening, because the rows show values that depend on it.
TEST_F(RouteMainScreenTest, ThePictureOfTheFlaggedTab) {
  auto a = categoryRoute("f1", 0, 0, 1600000000);
  a->setName("Lakeside loop");
  a->setDistance(8400);
  a->setElevationGain(120);
  a->setCommunityRating(4.0);
  ASSERT_TRUE(a->save());
  auto b = categoryRoute("f2", 0, 500, 1500000000);
  b->setName("Hill climb");
  b->setDistance(15200);
  b->setElevationGain(640);
  b->setCommunityRating(3.0);
  ASSERT_TRUE(b->save());
  // One answer for any map path, so both rows get the same plain square.
  server.get("/maps/*", Reply::bytes(squarePng(0xffb0c4de), "image/png"));
  moveTo(0);
  open();
  // Both rows' static maps have come.
  auto& list = *main->routesListViewControllers[0]->listViewController;
  ASSERT_TRUE(waitFor([&] {
    runFor(0.05);
    // Waits for the requests first. That a request has arrived does not mean its image is in the
    // cell, so the second wait looks at the cells themselves.
    return server.requestsTo("/maps/f1/static_map").size() == 1 &&
           server.requestsTo("/maps/f2/static_map").size() == 1;
  }));
  ASSERT_TRUE(waitFor([&] {
    runFor(0.05);
    for (int row = 0; row < 2; ++row) {
      auto cell = std::dynamic_pointer_cast<VXRouteCell>(
          list.tableView->cellForRowAtIndexPath(platform::ui::IndexPath{0, row}));
      // The cell or its image view may not be there yet while the list reloads; that counts as not
      // ready, and the next round looks again.
      auto image = cell ? cell->traceImageView.lock() : nullptr;
      // The served square is 8 points; the placeholder is much larger.
      if (!image || !image->image() || image->image()->size().width > 20)
        return false;
    }
    return true;
  }));
  runFor(0.5);
  window->layoutIfNeeded();
  // The snapshot has two pixels per point. The status bar is cut off before comparing, so its
  // content cannot affect the match.
  auto picture = platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  EXPECT_TRUE(matchesReference(belowStatusBar(picture), "routes", "main_flagged.png", 6));
}

}  // namespace
}  // namespace kv::test
