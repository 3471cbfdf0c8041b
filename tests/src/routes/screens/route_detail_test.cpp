/*
 * Opens the route detail page on a stored route with a real trace file and follows it through
 * loading, rating, flagging, choosing the route, enlarging the map and sharing. Button actions are
 * called directly on the controller, and results are read from its views, from notifications and
 * from the requests the server double has seen. Two clocks matter here: animations run on virtual
 * time that the test advances, while trace loading and server answers take real time and have to
 * be waited for. The last two tests exercise the values strip without the page around it.
 */
#include "src/routes/screens/vx_routes_detail_view_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/maps/map_view.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/maps/controller/vx_map_view_controller.h"
#include "src/maps/mapkit/vx_u_map_kit_map_view_strategy.h"
#include "src/routes/screens/vx_route_detail_values_strip.h"
#include "src/routes/screens/vx_route_elevation_view.h"
#include "src/routes/screens/vx_route_share.h"
#include "src/routes/vx_route_notifications.h"
#include "src/uikit/readymade/vx_tag_list_view.h"
#include "tests/src/routes/screens/routes_screens_module_fixture.h"
#include "tests/support/reference_image.h"

namespace kv::test {
namespace {

using RoutePtr = std::shared_ptr<VXDatabaseRoute>;

class RouteDetailTest : public RoutesScreensTest {
 protected:
  // A stored, flagged route of the user with a 30-point trace file.
  RoutePtr routeWithTrace(const std::string& id, const std::string& notes = "Short.") {
    // storedRoute fills in a bookmark date by default, which is what makes the page start with
    // "Flagged".
    auto route = storedRoute(id);
    route->setName("Lakeside");
    route->setDistance(8400);
    route->setElevationGain(120);
    route->setNotes(notes);
    route->setStartLocation({52.5, 13.4});
    route->setCommunityRating(4.0);
    route->setRatingsCount(12);
    // The point count is passed beside the bytes and matches the count that the bytes carry in
    // their header.
    EXPECT_TRUE(route->addRouteLocationTraceData(routeTraceBytes(30), 30));
    EXPECT_TRUE(route->save());
    return route;
  }
  void showDetail(const RoutePtr& route) {
    detail = std::make_shared<VXRoutesDetailViewController>();
    detail->setRoute(route);
    navigation = std::make_shared<platform::ui::NavigationController>(detail);
    show(navigation);
    // The trace loads on the loader pool's threads; the reveal animation then runs on the
    // virtual clock.
    EXPECT_TRUE(waitFor([&] {
      runFor(0.05);
      return !detail->activityIndicator->isAnimating();
    }));
    runFor(1.0);
  }
  // Serves the loop and the server double in steps of virtual time until the condition
  // holds; false after a bound of real time, so a state that never comes fails the test
  // instead of holding it (a condition that advances the clock keeps waitFor busy).
  bool settlesTo(const std::function<bool()>& condition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is tested before the time limit, so a state that already holds returns true
    // without running the loop.
    while (!condition()) {
      if (std::chrono::steady_clock::now() > giveUp)
        return false;
      runFor(0.05);
    }
    return true;
  }
  std::string title(platform::ui::Button& b) {
    // A button without a title yields an empty string, so a comparison fails normally instead of
    // throwing.
    return b.titleForState(platform::ui::kControlStateNormal).value_or("");
  }

