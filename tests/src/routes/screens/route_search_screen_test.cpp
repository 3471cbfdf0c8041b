/*
 * Runs the complete route search screen inside a navigation controller, with scripted positions
 * and a server double that answers both the route searches and the geocoder. A test first prepares
 * replies, user defaults and the history file, then opens the screen as list or map, waits for the
 * searches, and acts through the screen's own handlers. Results are read from the recorded
 * requests and from the state of the screen's parts. The preparation has to come before open(),
 * because the starting mode, the saved filter and the place history are taken from there.
 */
#include "src/routes/screens/vx_routes_search_view_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/user_defaults.h"
#include "platform/location/geocoder.h"
#include "platform/location/location_manager.h"
#include "platform/location/location_scripted.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/routes/screens/vx_range_slider.h"
#include "src/routes/screens/vx_route_information_view.h"
#include "src/routes/screens/vx_routes_search_map_view_controller.h"
#include "src/routes/vx_route_notifications.h"
#include "src/session/vx_gps_module.h"
#include "tests/src/routes/screens/routes_screens_module_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using RoutePtr = std::shared_ptr<VXDatabaseRoute>;
using Kind = VXRoutesSearchFilterSteps::Kind;

// Coordinates stay unset unless given, which makes a place known by name only.
std::shared_ptr<VXNetworkGeolocationName> historyPlace(const std::string& name,
                                                       std::optional<double> lat = std::nullopt,
                                                       std::optional<double> lon = std::nullopt) {
  auto p = std::make_shared<VXNetworkGeolocationName>();
  p->name = name;
  p->latitude = lat;
  p->longitude = lon;
  return p;
}

class RouteSearchScreenTest : public RoutesScreensTest {
 protected:
  void SetUp() override {
    RoutesScreensTest::SetUp();
    source = std::make_shared<platform::ScriptedLocationSource>();
    platform::LocationServices::shared().setSource(source);
    gps = std::make_shared<VXGPSModule>();
    gps->setSharedInstance(gps);
    gps->enableGPS();
    // The GPS module is enabled before this push, so it is already listening when the position
    // comes in. This point, 52.5 / 13.4, is the centre the tests below expect for the first search
    // box.
    source->push(platform::Location({52.5, 13.4}, 40, 5, 8, platform::Date::now()));
    // Drained so that the position has reached the module before the assertion reads it.
    platform::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(gps->mostRecentLocation());
    // The geocoder's base address is global to the process, so the old one is kept and put back in
    // TearDown.
    previousGeocoderBase = platform::Geocoder::serviceBaseURL();
    platform::Geocoder::setServiceBaseURL(server.url("/geo"));
    historyPath = (dir / "history.data").string();
  }
  // The fixture lets go of the screen first, while the GPS module and the location source are
  // still in place. The global settings are undone after that, so the next test starts without
  // them.
  void TearDown() override {
    search.reset();
    navigation.reset();
    RoutesScreensTest::TearDown();
    platform::Geocoder::setServiceBaseURL(previousGeocoderBase);
    gps->setSharedInstance(nullptr);
    gps.reset();
    platform::LocationServices::shared().reset();
  }
  // Every search page answered from a catalogue of `total` routes, 10 a page.
  void serveCatalogue(int total) {
    server.on("POST", routesApi("/routes/search"), [total](const RecordedRequest& r) {
      const int page = std::stoi(r.json()["page"].stringValue());
      // Page 3 of a catalogue of 25 covers routes 21 to min(25, 30) = 25, so the last page may be
      // short.
      return Reply::json(routeSearchPage(total, (page - 1) * 10 + 1, std::min(total, page * 10)));
    });
  }
  std::vector<RecordedRequest> searches() { return server.requestsTo(routesApi("/routes/search")); }
  void open(bool list) {
    // Written before the controller is made, since the screen takes its starting mode from this
    // key and not from a parameter.
    platform::UserDefaults::standardUserDefaults()->setBool(
        list, VXRoutesSearchViewController::kListVisibleKey);
    search = std::make_shared<VXRoutesSearchViewController>();
    // Set before the screen is shown, so that it works on the test's own history file.
    search->routeLocationSearchPlistPath = historyPath;
    navigation = std::make_shared<platform::ui::NavigationController>(search);
    show(navigation);
    runFor(0.1);
  }
  // Lets the searches run until `count` were asked and answered.
  void waitForSearches(size_t count) {
    // The count alone is reached as soon as a request arrives at the server; the waiting flag
    // shows that the list has also been given its answer.
    ASSERT_TRUE(waitFor([&] {
      runFor(0.05);
      return searches().size() >= count && !search->listViewController->isWaitingForData;
    }));
    // Leaves room for a follow-up search to start, so tests that expect an exact number of
    // searches would see one too many.
    runFor(0.5);
  }
  // East edge minus west edge, in degrees; positive because the north-west corner has the smaller
  // longitude here.
  static double lonSpan(const RecordedRequest& r) {
    return r.json()["seLongitude"].doubleValue() - r.json()["nwLongitude"].doubleValue();
  }
  static double latSpan(const RecordedRequest& r) {
    return r.json()["nwLatitude"].doubleValue() - r.json()["seLatitude"].doubleValue();
  }
  // Calls the screen's handler directly and then gives the panel time to finish moving, so frames
  // and superviews can be compared afterwards.
  void tap(const std::shared_ptr<platform::ui::Button>& button) {
    search->onFilterButtonTapped(button);
    runFor(0.8);
  }

