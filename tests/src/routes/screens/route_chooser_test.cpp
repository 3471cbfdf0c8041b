/*
 * Puts the route chooser on a navigation stack above a plain setup screen and checks what it
 * lists, what it posts for a picked row and how it leaves the stack. Rows are picked by calling
 * the table's delegate method directly, and the posted values are collected in the fixture by an
 * observer. The chooser closes with an animation, so the tests read the posted value at once but
 * let virtual time pass before they look at the top of the stack. Server answers and the current
 * user are set before the push, because the chooser acts on them when it appears.
 */
#include "src/routes/screens/vx_route_chooser_view_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/navigation_controller.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/device_hardware.h"
#include "src/routes/vx_route_notifications.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "tests/src/routes/screens/routes_screens_module_fixture.h"

namespace kv::test {
namespace {

using RoutePtr = std::shared_ptr<VXDatabaseRoute>;

class RouteChooserTest : public RoutesScreensTest {
 protected:
  // The setup screen with the chooser pushed on it.
  void pushChooser(std::optional<std::string> selected = std::nullopt) {
    // A new stack replaces the old one on each call, so a test may call this repeatedly and start
    // from an unused chooser.
    setup = std::make_shared<platform::ui::ViewController>();
    navigation = std::make_shared<platform::ui::NavigationController>(setup);
    show(navigation);
    chooser = std::make_shared<VXRouteChooserViewController>(selected);
    navigation->pushViewController(chooser, false);
    runFor(0.1);
  }
  std::vector<RoutePtr> chosen() {
    std::vector<RoutePtr> out;
    // Reads the recorded values as routes. The test of the "no route" row looks at the raw value
    // instead, since it checks for null.
    for (const auto& v : chosenValues)
      out.push_back(v.asObjectOf<VXDatabaseRoute>());
    return out;
  }
  platform::ObserverToken recordChoices() {
    // The null sender accepts the notification from any object, so a choice posted with another
    // sender would be recorded too.
    return platform::NotificationCenter::defaultCenter().addObserver(
        kNotifySessionStartParameterRouteSelected, nullptr,
        [this](const platform::Notification& n) {
          chosenValues.push_back(notifications::userObject(n));
          // The chooser is still there while every observer runs.
          stillPushedWhilePosting = navigation->topViewController() == chooser;
        });
  }

  std::shared_ptr<platform::ui::ViewController> setup;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::shared_ptr<VXRouteChooserViewController> chooser;
  std::vector<platform::Value> chosenValues;
  // Overwritten by each post, so it describes the latest one; it starts false so that a missing
  // post cannot pass for a good one.
  bool stillPushedWhilePosting = false;
};

TEST_F(RouteChooserTest, ListsTheUsersRoutesOnlyAfterASyncAndClosesAfterAChoice) {
  storedRoute("r1");
  storedRoute("r2");
  // Registered before the push so that a sync started by the appearing chooser meets the failure.
  server.post(routesApi("/routes/sync"), Reply::withStatus(500));
  pushChooser();
  EXPECT_EQ(chooser->title(), "Route");
  EXPECT_TRUE(chooser->navigationItem()->rightBarButtonItem());
  auto& list = *chooser->routesViewController->listViewController;
  // Stored routes show only after a finished sync or a change of route data; a failed sync
  // leaves the list empty (no route chosen yet: no "no route" row either).
  ASSERT_TRUE(waitFor([&] { return !routes->isSyncing(); }));
  runFor(0.2);
  EXPECT_EQ(list.tableView->numberOfRowsInSection(0), 0);
  // Registering the same path again replaces the failing answer, so the next sync finishes.
  server.post(routesApi("/routes/sync"), Reply::withStatus(204));
  ASSERT_TRUE(syncAndWait());
  EXPECT_EQ(list.tableView->numberOfRowsInSection(0), 2);

  auto token = recordChoices();
  // The chooser was opened without a selected route, so there is no "no route" row and row 1 is
  // the second route, currentRoutes()[1].
  list.tableViewDidSelectRowAtIndexPath(*list.tableView, {0, 1});
  ASSERT_EQ(chosenValues.size(), 1u);
  EXPECT_TRUE(stillPushedWhilePosting);
  EXPECT_EQ(chosen()[0]->globalRouteId(), list.currentRoutes()[1]->globalRouteId());
  runFor(1.0);
  EXPECT_EQ(navigation->topViewController(), setup);
}

TEST_F(RouteChooserTest, TheNoRouteRowPostsNoRoute) {
  // Having a selected id puts the "no route" row at index 0. No route r9 is stored here; the id
  // alone is enough.
  pushChooser(std::string("r9"));
  auto token = recordChoices();
  auto& list = *chooser->routesViewController->listViewController;
  list.tableViewDidSelectRowAtIndexPath(*list.tableView, {0, 0});
  ASSERT_EQ(chosenValues.size(), 1u);
  EXPECT_TRUE(chosenValues[0].isNull());
  runFor(1.0);
  EXPECT_EQ(navigation->topViewController(), setup);
}

TEST_F(RouteChooserTest, APresentedSearchIsDismissedBeforeThePop) {
  for (unsigned model : {0u, static_cast<unsigned>(VXDevicePlatformiPhone4S)}) {
    SCOPED_TRACE(model);
    pushChooser();
    // Captured by value because the fixture keeps the chooser, and with it this function, after
    // the loop variable is gone.
    chooser->devicePlatformType = [model] { return model; };
    auto search = std::make_shared<platform::ui::NavigationController>(
        std::make_shared<platform::ui::ViewController>());
    navigation->presentViewController(search, false);
    runFor(0.2);
    ASSERT_EQ(navigation->presentedViewController(), search);
    // A detail page reached through the search chose a route.
    notifications::postNotificationName(kNotifySessionStartParameterRouteSelected, search,
                                        platform::Value(listedRoute("x", "X")));
    // Still on top directly after the post: the pop has to wait until the presented search is
    // gone. The 1.5 seconds below cover both steps.
    EXPECT_EQ(navigation->topViewController(), chooser);
    runFor(1.5);
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_EQ(navigation->topViewController(), setup);
  }
}

TEST_F(RouteChooserTest, NotLoggedInNoSearchNoSyncAndTheLoginView) {
  users->changeCurrentUserTo(nullptr);
  pushChooser();
  EXPECT_FALSE(chooser->navigationItem()->rightBarButtonItem());
  EXPECT_FALSE(routes->isSyncing());
  EXPECT_EQ(chooser->routesViewController->routeInformationView->type(),
            VXRouteInformationViewTypeNotLoggedIn);
}

TEST_F(RouteChooserTest, EveryAppearancePostsTheScreenName) {
  std::vector<std::string> names;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyViewControllerDidAppear, nullptr, [&](const platform::Notification& n) {
        names.push_back(notifications::userObject(n).stringValue());
      });
  // The observer is registered first, so the appearance caused by this push counts as the first of
  // the two.
  pushChooser();
  auto other = std::make_shared<platform::ui::ViewController>();
  navigation->presentViewController(other, false);
  runFor(0.2);
  // Uncovering the chooser makes it appear a second time. The plain setup and covering screens add
  // no names, hence exactly two entries.
  navigation->dismissViewControllerAnimated(false);
  runFor(0.2);
  EXPECT_EQ(names, (std::vector<std::string>{"routes_chooser", "routes_chooser"}));
}

}  // namespace
}  // namespace kv::test
