/*
 * Ties the route search screen together: search bar, filter bar, place table, a list and a map of
 * the same results, and the notes for an empty search. Changes of filter, place or map region end
 * up in filterBar's currentFilter, which startSearchWithCurrentFilter saves and hands to request.
 * The request's hooks lead back here and are passed on to the list and the map, which read the
 * routes from request through the callbacks they were given. modeSwitch knows which of the two is
 * showing, and that decides the left bar button, the kind of empty note and whether an empty area
 * may be widened. Callbacks hold the screen weakly, so a late answer does not keep it alive.
 */
#include "src/routes/screens/vx_routes_search_view_controller.h"

#include <algorithm>

#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/location/geocoder.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/routes/screens/vx_routes_detail_view_controller.h"
#include "src/routes/screens/vx_routes_list_with_routes_info_view_controller.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/routes/screens/vx_routes_search_box.h"
#include "src/routes/screens/vx_routes_search_map_view_controller.h"
#include "src/routes/vx_route_module.h"
#include "src/routes/vx_route_notifications.h"
#include "src/session/vx_gps_module.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::ui::View;

namespace {

constexpr unsigned kSearchFlexibleSize =
    platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight;

// The item has no title, so the caller has to give it an accessibility label. The icon is resized
// only when the style sheet names a size; a missing picture leaves the item without one.
std::shared_ptr<platform::ui::BarButtonItem> searchScreenIconItem(
    const std::string& icon,
    platform::ui::BarButtonItem::Action action) {
  auto item = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain, std::move(action));
  auto image = platform::graphics::Image::imageNamed(icon);
  auto size = vxRoutesSheet()->navBarIconSize();
  item->image = image && size ? resizedImageWithSize(*image, *size) : image;
  return item;
}

}  // namespace

VXRoutesSearchViewController::VXRoutesSearchViewController()
    : VXViewController("VXRoutesSearchViewController"),
      filterBar(std::make_shared<VXRoutesSearchFilterBar>(vxRoutesIsMetric())),
      request(std::make_shared<VXRoutesSearchRequest>()),
      noResults(std::make_shared<VXRoutesSearchNoResults>()),
      modeSwitch(std::make_shared<VXRoutesSearchModeSwitch>()),
      characterIndicatorsForRoutes({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}) {
  routeLocationSearchPlistPath = VXRouteLocationSearchHistory::defaultPath();
}

VXRoutesSearchViewController::~VXRoutesSearchViewController() {
  // Calls registered under this pointer must not fire once the object is gone, and a running
  // geocode is of no use any more.
  platform::RunLoop::main().cancelPerforms(this);
  if (geocoder)
    geocoder->cancelGeocode();
}

// Building --------------------------------------------------------------------------------

void VXRoutesSearchViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  setLocalyticsScreenName(std::string("Routes - Search"));
  firstRegionChange = true;
  // Comes before the rest because the steps below use the container, the dark view and the place
  // table it creates.
  buildLayout();

  if (auto navigation = navigationController()) {
    navigation->navigationBar()->setTranslucent(false);
    navigation->setNavigationBarHidden(false, false);
  }
  setBlankBackItem();
  // Both mode buttons share this action; the direction is worked out from the current mode when
  // the tap comes.
  auto flip = weakly([](VXRoutesSearchViewController& self, platform::ui::BarButtonItem&) {
    self.switchBetweenMapAndList();
  });
  listButtonItem = searchScreenIconItem("ic_list", flip);
  mapButtonItem = searchScreenIconItem("ic_map", flip);
  listButtonItem->accessibilityLabel = VXAccessibilityText("List");
  mapButtonItem->accessibilityLabel = VXAccessibilityText("Map");
  // Set before the title's width is worked out, because the measurement below reads the right item
  // back from the navigation item.
  navigationItem()->setRightBarButtonItem(doneItem());
  Rect barFrame(0, 0, view()->bounds().width(), 44);
  if (auto navigation = navigationController())
    barFrame = navigation->navigationBar()->bounds();
  // Our bar centres the title view at its own size: it leaves room for the items on both sides.
  const double itemRoom =
      std::max({platform::ui::barItemWidth(*listButtonItem),
                platform::ui::barItemWidth(*navigationItem()->rightBarButtonItem()),
                platform::ui::barItemWidth(*platform::ui::barButtonItemWithSystemItem(
                    platform::ui::BarButtonSystemItem::Cancel))}) +
      16;
  // The widest item counts on both sides, as the title is centred. With a bar of 375 and a widest
  // item of 40, itemRoom is 56 and 263 remain for the search bar. A very narrow bar gives 0
  // instead of a negative width.
  barFrame.size.width = std::max(0.0, barFrame.size.width - 2 * itemRoom);
  searchBar = std::make_shared<platform::ui::SearchBar>(barFrame);
  searchBar->setDelegate(std::static_pointer_cast<platform::ui::SearchBarDelegate>(
      sharedAs<VXRoutesSearchViewController>()));
  navigationItem()->titleView = searchBar;

  request->foundedRoutes.clear();
  filterBar->updateButtonLabels();
  // A tap beside the controls, on the darkened content, ends editing without a search.
  darkView->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
      weakly([](VXRoutesSearchViewController& self, platform::ui::GestureRecognizer&) {
        self.shrinkSearchbar();
      })));

  auto sheet = vxRoutesSheet();
  listViewController = std::make_shared<VXRoutesListViewController>(
      EdgeInsets{sheet->minimumPadding().value_or(12), 0, 0, 0},
      EdgeInsets{kFilterButtonsHeight, 0, 0, 0});
  auto listView = listViewController->view();
  listView->setAutoresizingMask(kSearchFlexibleSize);
  listView->setFrame(childViewContainerView->bounds());

  noResults->addNotesTo(listView, kSearchFlexibleSize);

  mapViewController = std::make_shared<VXRoutesSearchMapViewController>();
  auto mapView = mapViewController->view();
  mapView->setAutoresizingMask(kSearchFlexibleSize);
  mapView->setFrame(childViewContainerView->bounds());

  // The list and the map get their callbacks, and the request its hooks, before modeSwitch takes
  // the two over, so nothing they report from then on is lost.
  setupViewsForRoutesHandling();
  connectRequest();

  modeSwitch->start(sharedAs<VXRoutesSearchViewController>(), childViewContainerView,
                    listViewController, mapViewController);
  // Read after start, once modeSwitch has its views. Only a search that begins on the list may
  // widen its area.
  request->shouldResizeBoundingBox = modeSwitch->isShowingListSearch;
  setLeftItemForMode(false);

  locationOptionsTableView->setHidden(true);
  loadPlaces();
  // Gives the filter an area before viewWillAppear starts the first search. It needs the
  // container's size for the shape of the area.
  setSearchBoundingBoxFromLastLocation();
  styleUI();
  localizeUI();
}

// Views added later lie above earlier ones: content, dark view, filter buttons, banner, place
// table. The dark view therefore covers the list and the map but not the filter buttons, and the
// place table covers everything when it is shown. The table is created early because the filter
// bar's build needs it, yet it is added last.
void VXRoutesSearchViewController::buildLayout() {
  auto root = view();
  const Rect bounds = root->bounds();
  root->setClipsToBounds(true);
  childViewContainerView = std::make_shared<View>(bounds);
  childViewContainerView->setAutoresizingMask(kSearchFlexibleSize);
  root->addSubview(childViewContainerView);

  darkView = std::make_shared<View>(bounds);
  darkView->setAutoresizingMask(kSearchFlexibleSize);
  darkView->setBackgroundColor(Color::blackColor());
  darkView->setAlpha(0);
  root->addSubview(darkView);

  // The range panel opens right above the place table.
  locationOptionsTableView = std::make_shared<platform::ui::TableView>(bounds);
  auto self = sharedAs<VXRoutesSearchViewController>();
  filterBar->build(self, locationOptionsTableView);
  filterBar->buttonTapped =
      weakly([](VXRoutesSearchViewController& s, const std::shared_ptr<platform::ui::Button>& b) {
        s.onFilterButtonTapped(b);
      });
  filterBar->panelWillOpen =
      weakly([](VXRoutesSearchViewController& s) { s.hideSearchBarKeyboard(); });
  // The sender is passed on untouched, so that the search can tell whether the range panel's own
  // button asked for it.
  filterBar->searchRequested = weakly([](VXRoutesSearchViewController& s, const void* sender) {
    s.startSearchWithCurrentFilter(sender);
  });
  filterBar->editingFinished = weakly([](VXRoutesSearchViewController& s) { s.shrinkSearchbar(); });
  root->addSubview(filterBar->filterButtonsView);

  noResults->buildBanner(root);
  root->addSubview(noResults->noRouteViewMap);

  locationOptionsTableView->setAutoresizingMask(kSearchFlexibleSize);
  root->addSubview(locationOptionsTableView);
}