  TempDir dir;
  std::string historyPath;
  std::string previousGeocoderBase;
  std::shared_ptr<platform::ScriptedLocationSource> source;
  std::shared_ptr<VXGPSModule> gps;
  std::shared_ptr<VXRoutesSearchViewController> search;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(RouteSearchScreenTest, TheBoxFollowsTheSportTypeAndTheResultsArea) {
  VXRoutesSearchParameter filter;
  filter.sportTypes = std::vector<std::int64_t>{1};
  // Saved before opening, because the first search already uses the stored filter.
  filter.saveToUserDefaults();
  serveCatalogue(3);
  open(true);
  waitForSearches(1);
  // Around the current position, 10 km wide for running.
  const auto first = searches().front();
  // The sum of the north and south edges is twice the centre, so this checks the centre without
  // knowing the height of the box.
  EXPECT_NEAR(first.json()["nwLatitude"].doubleValue() + first.json()["seLatitude"].doubleValue(),
              2 * 52.5, 1e-6);
  // A degree of longitude is 111320 m at the equator and shrinks with the cosine of the latitude.
  // At 52.5 degrees that leaves about 67767 m, so 10 km is about 0.148 degrees.
  EXPECT_NEAR(lonSpan(first), 10000 / (111320 * std::cos(52.5 * M_PI / 180)), 0.002);

  // A 320 x 480 area: 10 km east-west, 15 km north-south.
  search->childViewContainerView->setFrame({0, 0, 320, 480});
  search->setSearchBoundingBoxFromLastLocation();
  const auto& f = search->filterBar->currentFilter;
  EXPECT_NEAR((f.nwLocation.latitude - f.seLocation.latitude) * 111132, 15000, 150);
  EXPECT_NEAR(
      (f.seLocation.longitude - f.nwLocation.longitude) * 111320 * std::cos(52.5 * M_PI / 180),
      10000, 100);
  EXPECT_EQ(search->boundingBoxDistanceForSportType(9, 2), 60000.0f);
}

TEST_F(RouteSearchScreenTest, EmptyPagesInListModeWidenTheBoxTwiceThenSayNothingWasFound) {
  server.post(routesApi("/routes/search"), Reply::json(R"({"totalCount": 0})"));
  open(true);
  // Each answer is empty, so the searches end only because the screen stops widening: one at the
  // normal size and two wider ones.
  waitForSearches(3);
  runFor(1.0);
  const auto asked = searches();
  ASSERT_EQ(asked.size(), 3u);
  // Both ratios are taken against the first box: the width doubles each time, giving 1, 2 and 4.
  EXPECT_NEAR(lonSpan(asked[1]) / lonSpan(asked[0]), 2.0, 1e-3);
  EXPECT_NEAR(lonSpan(asked[2]) / lonSpan(asked[0]), 4.0, 1e-3);
  EXPECT_NEAR(latSpan(asked[2]) / latSpan(asked[0]), 4.0, 1e-3);
  // The factor is back at 1 once the screen has given up, so the next search begins at the normal
  // size again.
  EXPECT_EQ(search->request->factorForDistanceIncreases, 1);
  EXPECT_FALSE(search->noResults->searchFoundNoRoutesView->isHidden());
  EXPECT_TRUE(search->noResults->internetNotReachableView->isHidden());
  EXPECT_TRUE(search->noResults->noRouteViewMap->isHidden());
}

TEST_F(RouteSearchScreenTest, AnEmptyPageOnTheMapShowsTheBannerAtOnce) {
  server.post(routesApi("/routes/search"), Reply::json(R"({"totalCount": 0})"));
  open(false);
  waitForSearches(1);
  runFor(2.0);
  // The second answer may still be on its way on a busy machine: wait for the banner.
  ASSERT_TRUE(waitFor([&] {
    runFor(0.05);
    // Exact equality is meant here: the banner is visible from the start of its slide, and only
    // the final position matches the bottom edge.
    return !search->noResults->noRouteViewMap->isHidden() &&
           search->noResults->noRouteViewMap->frame().maxY() == search->view()->bounds().height();
  }));
  // The search at opening and the one for the map's first region; none wider.
  EXPECT_LE(searches().size(), 2u);
  EXPECT_EQ(search->request->factorForDistanceIncreases, 1);
  EXPECT_FALSE(search->noResults->noRouteViewMap->isHidden());
  EXPECT_DOUBLE_EQ(search->noResults->noRouteMapBottomConstraint, 0);
  EXPECT_DOUBLE_EQ(search->noResults->noRouteViewMap->frame().maxY(),
                   search->view()->bounds().height());
  EXPECT_TRUE(search->noResults->searchFoundNoRoutesView->isHidden());
}

TEST_F(RouteSearchScreenTest, PagesAreAppendedAndTheEleventhResultHasNoLetter) {
  serveCatalogue(25);
  open(true);
  waitForSearches(1);
  ASSERT_EQ(search->request->foundedRoutes.size(), 10u);
  auto& list = *search->listViewController;
  // Stands in for scrolling to the end of the list, which asks for the next page.
  list.scrolledDownActionHandler();
  waitForSearches(2);
  ASSERT_EQ(search->request->foundedRoutes.size(), 20u);
  list.scrolledDownActionHandler();
  waitForSearches(3);
  EXPECT_EQ(search->request->foundedRoutes.size(), 25u);
  // No page left: the list stops waiting, nothing is asked.
  list.scrolledDownActionHandler();
  // Checked without running the loop: with no page left the request fails at once, and that
  // failure has to clear the waiting flag. Otherwise the list would keep waiting for an answer
  // that never comes.
  EXPECT_FALSE(list.isWaitingForData);
  EXPECT_EQ(searches().size(), 3u);
  EXPECT_EQ(list.indicatorForRouteAtIndex(0), "A");
  EXPECT_EQ(list.indicatorForRouteAtIndex(9), "J");
  // Letters run from A at index 0 to J at index 9; later results get an empty string, not K.
  EXPECT_EQ(list.indicatorForRouteAtIndex(10), "");
  EXPECT_EQ(list.getCurrentRoutesList(0).size(), 25u);
  // The map was handed only 8 routes while the list holds all 25, so the two counts must not be
  // taken for each other.
  EXPECT_EQ(search->mapViewController->routes.size(), 8u);
}

TEST_F(RouteSearchScreenTest, TwoQuickFlipTapsFlipOnceAndTheChoiceIsRemembered) {
  serveCatalogue(3);
  open(false);
  waitForSearches(1);
  std::vector<platform::Value> flips;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyRoutesSearchSwitchToListOrBack, nullptr,
      [&](const platform::Notification& n) { flips.push_back(notifications::userObject(n)); });
  EXPECT_EQ(search->modeSwitch->currentChildViewController, search->mapViewController);
  search->switchBetweenMapAndList();
  // This call falls into the fade started by the one before and is dropped, so only one
  // notification is posted.
  search->switchBetweenMapAndList();
  runFor(1.0);
  ASSERT_EQ(flips.size(), 1u);
  // The posted value is false for a change to the list, the opposite of what isShowingListSearch
  // reads afterwards. Observers must not mix up the two.
  EXPECT_FALSE(flips[0].boolValue());
  EXPECT_TRUE(search->modeSwitch->isShowingListSearch);
  EXPECT_FALSE(search->modeSwitch->isTransitioning);
  EXPECT_EQ(search->modeSwitch->currentChildViewController, search->listViewController);
  EXPECT_EQ(search->mapViewController->parentViewController(), nullptr);
  EXPECT_EQ(search->listViewController->view()->superview(), search->childViewContainerView.get());
  // The bar button offers the mode that is not on screen, so with the list showing it is the one
  // for the map.
  EXPECT_EQ(navigation->topViewController()->navigationItem()->leftBarButtonItem(),
            search->mapButtonItem);
  // Widening belongs to the list mode: the flip turns it on, while a screen opened on the map
  // keeps its box.
  EXPECT_TRUE(search->request->shouldResizeBoundingBox);
  EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->boolForKey(
      VXRoutesSearchViewController::kListVisibleKey));

  // The next search opens with the list, allowed to widen its box.
  window->setRootViewController(nullptr);
  search = std::make_shared<VXRoutesSearchViewController>();
  navigation = std::make_shared<platform::ui::NavigationController>(search);
  show(navigation);
  EXPECT_TRUE(search->modeSwitch->isShowingListSearch);
  EXPECT_TRUE(search->request->shouldResizeBoundingBox);
  EXPECT_EQ(search->modeSwitch->currentChildViewController, search->listViewController);
}

