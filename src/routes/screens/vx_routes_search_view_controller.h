#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/location/location.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/search_bar.h"
#include "platform/ui/lists/table_view.h"
#include "src/database/objects/vx_database_route.h"
#include "src/maps/vx_u_map_types.h"
#include "src/routes/screens/vx_route_location_search_history.h"
#include "src/routes/screens/vx_routes_list_view_controller.h"
#include "src/routes/screens/vx_routes_search_filter_bar.h"
#include "src/routes/screens/vx_routes_search_mode_switch.h"
#include "src/routes/screens/vx_routes_search_no_results.h"
#include "src/routes/screens/vx_routes_search_place_table.h"
#include "src/routes/screens/vx_routes_search_request.h"
#include "src/uikit/controllers/vx_view_controller.h"

class VXRoutesSearchMapViewController;
namespace platform {
class Geocoder;
}
namespace platform::ui {
class BarButtonItem;
}

// Searching the public route catalogue around a place: the place goes into the search bar
// (with suggestions from the history and the server), three filter buttons open the sport-type
// list or a range panel, and the results show on a map or in a list, flipped by the left bar
// button (the choice is remembered). An empty first page in list mode widens the box twice
// before it shows that nothing was found.
class VXRoutesSearchViewController : public VXViewController,
                                     public platform::ui::SearchBarDelegate,
                                     public VXRoutesSearchDelegate {
 public:
  using RoutePtr = std::shared_ptr<VXDatabaseRoute>;
  using Place = VXRouteLocationSearchHistory::Place;
  static constexpr const char* kListVisibleKey = VXRoutesSearchModeSwitch::kListVisibleKey;
  static constexpr const char* kLocationCellIdentifier =
      VXRoutesSearchPlaceTable::kLocationCellIdentifier;
  static constexpr const char* kScreenName = "routes_search";
  static constexpr double kFilterButtonsHeight = VXRoutesSearchFilterBar::kButtonsHeight;
  static constexpr double kRangeFilterHeight = VXRoutesSearchFilterBar::kRangePanelHeight;
  static constexpr double kNoRouteMapHeight = VXRoutesSearchNoResults::kBannerHeight;
  static constexpr double kLocationRowHeight = VXRoutesSearchPlaceTable::kLocationRowHeight;
  static constexpr double kFlipDuration = VXRoutesSearchModeSwitch::kFlipDuration;
  static constexpr double kPanelDuration = VXRoutesSearchFilterBar::kPanelDuration;
  static constexpr double kDarkViewDuration = 0.5;
  static constexpr double kNoRouteBannerDuration = VXRoutesSearchNoResults::kBannerDuration;
  static constexpr double kDarkViewAlpha = 0.2;

  VXRoutesSearchViewController();
  ~VXRoutesSearchViewController() override;
  std::string className() const override { return "VXRoutesSearchViewController"; }

  // The sport-type, distance and elevation filters and the filter they make.
  std::shared_ptr<VXRoutesSearchFilterBar> filterBar;
  // The searches, their area and the routes found.
  std::shared_ptr<VXRoutesSearchRequest> request;
  // The note over the list and the banner over the map when nothing was found.
  std::shared_ptr<VXRoutesSearchNoResults> noResults;
  // The results as a map or a list.
  std::shared_ptr<VXRoutesSearchModeSwitch> modeSwitch;
  // The views of the screen's layout.
  std::shared_ptr<platform::ui::View> childViewContainerView;
  std::shared_ptr<platform::ui::View> darkView;
  std::shared_ptr<platform::ui::TableView> locationOptionsTableView;

  std::shared_ptr<platform::ui::SearchBar> searchBar;
  std::shared_ptr<platform::ui::BarButtonItem> mapButtonItem;
  std::shared_ptr<platform::ui::BarButtonItem> listButtonItem;
  std::shared_ptr<VXRoutesListViewController> listViewController;
  std::shared_ptr<VXRoutesSearchMapViewController> mapViewController;
  std::vector<std::string> characterIndicatorsForRoutes;
  bool isSearchBarEnlarged = false;
  bool firstRegionChange = true;
  bool isFirstRegionChange() const { return firstRegionChange; }

  // Places.
  std::shared_ptr<VXRoutesSearchPlaceTable> placeTable;
  std::shared_ptr<platform::Geocoder> geocoder;
  // The history file (tests point it elsewhere before the view loads).
  std::string routeLocationSearchPlistPath;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override {
    return platform::ui::StatusBarStyle::LightContent;
  }

  // Actions.
  void onFilterButtonTapped(const std::shared_ptr<platform::ui::Button>& button);
  void onFilterSearchButtonTapped();
  void onDoneButtonTapped();
  // Escape closes the search as Done does: Done here keeps nothing, it only leaves.
  bool accessibilityPerformEscape() override;
  void onCancelButtonTapped() { shrinkSearchbar(); }
  void switchBetweenMapAndList();

  // Searching.
  void startSearchWithCurrentFilter(const void* sender);
  void setSearchBoundingBoxFromLocation(const platform::Location& location);
  void setSearchBoundingBoxFromLastLocation();
  void setSearchBoundingBoxToRegion(const VXUMapRegion& region);
  static float boundingBoxDistanceForSportType(std::int64_t sportType, std::int32_t factor);
  void startSearchWithLocationObject(const Place& place);

  // Editing mode.
  void enlargeSearchBar();
  void shrinkSearchbar();
  void hideSearchBarKeyboard();

  // Empty results.
  void showNoRoutesFoundAnimated(bool animated);
  void hideNoRoutesFoundAnimated(bool animated);

  // VXRoutesSearchDelegate: forwarded to the list, then the map.
  void searchDidStart() override;
  void searchDidUpdateData() override;
  void searchDidFail() override;
  void searchClearData() override;

  // SearchBarDelegate.
  bool searchBarShouldBeginEditing(platform::ui::SearchBar& bar) override;
  void searchBarTextDidBeginEditing(platform::ui::SearchBar& bar) override;
  void searchBarTextDidChange(platform::ui::SearchBar& bar, const std::string& text) override;
  void searchBarSearchButtonClicked(platform::ui::SearchBar& bar) override;

 private:
  void buildLayout();
  void setupViewsForRoutesHandling();
  void connectRequest();
  void styleUI();
  void localizeUI();
  void setLeftItemForMode(bool animated);
  std::shared_ptr<platform::ui::BarButtonItem> doneItem();
  void reloadLocationOptions();
  void loadPlaces();
  void hideLocationOptions();
  // The callback runs with the screen while it exists, and does nothing after.
  template <typename F>
  auto weakly(F&& f) {
    std::weak_ptr<VXRoutesSearchViewController> weak = sharedAs<VXRoutesSearchViewController>();
    return [weak, f = std::forward<F>(f)](auto&&... args) {
      if (auto self = weak.lock())
        f(*self, std::forward<decltype(args)>(args)...);
    };
  }
};