  std::shared_ptr<VXRoutesDetailViewController> detail;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(RouteDetailTest, TheLoadedPageShowsValuesTraceAndProfile) {
  auto route = routeWithTrace("r1");
  std::vector<RoutePtr> opened;
  // Registered before the page is shown, because opening the page is what posts this; it must
  // arrive once and carry the route.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyRouteDetailOpenedForRoute, nullptr, [&](const platform::Notification& n) {
        opened.push_back(notifications::userObject(n).asObjectOf<VXDatabaseRoute>());
      });
  showDetail(route);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(detail->title(), "Lakeside");
  EXPECT_EQ(detail->valuesStrip->distanceHeadlineLabel->text(), "Distance (km)");
  EXPECT_EQ(detail->valuesStrip->ratingHeadlineLabel->text(), "Rating (12)");
  EXPECT_FLOAT_EQ(detail->valuesStrip->rateStarView->rate(), 4.0f);
  EXPECT_EQ(title(*detail->valuesStrip->bookmarkButton), "Flagged");
  EXPECT_EQ(title(*detail->valuesStrip->rateRouteButton), "Rate Route");
  // Loaded: the overlay faded, the profile shown with the route's points.
  EXPECT_FALSE(detail->activityIndicator->isAnimating());
  EXPECT_DOUBLE_EQ(detail->mapOverlayView->alpha(), 0);
  EXPECT_DOUBLE_EQ(detail->elevationGraphView->alpha(), 1);
  EXPECT_EQ(detail->elevationGraphView->numberOfRecords(), 30u);
  // No tags: the section is folded away.
  EXPECT_TRUE(detail->tagsContainerView->isHidden());
  // Hiding alone would leave the space reserved, so the height goes to zero as well.
  EXPECT_DOUBLE_EQ(detail->tagsContainerHeightConstraint, 0);
  EXPECT_TRUE(detail->showMoreDescriptionButton->isHidden());
  EXPECT_DOUBLE_EQ(detail->descriptionLabelBottomConstraint, 12);
  // The route's line is drawn into the map's tiles off the main thread.
  auto& strategy = dynamic_cast<VXUMapKitMapViewStrategy&>(
      *detail->mapViewController()->mapView()->currentMapViewStrategy());
  EXPECT_TRUE(strategy.mapKitMapView()->waitForTiles(30));
  // The snapshot is taken after the tiles are drawn and the layout has settled; earlier, the
  // route's line could be absent from the picture.
  window->layoutIfNeeded();
  auto picture = platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  EXPECT_TRUE(matchesReference(belowStatusBar(picture), "routes", "detail_loaded.png", 6));
}

TEST_F(RouteDetailTest, ALongDescriptionHasMoreWhichShowsItAll) {
  // Twelve sentences overflow the collapsed label, which is what brings up the button; the default
  // "Short." does not.
  std::string notes;
  for (int i = 0; i < 12; ++i)
    notes += "A long stretch along the lake shore with views of the hills. ";
  showDetail(routeWithTrace("r1", notes));
  EXPECT_FALSE(detail->showMoreDescriptionButton->isHidden());
  const double collapsed = detail->descriptionLabel->frame().height();
  detail->showWholeDescription();
  EXPECT_TRUE(detail->showMoreDescriptionButton->isHidden());
  // Zero lines means no limit, so the label grows to the height of its text.
  EXPECT_EQ(detail->descriptionLabel->numberOfLines(), 0);
  EXPECT_GT(detail->descriptionLabel->frame().height(), collapsed);
  EXPECT_DOUBLE_EQ(detail->descriptionLabelBottomConstraint, 12);
}

TEST_F(RouteDetailTest, RatingOpensThePanelRatesOnceAndClosesLater) {
  auto route = routeWithTrace("r1");
  server.post(routesApi("/routes/r1/ratings"),
              Reply::json(R"({"rating": {"average": 3.5, "count": 13, "own": 3}})"));
  showDetail(route);
  std::vector<platform::Value> rated;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyRouteDetailRatedRoute, nullptr,
      [&](const platform::Notification& n) { rated.push_back(notifications::userObject(n)); });
  detail->rateRoute();
  EXPECT_TRUE(detail->valuesStrip->rateRouteButton->isSelected());
  // The route has no rating of the user's own, so the panel opens with no stars filled.
  EXPECT_FLOAT_EQ(detail->valuesStrip->rateStarViewBig->rate(), 0);
  runFor(0.7);
  // The opened panel pushes the values out to the left by exactly their own width.
  EXPECT_DOUBLE_EQ(detail->valuesStrip->mapBottomValuesViewLeftConstraint,
                   -detail->valuesStrip->mapBottomValuesView->bounds().width());
  // Three stars.
  detail->valuesStrip->rateStarViewBig->setRate(3);
  ASSERT_EQ(rated.size(), 1u);
  EXPECT_EQ(rated[0]["rating"].intValue(), 3);
  // The title changes before the loop has run again, so it does not wait for the server's answer.
  EXPECT_EQ(title(*detail->valuesStrip->rateRouteButton), "Rated");
  EXPECT_TRUE(detail->ignoreRateChanges);
  // Changes while the panel closes are ignored.
  detail->valuesStrip->rateStarViewBig->setRate(5);
  EXPECT_EQ(rated.size(), 1u);
  // Enough virtual time for the delayed close and its slide, after which the guard is lifted and a
  // later rating is possible again.
  runFor(1.2);
  EXPECT_FALSE(detail->valuesStrip->rateRouteButton->isSelected());
  EXPECT_FALSE(detail->ignoreRateChanges);
  EXPECT_DOUBLE_EQ(detail->valuesStrip->mapBottomValuesViewLeftConstraint, 0);
}