TEST_F(RouteSearchScreenTest, DefaultFilterLabelsInBothUnitSystems) {
  open(true);
  auto title = [](const std::shared_ptr<platform::ui::Button>& b) {
    return b->titleForState(platform::ui::kControlStateNormal).value_or("");
  };
  EXPECT_EQ(title(search->filterBar->distanceFilterButton), "0 - 400+ km");
  EXPECT_EQ(title(search->filterBar->elevationFilterButton), "0 - 2500+ m");
  VXSettings::settings()->set(settings::isMetric, false);
  // The unit setting is changed before this second controller is made, and asking for its view
  // builds the labels without showing it in the window.
  auto imperial = std::make_shared<VXRoutesSearchViewController>();
  imperial->routeLocationSearchPlistPath = historyPath;
  (void)imperial->view();
  // The imperial scale has its own round end values and is not a conversion: 300 miles are about
  // 483 km, not 400.
  EXPECT_EQ(title(imperial->filterBar->distanceFilterButton), "0 - 300+ mi");
  EXPECT_EQ(title(imperial->filterBar->elevationFilterButton), "0 - 15000+ ft");
}

TEST_F(RouteSearchScreenTest, ImperialDistanceThumbsAreStoredInMetresWhenSearched) {
  VXSettings::settings()->set(settings::isMetric, false);
  serveCatalogue(3);
  open(true);
  waitForSearches(1);
  tap(search->filterBar->distanceFilterButton);
  EXPECT_TRUE(search->isSearchBarEnlarged);
  EXPECT_EQ(search->filterBar->currentlyPressedFilterButton,
            search->filterBar->distanceFilterButton);
  ASSERT_TRUE(search->filterBar->rangeSlider);
  EXPECT_EQ(search->filterBar->rangeFilterView->superview(), search->view().get());
  EXPECT_DOUBLE_EQ(search->filterBar->rangeFilterView->frame().maxY(),
                   search->view()->bounds().height());
  // The slider counts steps in a table of distances, not miles: its last step is 21, while the
  // label ends at 300+.
  EXPECT_FLOAT_EQ(search->filterBar->rangeSlider->maximumValue, 21);
  EXPECT_EQ(search->filterBar->rangeFilterTypeLabel->text(), "Distance");
  // Thumbs between two steps count as the lower one, so 1.4 becomes step 1 and 5.9 becomes step 5.
  search->filterBar->rangeSlider->selectedMinimumValue = 1.4f;
  search->filterBar->rangeSlider->selectedMaximumValue = 5.9f;
  // The thumbs were set as plain fields, so the change handler is called by hand to carry them
  // into the filter.
  search->filterBar->rangeSliderChanged();
  // The filter holds whole metres whatever the unit on screen. One mile is 1609.344 m and five are
  // 8046.72 m; the fraction is cut off, not rounded, which gives 1609 and 8046.
  EXPECT_EQ(search->filterBar->currentFilter.minDistance, 1609);
  EXPECT_EQ(search->filterBar->currentFilter.maxDistance, 8046);
  EXPECT_EQ(search->filterBar->rangeFilterValuesLabel->text(), "1 - 5 mi");

  // The panel's search button saves and searches, and leaves the editing mode.
  search->filterBar->rangeFilterSearchButton->sendActionsForControlEvents(
      platform::ui::kControlEventTouchUpInside);
  waitForSearches(2);
  EXPECT_FALSE(search->isSearchBarEnlarged);
  EXPECT_EQ(search->filterBar->rangeFilterView->superview(), nullptr);
  EXPECT_EQ(searches().back().json()["distanceMin"].intValue(), 1609);
  // Read from the user defaults, which shows that searching saved the edit and did not just send
  // it.
  EXPECT_EQ(VXRoutesSearchParameter::loadFromUserDefaults().maxDistance, 8046);
  // Opened again, the thumbs stand on 1 and 5.
  tap(search->filterBar->distanceFilterButton);
  EXPECT_FLOAT_EQ(search->filterBar->rangeSlider->selectedMinimumValue, 1);
  // The stored 8046 m are slightly less than five miles. Cutting down to a whole mile once more
  // would put the thumb on 4, so reopening the panel must not lose a step.
  EXPECT_FLOAT_EQ(search->filterBar->rangeSlider->selectedMaximumValue, 5);
}