void VXRoutesSearchViewController::viewDidLayoutSubviews() {
  // The list scrolls beneath the filter buttons, so its content starts 12 below them: buttons 44
  // high give an inset of 56. Layout can run before viewDidLoad has made the list, hence the
  // check.
  if (listViewController && listViewController->tableView)
    listViewController->tableView->setContentInset(
        EdgeInsets{filterBar->filterButtonsView->frame().height() + 12, 0, 0, 0});
  noResults->layoutBanner();
}

// Gives the list and the map the same callbacks, so both show the same routes with the same
// letters and open the same detail screen.
void VXRoutesSearchViewController::setupViewsForRoutesHandling() {
  auto selection = weakly([](VXRoutesSearchViewController& self, const RoutePtr& route) {
    auto detail = std::make_shared<VXRoutesDetailViewController>();
    detail->setRoute(route);
    if (auto navigation = self.navigationController())
      navigation->pushViewController(detail, true);
    notifications::postNotificationName(kNotifyRouteSelectedFrom, platform::Value(3u));
  });
  // These callbacks return a value, so they lock the pointer themselves and answer with an empty
  // result once the screen is gone.
  std::weak_ptr<VXRoutesSearchViewController> weak = sharedAs<VXRoutesSearchViewController>();
  auto routesList = [weak](std::int64_t count) {
    auto self = weak.lock();
    if (!self)
      return std::vector<RoutePtr>{};
    // Zero, a negative count or one not below the number found means all routes. With 25 found, a
    // count of 10 gives the first ten and 40 gives all 25. The caller gets a copy, which a later
    // clearing of foundedRoutes does not touch.
    if (count <= 0 || static_cast<size_t>(count) >= self->request->foundedRoutes.size())
      return self->request->foundedRoutes;
    return std::vector<RoutePtr>(self->request->foundedRoutes.begin(),
                                 self->request->foundedRoutes.begin() + count);
  };
  auto indicator = [weak](std::int64_t index) {
    auto self = weak.lock();
    // There are ten letters, so index 0 gives A, index 9 gives J, and from 10 on the route has no
    // letter.
    if (!self || index < 0 ||
        static_cast<size_t>(index) >= self->characterIndicatorsForRoutes.size())
      return std::string();
    return self->characterIndicatorsForRoutes[static_cast<size_t>(index)];
  };
  listViewController->routeSelectionHandler = selection;
  listViewController->getCurrentRoutesList = routesList;
  listViewController->indicatorForRouteAtIndex = indicator;
  // Reaching the end of the list asks for the next page; with no routes found yet, loadNextPage
  // does nothing.
  listViewController->scrolledDownActionHandler =
      weakly([](VXRoutesSearchViewController& self) { self.request->loadNextPage(); });
  mapViewController->routeSelectionHandler = selection;
  mapViewController->getCurrentRoutesList = routesList;
  mapViewController->indicatorForRouteAtIndex = indicator;
  mapViewController->getLastUsedSearchRegion = [weak] {
    auto self = weak.lock();
    return self ? self->request->lastUsedSearchRegion : VXUMapRegion{};
  };
  mapViewController->mapRegionChanged =
      weakly([](VXRoutesSearchViewController& self, const VXUMapRegion& region) {
        // Only a map on screen can have been moved (a hidden one reports its first layout).
        if (self.modeSwitch->isShowingListSearch)
          return;
        // What the user sees on the map is what gets searched, so an empty region must not be
        // widened. The region has to be in the filter before the search starts, since start is
        // given that filter.
        self.request->shouldResizeBoundingBox = false;
        self.setSearchBoundingBoxToRegion(region);
        self.startSearchWithCurrentFilter(nullptr);
        // The first change handled while the map is showing still searches but is not announced as
        // a drag; each one after it is.
        if (self.firstRegionChange)
          self.firstRegionChange = false;
        else
          notifications::postNotificationName(kNotifyRoutesSearchMapDragged);
      });
}