TEST_F(RouteDetailTest, TappingRateTwiceClosesWithoutRating) {
  auto route = routeWithTrace("r1");
  // An earlier rating of the user's own prefills the big stars. Filling them from code must not
  // count as a new rating, which the list of seen notifications confirms.
  route->setOwnRating(4.0);
  showDetail(route);
  std::vector<std::string> seen;
  auto tokens = record(seen, {kNotifyRouteDetailRatedRoute, kNotifyRouteDetailRateButtonClicked});
  detail->rateRoute();
  EXPECT_FLOAT_EQ(detail->valuesStrip->rateStarViewBig->rate(), 4.0f);
  runFor(0.7);
  detail->rateRoute();
  runFor(0.7);
  EXPECT_FALSE(detail->valuesStrip->rateRouteButton->isSelected());
  // Two taps but one entry: the tap that closes the panel posts nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{kNotifyRouteDetailRateButtonClicked}));
}

TEST_F(RouteDetailTest, UnflagsOweOneSyncWhenThePageGoesAndAFlagCancelsIt) {
  auto route = routeWithTrace("r1");
  // Each answer stays registered and serves repeated requests; unflag is asked for twice below.
  server.post(routesApi("/routes/r1/flag"), Reply::json("{}"));
  server.post(routesApi("/routes/r1/unflag"), Reply::json("{}"));
  server.post(routesApi("/routes/sync"), Reply::withStatus(204));
  showDetail(route);
  detail->bookmarkThisRoute();
  EXPECT_EQ(title(*detail->valuesStrip->bookmarkButton), "Flag Route");
  // The debt of a sync is noted once the unflag has been answered, so this has to be waited for,
  // while the title above changes at once.
  ASSERT_TRUE(waitFor([&] { return detail->performSyncDueToUnflag; }));
  detail->bookmarkThisRoute();
  // Flagging again clears the debt on the tap itself, without waiting for the server.
  EXPECT_FALSE(detail->performSyncDueToUnflag);
  runFor(0.5);
  ASSERT_TRUE(waitFor([&] { return !routes->isSyncing(); }));
  detail->bookmarkThisRoute();
  ASSERT_TRUE(waitFor([&] { return detail->performSyncDueToUnflag; }));
  // Any sync the unflag itself started ends first, so that leaving starts a new one.
  ASSERT_TRUE(waitFor([&] {
    runFor(0.05);
    return !routes->isSyncing();
  }));
  runFor(0.5);
  // Counted after everything has come to rest, so that the difference at the end belongs to
  // leaving the page alone.
  const size_t syncsBefore = server.requestsTo(routesApi("/routes/sync")).size();
  // The window, the stack and the fixture all keep the page alive; it goes away when the last of
  // them lets go.
  window->setRootViewController(nullptr);
  navigation.reset();
  detail.reset();
  // Checked before the loop runs again: the sync must start as part of the page's going.
  EXPECT_TRUE(routes->isSyncing());
  ASSERT_TRUE(waitFor([&] { return !routes->isSyncing(); }));
  // The double may record a request just after its answer has gone out.
  EXPECT_TRUE(waitFor(
      [&] { return server.requestsTo(routesApi("/routes/sync")).size() == syncsBefore + 1; }));
}