TEST_F(RouteSearchScreenTest, EditsLeftWithoutSearchingAreDroppedAndPanelsSwap) {
  serveCatalogue(3);
  open(true);
  waitForSearches(1);
  tap(search->filterBar->distanceFilterButton);
  search->filterBar->rangeSlider->selectedMinimumValue = 2;
  // Changes only the filter in memory; nothing is saved until a search is made from the panel.
  search->filterBar->rangeSliderChanged();
  EXPECT_EQ(search->filterBar->currentFilter.minDistance, 2000);
  // From distance to elevation: the panel comes again with the elevation table.
  tap(search->filterBar->elevationFilterButton);
  EXPECT_EQ(search->filterBar->currentlyPressedFilterButton,
            search->filterBar->elevationFilterButton);
  EXPECT_FALSE(search->filterBar->distanceFilterButton->isSelected());
  EXPECT_EQ(search->filterBar->rangeFilterView->superview(), search->view().get());
  // Elevation has a table of its own, with 17 as its last step, so the slider's range has to be
  // set anew on each swap.
  EXPECT_FLOAT_EQ(search->filterBar->rangeSlider->maximumValue, 17);
  EXPECT_EQ(search->filterBar->rangeFilterTypeLabel->text(), "Elevation Gain");
  // The pressed button again: the panel closes and the edit is gone.
  tap(search->filterBar->elevationFilterButton);
  EXPECT_FALSE(search->isSearchBarEnlarged);
  EXPECT_EQ(search->filterBar->currentlyPressedFilterButton, nullptr);
  EXPECT_EQ(search->filterBar->rangeFilterView->superview(), nullptr);
  // The distance edit was made before the swap and is dropped as well: the filter and the button
  // title both go back to the saved values.
  EXPECT_EQ(search->filterBar->currentFilter.minDistance, 0);
  EXPECT_EQ(
      search->filterBar->distanceFilterButton->titleForState(platform::ui::kControlStateNormal),
      "0 - 400+ km");
  // Closing a panel is not a search, so the one made at opening is still the only one.
  EXPECT_EQ(searches().size(), 1u);
}

