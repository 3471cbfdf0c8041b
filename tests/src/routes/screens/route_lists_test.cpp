/*
 * Exercises the table of routes, the view that explains why there are none, and the wrapper screen
 * that joins the two. Tests put a controller in a shown window, call its table and search methods
 * directly, and read back cells, footers and posted notifications. The plain list pulls its routes
 * through a callback, while the wrapper is handed them with setRoutesAndReloadTable. Static maps
 * come from the test server, so those tests wait for the reply instead of reading the image at
 * once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/label.h"
#include "src/analytics/hub/vx_localytics_handler.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/routes/screens/vx_route_cells.h"
#include "src/routes/screens/vx_route_chooser_view_controller.h"
#include "src/routes/screens/vx_route_information_view.h"
#include "src/routes/screens/vx_routes_list_view_controller.h"
#include "src/routes/screens/vx_routes_list_with_routes_info_view_controller.h"
#include "src/routes/vx_route_notifications.h"
#include "src/uikit/readymade/vx_pull_to_refresh_view.h"
#include "tests/src/routes/screens/routes_screens_module_fixture.h"

namespace kv::test {
namespace {

using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using RoutePtr = std::shared_ptr<VXDatabaseRoute>;

// Rows passed to routeCell are table rows, not route indexes. In selection mode row 0 is the "no
// route" cell, so the first route is at row 1.
class RouteListsTest : public RoutesScreensTest {
 protected:
  // A list in a shown window, its routes given by the callback.
  std::shared_ptr<VXRoutesListViewController> shownList(
      std::vector<RoutePtr> list,
      bool selection = false,
      std::optional<std::string> selected = std::nullopt) {
    // Without a selected id, as by default, the list starts with no chosen route. The selection
    // flag is what adds the extra first row.
    auto controller = std::make_shared<VXRoutesListViewController>(EdgeInsets{}, EdgeInsets{},
                                                                   selection, selected);
    // The callback outlives this call, so it holds its own copy of the routes. It has to be set
    // before show(), because showing the list is what makes the table ask for its rows. The
    // argument is ignored: every request gets the same routes.
    controller->getCurrentRoutesList = [list](std::int64_t) { return list; };
    show(controller);
    return controller;
  }
  // Gives null if the row holds another kind of cell or has no cell, so tests check the result
  // before the first use where the kind of row is in doubt.
  std::shared_ptr<VXRouteCell> routeCell(VXRoutesListViewController& list, int row) {
    return std::dynamic_pointer_cast<VXRouteCell>(
        list.tableView->cellForRowAtIndexPath(IndexPath{0, row}));
  }
};

// A single view goes through several kinds in turn, so each step also checks what the kind before
// it left behind: a part that was hidden has to be shown again by the next kind that needs it.
TEST_F(RouteListsTest, InformationViewKindsSetTheirTextsAndParts) {
  auto view =
      VXRouteInformationView::routeInformationViewWithType(VXRouteInformationViewTypeFlagged);
  ASSERT_TRUE(view);
  // The view exposes its parts as weak pointers. They are locked once here, and the same controls
  // are then read after each change of kind, which works because setType changes the parts and
  // does not replace them.
  auto head = view->routeInfoHeadLabel.lock();
  auto description = view->routeInfoDescriptionLabel.lock();
  auto button = view->routeInfoButton.lock();
  auto image = view->routeInfoImageView.lock();
  ASSERT_TRUE(head && description && button && image);
  EXPECT_EQ(head->text(), "No flagged routes");
  EXPECT_FALSE(description->isHidden());
  EXPECT_FALSE(button->isHidden());
  EXPECT_EQ(button->titleForState(platform::ui::kControlStateNormal), "Explore Routes");
  // Kept to compare by pointer below: the same image object must still be there after the change
  // to the kind without a picture of its own.
  auto flaggedImage = image->image();
  ASSERT_TRUE(flaggedImage);

  // Kind 5 leaves the picture as the earlier kind set it and hides the rest.
  view->setType(VXRouteInformationViewTypeNoInternet);
  EXPECT_EQ(head->text(), "Internet not reachable");
  EXPECT_EQ(image->image(), flaggedImage);
  EXPECT_TRUE(description->isHidden());
  EXPECT_TRUE(button->isHidden());

  // The button was hidden by the previous kind and must come back, while the description stays
  // hidden.
  view->setType(VXRouteInformationViewTypeRouteChooser);
  EXPECT_EQ(head->text(), "Got no routes?\nSearch and flag routes now!");
  EXPECT_TRUE(description->isHidden());
  EXPECT_FALSE(button->isHidden());

  // Here it is the other way round: the description returns with a new text and the button goes.
  view->setType(VXRouteInformationViewTypeSearchNoResults);
  EXPECT_EQ(description->text(), "Try another area or different parameters.");
  EXPECT_TRUE(button->isHidden());
  // Other values change nothing.
  view->setType(17);
  // This is the heading of the search kind set just before, which the unknown value 17 left in
  // place.
  EXPECT_EQ(head->text(), "No routes found");
}

// A tap can have two results that do not depend on each other: the handler runs, and a
// notification is posted. The handler belongs to whoever set it last, the notification to the
// button's tag.
TEST_F(RouteListsTest, InformationButtonRunsTheHandlerAndOnlyTheCreateKindPosts) {
  auto view =
      VXRouteInformationView::routeInformationViewWithType(VXRouteInformationViewTypeFlagged);
  ASSERT_TRUE(view);
  auto button = view->routeInfoButton.lock();
  std::vector<std::string> seen;
  auto tokens = record(seen, {kNotifyRouteCreateButtonTapped});
  // Without a handler a tap does nothing.
  view->onRouteInfoButtonTapped(*button);
  int taps = 0;
  view->setRouteInformationButtonActionHandler([&](platform::ui::Button&) { ++taps; });
  view->onRouteInfoButtonTapped(*button);
  EXPECT_EQ(taps, 1);
  // The handler ran, but a button without the create tag posts nothing.
  EXPECT_TRUE(seen.empty());

  // The create kind brings its own action (the portal, not set here: nothing opens) and tags
  // the button, which keeps posting after a change of kind.
  view->setType(VXRouteInformationViewTypeCreated);
  // The tag is what the posting depends on. It is set by the create kind and not taken away by the
  // next setType, so the count below goes from 1 to 2 although the view then shows the login kind.
  EXPECT_EQ(button->tag(), VXRouteInformationView::kCreateRouteButtonTag);
  view->onRouteInfoButtonTapped(*button);
  EXPECT_EQ(seen.size(), 1u);
  view->setType(VXRouteInformationViewTypeNotLoggedIn);
  view->onRouteInfoButtonTapped(*button);
  EXPECT_EQ(seen.size(), 2u);
}

// The three kinds compared with stored pictures. Frame and background are set by hand because the
// view is drawn alone, without a list around it to give it a size or a colour behind it.
TEST_F(RouteListsTest, InformationViewKindsLookAsBefore) {
  struct Case {
    unsigned type;
    const char* file;
  };
  for (const Case& c : {Case{VXRouteInformationViewTypeFlagged, "information_flagged.png"},
                        Case{VXRouteInformationViewTypeCompleted, "information_completed.png"},
                        Case{VXRouteInformationViewTypeNotLoggedIn, "information_login.png"}}) {
    auto view = VXRouteInformationView::routeInformationViewWithType(c.type);
    ASSERT_TRUE(view);
    view->setFrame(Rect(0, 0, 320, 300));
    view->setBackgroundColor(platform::graphics::Color::whiteColor());
    EXPECT_TRUE(looksLike(*view, "routes", c.file, 6, 2)) << c.file;
  }
}

// Two routes in selection mode give three rows, with "b" chosen from the start. The test then taps
// a route and the "no route" row, and follows the check mark, the handler and the notification
// through both.
TEST_F(RouteListsTest, RowsWithTheNoRouteRowFirstAndRankingsFromOne) {
  auto a = listedRoute("a", "Along the river");
  auto b = listedRoute("b", "Hill loop");
  auto list = shownList({a, b}, true, std::string("b"));
  ASSERT_EQ(list->tableView->numberOfRowsInSection(0), 3);
  EXPECT_TRUE(std::dynamic_pointer_cast<VXNoRouteCell>(
      list->tableView->cellForRowAtIndexPath(IndexPath{0, 0})));
  auto first = routeCell(*list, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->nameLabel.lock()->text(), "Along the river");
  // In selection mode the bubble image serves as the check mark, so it is hidden on "a" and shown
  // on "b". The letter label has no part in it.
  EXPECT_TRUE(first->bubbleLabel.lock()->isHidden());
  EXPECT_TRUE(first->bubbleImageView.lock()->isHidden());
  auto second = routeCell(*list, 2);
  EXPECT_FALSE(second->bubbleImageView.lock()->isHidden());
  EXPECT_EQ(list->selectedCell, second);
  // No GPS position: no distance from the user.
  EXPECT_EQ(first->locationLabel.lock()->text(), "");

  std::vector<RoutePtr> chosen;
  bool chosenNone = false;
  // The handler is called for both kinds of row. A null route means that the user chose to ride
  // without one, so the two cases are recorded apart.
  list->routeSelectionHandler = [&](const RoutePtr& r) {
    if (r)
      chosen.push_back(r);
    else
      chosenNone = true;
  };
  std::vector<platform::Value> posted;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyRouteSelectedSearchResult, nullptr,
      [&](const platform::Notification& n) { posted.push_back(notifications::userObject(n)); });
  list->tableViewDidSelectRowAtIndexPath(*list->tableView, IndexPath{0, 1});
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], a);
  ASSERT_EQ(posted.size(), 1u);
  // The ranking counts routes from one and leaves out the extra row: row 1 is route index 0, which
  // gives ranking 1. Taking the row plus one would give 2.
  EXPECT_EQ(posted[0]["ranking"].intValue(), 1);
  EXPECT_EQ(posted[0]["route"].asObjectOf<VXDatabaseRoute>(), a);
  // The check moved to the tapped row.
  EXPECT_FALSE(first->bubbleImageView.lock()->isHidden());
  EXPECT_TRUE(second->bubbleImageView.lock()->isHidden());

  // Choosing no route reaches the handler with null but posts no search result, so the count stays
  // at 1, and no cell is left as the selected one.
  list->tableViewDidSelectRowAtIndexPath(*list->tableView, IndexPath{0, 0});
  EXPECT_TRUE(chosenNone);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(list->selectedCell, nullptr);
}

TEST_F(RouteListsTest, LetterBubblesShowOnlyForATextAndTheSelectionFollowsTheNotification) {
  auto list = shownList({listedRoute("a", "A"), listedRoute("b", "B")});
  // Set after the list was shown, so the cells already exist without letters. The reload and the
  // forced layout below build them again before they are read. An empty string means no bubble for
  // that row.
  list->indicatorForRouteAtIndex = [](std::int64_t i) { return i == 0 ? std::string("A") : ""; };
  list->tableView->reloadData();
  window->layoutIfNeeded();
  auto first = routeCell(*list, 0);
  auto second = routeCell(*list, 1);
  EXPECT_EQ(first->bubbleLabel.lock()->text(), "A");
  EXPECT_FALSE(first->bubbleLabel.lock()->isHidden());
  EXPECT_FALSE(first->bubbleImageView.lock()->isHidden());
  EXPECT_TRUE(second->bubbleLabel.lock()->isHidden());
  EXPECT_TRUE(second->bubbleImageView.lock()->isHidden());
  // Outside selection mode the chosen route changes nothing.
  notifications::postNotificationName(kNotifySessionStartParameterRouteSelected,
                                      platform::Value(listedRoute("b", "B")));
  // The list was made without selection mode, so the id stays unset even though "b" is one of its
  // rows.
  EXPECT_FALSE(list->selectedRouteId.has_value());
}

// The footer doubles as the trigger for paging: when the table asks for its view, the list
// requests the next page, unless one is already on its way. The test plays the table's part by
// asking for the footer itself.
TEST_F(RouteListsTest, SearchStatesDriveTheLoadingFooterAndPaging) {
  std::vector<RoutePtr> results;
  auto list = std::make_shared<VXRoutesListViewController>(EdgeInsets{}, EdgeInsets{});
  // Captured by reference, unlike in shownList, so that changing the vector later changes what the
  // list reads at its next update.
  list->getCurrentRoutesList = [&results](std::int64_t) { return results; };
  int pageRequests = 0;
  list->scrolledDownActionHandler = [&] { ++pageRequests; };
  show(list);
  auto& table = *list->tableView;
  list->searchDidStart();
  EXPECT_TRUE(list->shouldShowFooter);
  EXPECT_EQ(list->tableViewHeightForFooterInSection(table, 0), 40);
  // The footer comes into view while the first page is on its way: no second request.
  ASSERT_TRUE(list->tableViewViewForFooterInSection(table, 0));
  // The list is still waiting for the search that has just started, so showing the footer must not
  // ask for more.
  EXPECT_EQ(pageRequests, 0);
  results = {listedRoute("a", "A")};
  list->searchDidUpdateData();
  EXPECT_TRUE(list->shouldShowFooter);
  list->tableViewViewForFooterInSection(table, 0);
  // Data has arrived and the wait is over, so the same call now counts as reaching the end of the
  // list and asks for one page.
  EXPECT_EQ(pageRequests, 1);
  // A search that finds nothing ends the paging.
  results.clear();
  list->searchDidStart();
  list->searchDidUpdateData();
  EXPECT_FALSE(list->shouldShowFooter);
  EXPECT_FALSE(list->isWaitingForData);
  EXPECT_FALSE(list->tableViewViewForFooterInSection(table, 0));
  // With no footer view the height falls from 40 to 0.01, a sliver and not exactly zero.
  EXPECT_DOUBLE_EQ(*list->tableViewHeightForFooterInSection(table, 0), 0.01);
}

// A map is asked for at double its 62 point side, 124 pixels. A route marked for reload shows its
// cached map once more, and only the showing after that downloads it again.
TEST_F(RouteListsTest, StaticMapsAtTwiceSixtyTwoPixelsAndAMarkedMapIsFetchedAgain) {
  int served = 0;
  server.on("GET", "/maps/a/static_map", [&](const RecordedRequest& request) {
    ++served;
    EXPECT_EQ(request.queryValue("width"), "124");
    EXPECT_EQ(request.queryValue("height"), "124");
    return Reply::bytes(squarePng(0xff2e7d32), "image/png");
  });
  auto route = listedRoute("a", "Along the river");
  // The mark is set before the list is shown, so that the first download is the one that clears
  // it.
  route->setShouldReloadStaticMap(true);
  auto list = shownList({route});
  auto image = routeCell(*list, 0)->traceImageView.lock();
  // The map can arrive while the list is still being shown: compare with the placeholder
  // itself, not with what the view held when the test first looked.
  auto placeholder = platform::graphics::Image::imageNamed("img_route_default");
  ASSERT_TRUE(waitFor([&] { return image->image() && image->image() != placeholder; }))
      << "maps served: " << served << ", requests to the server: " << server.requestCount();
  EXPECT_EQ(served, 1);
  // Downloaded: the mark is cleared.
  EXPECT_FALSE(route->shouldReloadStaticMap());

  // Marked again (the route changed): the cached map shows once, then goes from the cache.
  route->setShouldReloadStaticMap(true);
  list->tableView->reloadData();
  window->layoutIfNeeded();
  // Gives an unwanted request time to reach the server, since a check straight after the layout
  // would pass even if one were about to be sent.
  runFor(0.3);
  EXPECT_EQ(served, 1);
  EXPECT_TRUE(route->shouldReloadStaticMap());
  list->tableView->reloadData();
  window->layoutIfNeeded();
  // Both conditions are needed: the server counts the request before the list has handled the
  // reply, and only the handled reply clears the mark.
  ASSERT_TRUE(waitFor([&] { return served == 2 && !route->shouldReloadStaticMap(); }));
}

TEST_F(RouteListsTest, RouteCellLooksAsBefore) {
  server.on("GET", "/maps/a/static_map", Reply::bytes(squarePng(0xff64b5f6), "image/png"));
  auto list = shownList({listedRoute("a", "Along the river", 3.5)});
  list->indicatorForRouteAtIndex = [](std::int64_t) { return std::string("A"); };
  list->tableView->reloadData();
  window->layoutIfNeeded();
  auto cell = routeCell(*list, 0);
  auto image = cell->traceImageView.lock();
  auto placeholder = image->image();
  ASSERT_TRUE(waitFor([&] { return image->image() != placeholder; }));
  // Sized by hand once the map has arrived, so the picture does not depend on the width of the
  // test window.
  cell->setFrame(Rect(0, 0, 375, 75));
  EXPECT_TRUE(looksLike(*cell, "routes", "route_cell.png", 6, 2));
}

// Adds nothing to the fixture; it only groups the tests of the wrapper under a name of their own.
class WrappedListTest : public RouteListsTest {};

TEST_F(WrappedListTest, AnEmptyListShowsTheInformationViewAsItsFooter) {
  auto wrapped = std::make_shared<VXRoutesListWithRoutesInfoViewController>(
      VXRouteInformationViewTypeFlagged, EdgeInsets{10, 0, 0, 0}, EdgeInsets{});
  show(wrapped);
  wrapped->setRoutesAndReloadTable({});
  auto& list = *wrapped->listViewController;
  auto footer = list.tableViewViewForFooterInSection(*list.tableView, 0);
  EXPECT_EQ(footer, wrapped->routeInformationView);
  // The information view fills what is visible between the insets: with bounds 500 high and insets
  // of 10 and 0, the footer would be 490 high.
  EXPECT_DOUBLE_EQ(*list.tableViewHeightForFooterInSection(*list.tableView, 0),
                   list.tableView->bounds().height() - list.tableView->contentInset().top -
                       list.tableView->contentInset().bottom);
  // At least and not exactly 10, so the check still holds if more is added to the inset that was
  // passed in.
  EXPECT_GE(list.tableView->contentInset().top, 10);
  // One route is enough to hide the information view and take the footer away.
  wrapped->setRoutesAndReloadTable({listedRoute("a", "A")});
  EXPECT_TRUE(wrapped->routeInformationView->isHidden());
  EXPECT_FALSE(list.tableViewViewForFooterInSection(*list.tableView, 0));
}

// The "no route" row is still useful when a route is chosen, since it lets the user drop that
// choice. So the list counts as filled, and the information view stays away although there are no
// routes.
TEST_F(WrappedListTest, WithAChosenRouteOnlyTheNoRouteRowAndNoInformationView) {
  auto wrapped = std::make_shared<VXRoutesListWithRoutesInfoViewController>(
      VXRouteInformationViewTypeRouteChooser, EdgeInsets{}, EdgeInsets{}, true, true,
      std::string("x"));
  show(wrapped);
  wrapped->setRoutesAndReloadTable({});
  auto& list = *wrapped->listViewController;
  EXPECT_EQ(list.tableView->numberOfRowsInSection(0), 1);
  EXPECT_FALSE(list.tableViewViewForFooterInSection(*list.tableView, 0));
}

TEST_F(WrappedListTest, SyncNotificationsDriveThePullToRefreshAndTheStoredDate) {
  auto wrapped = std::make_shared<VXRoutesListWithRoutesInfoViewController>(
      VXRouteInformationViewTypeFlagged, EdgeInsets{}, EdgeInsets{});
  show(wrapped);
  auto pull = wrapped->listViewController->pullToRefreshView();
  ASSERT_TRUE(pull);
  auto defaults = platform::UserDefaults::standardUserDefaults();
  // A date left in the defaults from earlier would make the check after the failed sync
  // meaningless.
  defaults->removeObjectForKey(VXRoutesListViewController::kLastUpdatedTimeKey);
  // A failed sync must stop the spinner too, but must not be stored as an update.
  server.post(routesApi("/routes/sync"), Reply::withStatus(500));
  ASSERT_FALSE(syncAndWait());
  EXPECT_EQ(pull->state(), VXPullToRefreshView::State::Stopped);
  EXPECT_FALSE(defaults->objectForKey(VXRoutesListViewController::kLastUpdatedTimeKey).isDate());

  // The two notifications are posted by hand, without a sync, which makes the loading state
  // between them visible to the test.
  platform::NotificationCenter::defaultCenter().post(kNotifyRouteSyncForCurrentUserWillStart);
  EXPECT_EQ(pull->state(), VXPullToRefreshView::State::Loading);
  platform::NotificationCenter::defaultCenter().post(kNotifyRouteSyncForCurrentUserFinished);
  EXPECT_EQ(pull->state(), VXPullToRefreshView::State::Stopped);
  EXPECT_TRUE(defaults->objectForKey(VXRoutesListViewController::kLastUpdatedTimeKey).isDate());
  EXPECT_TRUE(pull->lastUpdatedDate().has_value());
}

TEST_F(WrappedListTest, NotLoggedInTheChooserListAsksItsDelegateToLogIn) {
  // The user is taken away before the wrapper is shown. It is created with the chooser kind and
  // must switch to the login kind by itself.
  users->changeCurrentUserTo(nullptr);
  struct Login : VXRouteChooserDelegate {
    int asked = 0;
    void routeChooserWantsToLogin() override { ++asked; }
  };
  auto login = std::make_shared<Login>();
  auto wrapped = std::make_shared<VXRoutesListWithRoutesInfoViewController>(
      VXRouteInformationViewTypeRouteChooser, EdgeInsets{}, EdgeInsets{}, true, true, std::nullopt);
  wrapped->setDelegate(login);
  show(wrapped);
  EXPECT_EQ(wrapped->routeInformationView->type(), VXRouteInformationViewTypeNotLoggedIn);
  auto button = wrapped->routeInformationView->routeInfoButton.lock();
  // The wrapper puts its own action on the button, and that action passes the tap on to the
  // delegate.
  wrapped->routeInformationView->onRouteInfoButtonTapped(*button);
  EXPECT_EQ(login->asked, 1);
}

}  // namespace
}  // namespace kv::test