// A failed flag or unflag leaves the route as stored, and the next tap asks for the
// opposite of that, not of the state that failed.
TEST_F(RouteDetailTest, AFailedFlagOrUnflagRestoresTheToggle) {
  auto route = routeWithTrace("r1");  // flagged
  server.post(routesApi("/routes/r1/unflag"), Reply::withStatus(500));
  server.post(routesApi("/routes/r1/flag"), Reply::withStatus(500));
  showDetail(route);
  ASSERT_TRUE(detail->routeIsBookmarked);
  detail->bookmarkThisRoute();
  // The button shows the wanted state straight away and falls back when the failure arrives.
  EXPECT_EQ(title(*detail->valuesStrip->bookmarkButton), "Flag Route");
  ASSERT_TRUE(settlesTo([&] { return detail->routeIsBookmarked; }));
  EXPECT_EQ(title(*detail->valuesStrip->bookmarkButton), "Flagged");
  // The route itself keeps its bookmark; just the page's toggle had moved ahead of the answer.
  EXPECT_TRUE(route->isBookmarked());
  // The next tap unflags again.
  detail->bookmarkThisRoute();
  ASSERT_TRUE(
      settlesTo([&] { return server.requestsTo(routesApi("/routes/r1/unflag")).size() == 2; }));
  // Had the toggle kept the failed state, the second tap would have asked for a flag, and this
  // list would hold a request.
  EXPECT_TRUE(server.requestsTo(routesApi("/routes/r1/flag")).empty());
  ASSERT_TRUE(settlesTo([&] { return detail->routeIsBookmarked; }));

  // The same for a flag that fails on a route that is not flagged.
  route->setBookmarkedAt(std::nullopt);
  ASSERT_TRUE(route->save());
  // The route was changed behind the page's back, so both the button and the page's own toggle are
  // brought in line by hand before the tap.
  detail->updateBookmarkButton();
  detail->routeIsBookmarked = false;
  detail->bookmarkThisRoute();
  EXPECT_EQ(title(*detail->valuesStrip->bookmarkButton), "Flagged");
  ASSERT_TRUE(settlesTo([&] {
    // Both parts matter: the request must have reached the double, and the toggle must have come
    // back after its failure.
    return !server.requestsTo(routesApi("/routes/r1/flag")).empty() && !detail->routeIsBookmarked;
  }));
  EXPECT_EQ(title(*detail->valuesStrip->bookmarkButton), "Flag Route");
  detail->bookmarkThisRoute();
  ASSERT_TRUE(
      settlesTo([&] { return server.requestsTo(routesApi("/routes/r1/flag")).size() == 2; }));
  // Still the two requests from the first half, so neither tap on the unflagged route asked for an
  // unflag.
  EXPECT_EQ(server.requestsTo(routesApi("/routes/r1/unflag")).size(), 2u);
}

TEST_F(RouteDetailTest, UseRoutePostsTheRouteAndTheMapEnlargesAndShrinks) {
  auto route = routeWithTrace("r1");
  showDetail(route);
  std::vector<platform::Value> chosen;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionStartParameterRouteSelected, nullptr,
      [&](const platform::Notification& n) { chosen.push_back(notifications::userObject(n)); });
  detail->useThisRoute();
  ASSERT_EQ(chosen.size(), 1u);
  // Compares pointers: observers receive the page's own route object, not a copy.
  EXPECT_EQ(chosen[0].asObjectOf<VXDatabaseRoute>(), route);

  detail->enlargeMap();
  runFor(0.5);
  EXPECT_TRUE(detail->showsMaximizedMap);
  EXPECT_TRUE(navigation->isNavigationBarHidden());
  EXPECT_TRUE(detail->valuesStrip->mapBottomView->isHidden());
  // Enlarged, the map covers the whole page, which also needs the navigation bar and the strip out
  // of the way.
  EXPECT_EQ(detail->mapViewController()->view()->frame(), detail->view()->bounds());
  // The call the map controller makes to its delegate when full screen ends; the page then has to
  // undo all that enlargeMap changed.
  detail->mapViewControllerDismissedFullScreen(*detail->mapViewController());
  runFor(0.5);
  EXPECT_FALSE(detail->showsMaximizedMap);
  EXPECT_FALSE(navigation->isNavigationBarHidden());
  EXPECT_FALSE(detail->valuesStrip->mapBottomView->isHidden());
  EXPECT_FALSE(detail->useRouteViewContainer->isHidden());
  EXPECT_DOUBLE_EQ(detail->mapViewController()->view()->frame().height(), 250);
  // Centred at 71 with a height of 250, the map reaches from -54 to 196 in its parent and so
  // extends above the parent's top edge.
  EXPECT_DOUBLE_EQ(detail->mapViewController()->view()->center().y, 71);
}

TEST_F(RouteDetailTest, ShareIsNotAvailableWithoutTheSharingHandler) {
  showDetail(routeWithTrace("r1"));
  VXRouteShareHandler::setSharedHandler(nullptr);
  detail->onShareButton();  // reports, does nothing
  // Replaces the real sharing screen and keeps the routes it is handed.
  struct Recorder : VXRouteShareHandler {
    std::vector<RoutePtr> shared;
    void showShareViewControllerForRoute(const RoutePtr& r) override { shared.push_back(r); }
  };
  auto recorder = std::make_shared<Recorder>();
  VXRouteShareHandler::setSharedHandler(recorder);
  detail->onShareButton();
  // The handler is shared by the whole process, so it is removed before the assertions; a failing
  // ASSERT would otherwise leave the recorder in place for later tests.
  VXRouteShareHandler::setSharedHandler(nullptr);
  ASSERT_EQ(recorder->shared.size(), 1u);
  EXPECT_EQ(recorder->shared[0], detail->route());
}