TEST_F(RouteSearchScreenTest, ChoosingAllTypesClearsTheSportTypesAndSearches) {
  VXRoutesSearchParameter filter;
  filter.sportTypes = std::vector<std::int64_t>{7};
  filter.saveToUserDefaults();
  serveCatalogue(3);
  open(true);
  waitForSearches(1);
  tap(search->filterBar->sportTypeFilterButton);
  ASSERT_TRUE(search->filterBar->sportTypeChooser);
  // The chooser opens on the type that was saved before the screen was made.
  EXPECT_EQ(search->filterBar->sportTypeChooser->selectedSportType, 7);
  EXPECT_EQ(search->filterBar->sportTypeChooser->view()->frame().minY(),
            search->filterBar->filterButtonsView->frame().maxY());
  // The chooser's callback is called directly; -1 means all types. It clears the optional list, so
  // no -1 ends up in the filter as if it were a sport type.
  search->filterBar->sportTypeChooserSelectedSportTypeChangedTo(
      *search->filterBar->sportTypeChooser, -1);
  waitForSearches(2);
  EXPECT_FALSE(search->filterBar->currentFilter.sportTypes.has_value());
  EXPECT_FALSE(VXRoutesSearchParameter::loadFromUserDefaults().sportTypes.has_value());
  EXPECT_FALSE(search->isSearchBarEnlarged);
  // The chooser leaves with an animation, and its view loses its superview only at the end of it.
  runFor(0.8);
  EXPECT_EQ(search->filterBar->sportTypeChooser->view()->superview(), nullptr);
}