// Makes a new item on each call, as shrinkSearchbar needs one to replace Cancel after editing.
std::shared_ptr<platform::ui::BarButtonItem> VXRoutesSearchViewController::doneItem() {
  return platform::ui::barButtonItemWithSystemItem(
      platform::ui::BarButtonSystemItem::Done,
      weakly([](VXRoutesSearchViewController& self, platform::ui::BarButtonItem&) {
        self.onDoneButtonTapped();
      }));
}

// The button offers the other mode: the map icon while the list is showing, the list icon while
// the map is. The argument has no influence.
void VXRoutesSearchViewController::setLeftItemForMode(bool) {
  navigationItem()->setLeftBarButtonItem(modeSwitch->isShowingListSearch ? mapButtonItem
                                                                         : listButtonItem);
}

void VXRoutesSearchViewController::styleUI() {
  auto sheet = vxRoutesSheet();
  view()->setBackgroundColor(vxRoutesColorOr(sheet->bgColorMain(), Color::whiteColor()));
  searchBar->setTintColor(sheet->fontColorBlue());
  searchBar->setBarTintColor(platform::ui::NavigationBar::appearance().barTintColor);
  noResults->style();
  filterBar->style();
}

void VXRoutesSearchViewController::localizeUI() {
  noResults->localize();
  searchBar->setPlaceholder(vxRoutesLocalized("Current location"));
}

// Appearing -------------------------------------------------------------------------------

void VXRoutesSearchViewController::viewWillAppear(bool animated) {
  VXViewController::viewWillAppear(animated);
  // Paired with disableGPS in viewWillDisappear, so that positioning runs only while the screen is
  // in use.
  if (auto gps = VXGPSModule::sharedModule())
    gps->enableGPS();
  // Coming back from a route's detail screen keeps the results; only an empty screen searches
  // again.
  if (request->foundedRoutes.empty())
    startSearchWithCurrentFilter(nullptr);
}

void VXRoutesSearchViewController::viewDidAppear(bool animated) {
  VXViewController::viewDidAppear(animated);
  notifications::postNotificationName(kNotifyViewControllerDidAppear, platform::Value(kScreenName));
}

void VXRoutesSearchViewController::viewWillDisappear(bool animated) {
  if (auto gps = VXGPSModule::sharedModule())
    gps->disableGPS();
  VXViewController::viewWillDisappear(animated);
}

// The accessibility escape gesture does the same as Done, and true reports it as handled.
bool VXRoutesSearchViewController::accessibilityPerformEscape() {
  onDoneButtonTapped();
  return true;
}

void VXRoutesSearchViewController::onDoneButtonTapped() {
  // Running requests are stopped and the map is cleaned up before the screen goes. Inside a
  // navigation controller the whole stack is dismissed, not just this screen.
  if (auto module = VXRouteModule::sharedModule())
    module->cancelSearchRequests();
  mapViewController->cleanup();
  if (auto navigation = navigationController())
    navigation->dismissViewControllerAnimated(true);
  else
    dismissViewControllerAnimated(true);
}

// Filters ---------------------------------------------------------------------------------

void VXRoutesSearchViewController::onFilterButtonTapped(
    const std::shared_ptr<platform::ui::Button>& button) {
  // Handed to the map as a completion, so it may run later than the tap. The pressed button is
  // therefore compared when it runs: tapping the one already open closes the panel and drops
  // unsearched edits, another one opens its own panel.
  auto done = weakly([button](VXRoutesSearchViewController& self) {
    if (button == self.filterBar->currentlyPressedFilterButton) {
      self.shrinkSearchbar();
      return;
    }
    self.enlargeSearchBar();
    self.filterBar->pressButton(button);
  });
  if (mapViewController)
    mapViewController->showRouteSmallInfoView(false, done);
  else
    done();
}