// The strip alone, without its screen: what it shows follows the route and the unit setting.
TEST_F(RouteDetailTest, TheValuesStripShowsTheRouteInTheSetUnitsAndFollowsAChange) {
  auto route = routeWithTrace("r1");
  VXRouteDetailValuesStrip strip;
  strip.showValues(route);
  EXPECT_EQ(strip.distanceHeadlineLabel->text(), "Distance (km)");
  EXPECT_EQ(strip.distanceLabel->text(), "8.4 km");
  EXPECT_EQ(strip.elevationHeadlineLabel->text(), "Elevation (m)");
  EXPECT_EQ(strip.elevationLabel->text(), "120 m");
  // The strip is not told again: it follows the setting by itself once the loop has run. The
  // stored 8400 metres become 8400 / 1609.344 = 5.22 miles, shown as 5.2.
  VXSettings::settings()->set(settings::isMetric, false);
  runFor(0.05);
  EXPECT_EQ(strip.distanceHeadlineLabel->text(), "Distance (mi)");
  EXPECT_EQ(strip.distanceLabel->text(), "5.2 mi");
  EXPECT_EQ(strip.elevationHeadlineLabel->text(), "Elevation (ft)");
  // Feet as the app's elevation formatter writes them.
  EXPECT_EQ(strip.elevationLabel->text(),
            VXElevationFormatter(1, false, true).stringForObjectValue(platform::Value(120.0)));
}

TEST_F(RouteDetailTest, TheValuesStripShowsRatingFlagAndSlidesForThePanel) {
  struct Case {
    std::optional<double> community;
    double own;
    std::string headline;
    float stars;
    std::string rateTitle;
  };
  // An own rating of 0 means not yet rated. In the second case the count of 12 is still stored,
  // but without a community rating the headline leaves it out and the stars stay empty.
  for (const Case& c : {Case{4.0, 0, "Rating (12)", 4.0f, "Rate Route"},
                        Case{std::nullopt, 3, "Rating", 0.0f, "Rated"}}) {
    auto route = routeWithTrace("r1");
    route->setCommunityRating(c.community);
    route->setOwnRating(c.own);
    VXRouteDetailValuesStrip strip;
    strip.showRating(*route);
    EXPECT_EQ(strip.ratingHeadlineLabel->text(), c.headline);
    EXPECT_FLOAT_EQ(strip.rateStarView->rate(), c.stars);
    EXPECT_EQ(title(*strip.rateRouteButton), c.rateTitle);
  }
  VXRouteDetailValuesStrip strip;
  strip.showFlagged(false);
  EXPECT_EQ(title(*strip.bookmarkButton), "Flag Route");
  strip.showFlagged(true);
  EXPECT_EQ(title(*strip.bookmarkButton), "Flagged");
  // layout takes the strip's top and its width and returns the height it used, so the frame below
  // is 142 down and 90 high.
  EXPECT_DOUBLE_EQ(strip.layout(142, 375), 90);
  EXPECT_EQ(strip.mapBottomView->frame(), Rect(0, 142, 375, 90));
  // Open, the values leave to the left and the big stars take their place.
  strip.setRatePanelOpen(true);
  // Opening the panel changes the state; the frames follow with the next layout.
  strip.layout(142, 375);
  EXPECT_TRUE(strip.rateRouteButton->isSelected());
  EXPECT_DOUBLE_EQ(strip.mapBottomValuesView->frame().minX(), -375);
  EXPECT_DOUBLE_EQ(strip.rateStarViewBig->frame().minX(), 20);
  strip.setRatePanelOpen(false);
  strip.layout(142, 375);
  EXPECT_FALSE(strip.rateRouteButton->isSelected());
  EXPECT_DOUBLE_EQ(strip.mapBottomValuesView->frame().minX(), 0);
  // Closed, the big stars wait one full width to the right of their open place: 20 + 375 = 395.
  EXPECT_DOUBLE_EQ(strip.rateStarViewBig->frame().minX(), 395);
}

}  // namespace
}  // namespace kv::test