TEST_F(RouteSearchScreenTest, TypingListsMatchingHistoryPlacesAndServerSuggestions) {
  {
    // Written in a scope of its own, so this object is gone before the screen opens the same file.
    // The newest entry goes first: Vienna, recorded last, is listed ahead of Vila Real.
    VXRouteLocationSearchHistory history(historyPath);
    history.record(historyPlace("Graz", 47.07, 15.44));
    history.record(historyPlace("Vila Real", 41.3, -7.74));
    history.record(historyPlace("Vienna", 48.2, 16.37));
  }
  server.post(routesApi("/geolocation/search"),
              Reply::json(R"({"results": [{"name": "Villach", "description": "Carinthia"}]})"));
  serveCatalogue(3);
  open(true);
  waitForSearches(1);
  // The search bar's callbacks are called in the order of a real edit: permission to begin, begin,
  // then each change of text.
  ASSERT_TRUE(search->searchBarShouldBeginEditing(*search->searchBar));
  EXPECT_TRUE(search->isSearchBarEnlarged);
  search->searchBarTextDidBeginEditing(*search->searchBar);
  EXPECT_FALSE(search->locationOptionsTableView->isHidden());
  search->searchBar->setText("vi");
  search->searchBarTextDidChange(*search->searchBar, "vi");
  ASSERT_TRUE(waitFor([&] {
    runFor(0.05);
    // Three options are two history places matching "vi" plus one suggestion, which arrives later
    // from the server. Graz does not match.
    return search->placeTable->locationOptions->currentlyShownLocationOptions().size() == 3;
  }));
  auto& table = *search->locationOptionsTableView;
  // The table has one row more than the options, for the current location at the top.
  ASSERT_EQ(table.numberOfRowsInSection(0), 4);
  auto text = [&](int row) {
    return search->placeTable->tableViewCellForRowAtIndexPath(table, {0, row})->textLabel()->text();
  };
  EXPECT_EQ(text(0), "Current Location");
  EXPECT_EQ(text(1), "Vienna");
  EXPECT_EQ(text(2), "Vila Real");
  EXPECT_EQ(text(3), "Villach");
  // isHistoryRow takes the table's row number: rows 1 and 2 are history, and row 3 is the first
  // suggestion.
  EXPECT_TRUE(search->placeTable->locationOptions->isHistoryRow(2));
  EXPECT_FALSE(search->placeTable->locationOptions->isHistoryRow(3));

  // Down to one letter: no suggestions, the box back around the position, no search.
  search->request->lastUsedSearchLocation = platform::Location(48.2, 16.37);
  search->searchBar->setText("v");
  search->searchBarTextDidChange(*search->searchBar, "v");
  EXPECT_TRUE(search->placeTable->locationOptions->routeLocationSearchPredictions().empty());
  ASSERT_TRUE(search->request->lastUsedSearchLocation);
  EXPECT_DOUBLE_EQ(search->request->lastUsedSearchLocation->coordinate.latitude, 52.5);
  EXPECT_EQ(searches().size(), 1u);

  // A history place with coordinates: no geocoding, moved to the top.
  search->placeTable->tableViewDidSelectRowAtIndexPath(table, {0, 2});
  waitForSearches(2);
  EXPECT_EQ(server.requestsTo("/geo/search").size(), 0u);
  EXPECT_EQ(search->placeTable->routeLocationSearchHistory->places().front()->name, "Vila Real");
  // The north edge lies half a box above the chosen place, hence the wide tolerance.
  EXPECT_NEAR(searches().back().json()["nwLatitude"].doubleValue(), 41.3, 0.2);
  EXPECT_TRUE(search->locationOptionsTableView->isHidden());
}