void VXRoutesSearchViewController::onFilterSearchButtonTapped() {
  // From here on it behaves as if the search key of the search bar had been pressed.
  filterBar->currentFilter.saveToUserDefaults();
  if (searchBar)
    searchBarSearchButtonClicked(*searchBar);
}

// The search box ---------------------------------------------------------------------------

float VXRoutesSearchViewController::boundingBoxDistanceForSportType(std::int64_t sportType,
                                                                    std::int32_t factor) {
  return VXRoutesSearchBox::boundingBoxDistanceForSportType(sportType, factor);
}

void VXRoutesSearchViewController::setSearchBoundingBoxFromLastLocation() {
  // The width follows from the sport type and the current widening factor, the proportions from
  // the container that holds the map. If there is neither a stored place nor a device position,
  // the filter's area stays as it was.
  request->setBoxFromLastLocation(filterBar->currentFilter, filterBar->sportType(),
                                  childViewContainerView->frame().size);
}

void VXRoutesSearchViewController::setSearchBoundingBoxFromLocation(
    const platform::Location& location) {
  // Replaces the stored place, so the device's position is no longer consulted for this and later
  // areas.
  request->lastUsedSearchLocation = location;
  setSearchBoundingBoxFromLastLocation();
}

void VXRoutesSearchViewController::setSearchBoundingBoxToRegion(const VXUMapRegion& region) {
  request->setBoxToRegion(region, filterBar->currentFilter);
}

// Searching -----------------------------------------------------------------------------

void VXRoutesSearchViewController::startSearchWithCurrentFilter(const void* sender) {
  // Saved before anything else, because shrinkSearchbar below drops edits that were not searched
  // with.
  filterBar->currentFilter.saveToUserDefaults();
  hideNoRoutesFoundAnimated(true);
  // The sender is only compared by address, never used as an object. Searches the screen starts by
  // itself pass null and leave the editing mode alone.
  if (sender && sender == filterBar->rangeFilterSearchButton.get()) {
    filterBar->hideAll();
    shrinkSearchbar();
  }
  // Old results go before the request starts, so the list does not show routes that no longer
  // match the filter. Only the list is emptied here; searchClearData empties the map as well.
  request->foundedRoutes.clear();
  listViewController->searchClearData();
  request->start(filterBar->currentFilter);
}

void VXRoutesSearchViewController::connectRequest() {
  request->started = weakly([](VXRoutesSearchViewController& self) { self.searchDidStart(); });
  request->pageArrived =
      weakly([](VXRoutesSearchViewController& self) { self.searchDidUpdateData(); });
  request->failed = weakly([](VXRoutesSearchViewController& self) { self.searchDidFail(); });
  request->found =
      weakly([](VXRoutesSearchViewController& self) { self.hideNoRoutesFoundAnimated(true); });
  // Runs when an empty area may not be widened any further, and also when the first page fails
  // with nothing found.
  request->nothingFound = weakly([](VXRoutesSearchViewController& self) {
    self.showNoRoutesFoundAnimated(true);
    self.searchClearData();
  });
  // The factor has already been doubled at this point, so working out the box again gives the
  // wider area. The search itself is posted, because this hook is called from inside the answer to
  // the previous one.
  request->widened = weakly([](VXRoutesSearchViewController& self) {
    self.setSearchBoundingBoxFromLastLocation();
    // After this answer has been handled.
    std::weak_ptr<VXRoutesSearchViewController> weak =
        self.sharedAs<VXRoutesSearchViewController>();
    platform::RunLoop::main().post([weak] {
      if (auto again = weak.lock())
        again->startSearchWithCurrentFilter(nullptr);
    });
  });
}

void VXRoutesSearchViewController::searchDidStart() {
  listViewController->searchDidStart();
  mapViewController->searchDidStart();
}

void VXRoutesSearchViewController::searchDidUpdateData() {
  listViewController->searchDidUpdateData();
  mapViewController->searchDidUpdateData();
}

void VXRoutesSearchViewController::searchDidFail() {
  // Also reached when there are no more pages. Routes already found then stay and no note appears;
  // the list and the map are just told that nothing more is coming.
  if (request->foundedRoutes.empty()) {
    showNoRoutesFoundAnimated(true);
    searchClearData();
  }
  listViewController->searchDidFail();
  mapViewController->searchDidFail();
}

void VXRoutesSearchViewController::searchClearData() {
  // The shared routes are emptied first, because the list and the map read them through
  // getCurrentRoutesList and would otherwise still find the old ones.
  request->foundedRoutes.clear();
  listViewController->searchClearData();
  mapViewController->searchClearData();
}

// Editing mode ---------------------------------------------------------------------------

void VXRoutesSearchViewController::enlargeSearchBar() {
  // Going from one filter button to the next calls this again; the bar items and the dark view are
  // then already in place.
  if (isSearchBarEnlarged)
    return;
  isSearchBarEnlarged = true;
  // The animation holds the view itself rather than the screen, so it can finish even if the
  // screen goes away.
  auto dark = darkView;
  View::animateWithDuration(kDarkViewDuration, [dark] { dark->setAlpha(kDarkViewAlpha); });
  navigationItem()->setRightBarButtonItem(platform::ui::barButtonItemWithSystemItem(
      platform::ui::BarButtonSystemItem::Cancel,
      weakly([](VXRoutesSearchViewController& self, platform::ui::BarButtonItem&) {
        self.onCancelButtonTapped();
      })));
  // Without the left button the user cannot flip between map and list while editing.
  navigationItem()->setLeftBarButtonItem(nullptr);
}

// Undoes enlargeSearchBar and closes whatever was open: keyboard, filter panels and place table.
// There is no check of isSearchBarEnlarged, so it also serves as a plain reset when nothing was
// enlarged.
void VXRoutesSearchViewController::shrinkSearchbar() {
  auto dark = darkView;
  View::animateWithDuration(kDarkViewDuration, [dark] { dark->setAlpha(0); });
  isSearchBarEnlarged = false;
  hideSearchBarKeyboard();
  filterBar->hideAll();
  // Edits that were not searched with are dropped.
  filterBar->dropUnsearchedEdits();
  navigationItem()->setRightBarButtonItem(doneItem());
  // Chosen from the mode showing now, not from the button that was there before editing.
  setLeftItemForMode(true);
  hideLocationOptions();
}

void VXRoutesSearchViewController::hideSearchBarKeyboard() {
  if (searchBar)
    searchBar->resignFirstResponder();
}

// Map and list ----------------------------------------------------------------------------

void VXRoutesSearchViewController::switchBetweenMapAndList() {
  // A second tap during the animation is ignored, so button, widening and mode cannot get out of
  // step.
  if (modeSwitch->isTransitioning)
    return;
  // Read before the flip, so it names the target. From the list it is true: the left button
  // becomes the list icon, widening is turned off and the notification carries true. From the map
  // all three are the opposite.
  const bool toMap = modeSwitch->isShowingListSearch;
  navigationItem()->setLeftBarButtonItem(toMap ? listButtonItem : mapButtonItem);
  request->shouldResizeBoundingBox = !toMap;
  notifications::postNotificationName(kNotifyRoutesSearchSwitchToListOrBack,
                                      platform::Value(toMap));
  // Once the flip is done, an empty search shows its note again, as list and map have different
  // ones.
  modeSwitch->flip(weakly([](VXRoutesSearchViewController& self) {
    if (self.request->foundedRoutes.empty()) {
      self.showNoRoutesFoundAnimated(true);
      self.searchClearData();
    }
  }));
  // A banner that is up is taken down and the note put back at once without animation, in the form
  // that fits the mode modeSwitch reports at this moment.
  if (!noResults->noRouteViewMap->isHidden()) {
    hideNoRoutesFoundAnimated(true);
    showNoRoutesFoundAnimated(false);
  }
}

// Empty results --------------------------------------------------------------------------

void VXRoutesSearchViewController::showNoRoutesFoundAnimated(bool animated) {
  // The mode is read at the time of the call: over the list a note appears, over the map the
  // banner. Hiding needs no mode.
  noResults->show(modeSwitch->isShowingListSearch, animated);
}

void VXRoutesSearchViewController::hideNoRoutesFoundAnimated(bool animated) {
  noResults->hide(animated);
}