TEST_F(RouteSearchScreenTest, ATypedPlaceIsGeocodedAndRecordedUnderTheTypedText) {
  // The reply gives the coordinates as strings and a longer display name; the history must keep
  // the typed text instead of that name.
  server.get("/geo/search*", Reply::json(R"([{"lat": "48.2082", "lon": "16.3738",
                                               "display_name": "Wien, Österreich"}])"));
  serveCatalogue(3);
  open(true);
  waitForSearches(1);
  search->searchBar->setText("Wien");
  search->searchBarSearchButtonClicked(*search->searchBar);
  waitForSearches(2);
  // The request may be counted under the plain path or under the pattern, so both counts are
  // added.
  ASSERT_EQ(server.requestsTo("/geo/search").size() + server.requestsTo("/geo/search*").size() > 0,
            true);
  ASSERT_FALSE(search->placeTable->routeLocationSearchHistory->places().empty());
  auto recorded = search->placeTable->routeLocationSearchHistory->places().front();
  EXPECT_EQ(recorded->name, "Wien");
  EXPECT_NEAR(recorded->latitude.value_or(0), 48.2082, 1e-6);
  // This is the east edge, half a box away from the place at 16.37.
  EXPECT_NEAR(searches().back().json()["seLongitude"].doubleValue(), 16.37, 0.2);
  // Read back from the file by a new history.
  VXRouteLocationSearchHistory reread(historyPath);
  reread.load();
  ASSERT_EQ(reread.places().size(), 1u);
  EXPECT_EQ(reread.places()[0]->name, "Wien");
}

TEST_F(RouteSearchScreenTest, APlaceTheGeocoderCannotFindShowsNothingFoundAndKeepsTheHistory) {
  {
    VXRouteLocationSearchHistory history(historyPath);
    history.record(historyPlace("Graz", 47.07, 15.44));
  }
  // An empty array is the geocoder's way of saying that it knows no such place.
  server.get("/geo/search*", Reply::json("[]"));
  serveCatalogue(3);
  open(true);
  waitForSearches(1);
  // Makes sure there are routes to lose; otherwise the empty list below would prove nothing.
  ASSERT_EQ(search->request->foundedRoutes.size(), 3u);
  search->searchBar->setText("Nowhere at all");
  search->searchBarSearchButtonClicked(*search->searchBar);
  // No route search follows a failed lookup, so there is no request to count and the note itself
  // is awaited.
  ASSERT_TRUE(waitFor([&] {
    runFor(0.05);
    return !search->noResults->searchFoundNoRoutesView->isHidden();
  }));
  EXPECT_TRUE(search->request->foundedRoutes.empty());
  EXPECT_EQ(searches().size(), 1u);
  // The unknown text is not recorded, neither in memory nor in the file, and the older entry
  // stays.
  ASSERT_EQ(search->placeTable->routeLocationSearchHistory->places().size(), 1u);
  VXRouteLocationSearchHistory reread(historyPath);
  reread.load();
  ASSERT_EQ(reread.places().size(), 1u);
  EXPECT_EQ(reread.places()[0]->name, "Graz");
}

TEST_F(RouteSearchScreenTest, ThePictureOfTheListWithTheDistancePanel) {
  serveCatalogue(3);
  open(true);
  waitForSearches(1);
  tap(search->filterBar->distanceFilterButton);
  window->layoutIfNeeded();
  // Gives animations time to settle after the layout, because a picture taken in mid-movement
  // would differ from run to run.
  runFor(0.5);
  auto picture = platform::ui::snapshotLayer(*window->layer(), 2)->bitmap();
  EXPECT_TRUE(
      matchesReference(belowStatusBar(picture), "routes", "search_list_distance_panel.png", 6));
}

}  // namespace
}  // namespace kv::test
