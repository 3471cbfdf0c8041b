/*
 * Declares a reusable route table and the interface through which a search reports its progress to
 * it. The embedding screen creates the controller, sets the public callbacks and flags, and lets
 * the view load; from then on the table pulls its content through them. A search announces its
 * start, then new data or failure, and each of these calls ends in a reload. Selection state is
 * split between selectedRouteId, which survives reloads, and selectedCell, which only speeds up
 * moving the mark.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/view_controller.h"
#include "src/database/objects/vx_database_route.h"
#include "src/framework/settings/vx_settings.h"

class VXDistanceFormatter;
class VXElevationFormatter;
class VXPullToRefreshView;
class VXRouteCell;

// How the route search drives its list and its map.
class VXRoutesSearchDelegate {
 public:
  // Virtual so that an implementation can be destroyed through a pointer to this interface.
  virtual ~VXRoutesSearchDelegate() = default;
  virtual void searchDidStart() = 0;
  virtual void searchDidUpdateData() = 0;
  virtual void searchDidFail() = 0;
  virtual void searchClearData() = 0;
};

// The table of routes of the routes section's tabs, the route chooser and the search's list.
// It owns no data: the embedding screen says through callbacks where the routes come from,
// what a tap does, what a row's bubble shows and what fills the table below the rows.
class VXRoutesListViewController : public platform::ui::ViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate,
                                   public VXRoutesSearchDelegate {
 public:
  using RoutePtr = std::shared_ptr<VXDatabaseRoute>;
  static constexpr const char* kRouteCellIdentifier =
      "kRoutesListViewControllerRouteTableViewCellIdentifier";
  static constexpr const char* kNoRouteCellIdentifier =
      "kRoutesListViewControllerNoRouteTableViewCellIdentifier";
  static constexpr const char* kLastUpdatedTimeKey = "routesListLastUpdatedTime";
  static constexpr double kRouteRowHeight = 75;
  static constexpr double kNoRouteRowHeight = 44;
  static constexpr double kLoadingFooterHeight = 40;
  // Compared with distances in metres, so the limit is 500 km.
  static constexpr float kMaxDistanceFromUser = 500000;

  // Passing a selectedRouteId adds the no-route row; showRouteSelection controls the check marks.
  // The two are independent of each other.
  VXRoutesListViewController(const platform::graphics::EdgeInsets& tableViewContentInset,
                             const platform::graphics::EdgeInsets& scrollIndicatorInsets,
                             bool showRouteSelection = false,
                             std::optional<std::string> selectedRouteId = std::nullopt);
  ~VXRoutesListViewController() override;
  std::string className() const override { return "VXRoutesListViewController"; }

  // Read only while the view loads, together with pullToRefreshActionHandler; setting it
  // afterwards has no effect.
  bool activatePullToRefresh = false;
  // Shows the spinner footer, which takes precedence over viewForListFooter.
  bool shouldShowFooter = false;
  // While true, a request for the loading footer does not call scrolledDownActionHandler, which
  // prevents overlapping page requests.
  bool isWaitingForData = false;
  bool showRouteSelection = false;
  std::shared_ptr<platform::ui::TableView> tableView;
  // Fallback source, ignored as soon as getCurrentRoutesList is set. Changing it does not reload
  // the table.
  std::vector<RoutePtr> routes;
  std::function<void()> pullToRefreshActionHandler;
  // Called from within the table's request for its footer view, not from a tap or a scroll event.
  std::function<void()> scrolledDownActionHandler;
  // Receives null when the no-route row is tapped. Without a handler, tapping a route posts no
  // search-result notification either.
  std::function<void(const RoutePtr&)> routeSelectionHandler;
  // Asked with 0: all of them.
  std::function<std::vector<RoutePtr>(std::int64_t maxCount)> getCurrentRoutesList;
  std::function<std::string(std::int64_t index)> indicatorForRouteAtIndex;
  // May return null for no footer. It is asked repeatedly, for height, view and layout, so it
  // should return the same view each time.
  std::function<std::shared_ptr<platform::ui::View>()> viewForListFooter;
  // Having a value is what puts the no-route row first and shifts the routes down by one; the
  // value itself decides which route is marked.
  std::optional<std::string> selectedRouteId;
  // The cell last marked as chosen, or null. Cells are reused, so it may since have been filled
  // with another route.
  std::shared_ptr<VXRouteCell> selectedCell;
  // The formatters are null until initializeFormatters has run, which viewDidLoad does first.
  std::shared_ptr<VXDistanceFormatter> distanceFormatter;
  std::shared_ptr<VXDistanceFormatter> distanceFormatterWithMaxDistance;
  std::shared_ptr<VXElevationFormatter> elevationFormatter;
  // Copied to the table when the view loads; later changes to these two fields do not reach it.
  platform::graphics::EdgeInsets tableViewContentInsets;
  platform::graphics::EdgeInsets scrollIndicatorInsets;

  // Runs the callback and copies the list on each call, so fetch it once and keep the result when
  // several entries are needed.
  std::vector<RoutePtr> currentRoutes() const;
  const std::shared_ptr<VXPullToRefreshView>& pullToRefreshView() const { return pullToRefresh_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void initializeFormatters();

  // With a single section, the other table methods can ignore the section number.
  int numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override;
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&, int) override;
  std::shared_ptr<platform::ui::View> tableViewViewForFooterInSection(platform::ui::TableView&,
                                                                      int) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

  void searchDidStart() override;
  void searchDidUpdateData() override;
  void searchDidFail() override;
  void searchClearData() override;

 private:
  // Row counts, cells, heights and taps all rely on this test, so its answer must not change
  // without a reload.
  bool hasNoRouteRow() const { return selectedRouteId.has_value(); }
  void reload();
  void fillCell(VXRouteCell& cell, const RoutePtr& route, std::int64_t index);
  void loadStaticMap(VXRouteCell& cell, const RoutePtr& route);
  // Returns 0 while there is no table yet.
  double footerHeight() const;

  std::shared_ptr<VXPullToRefreshView> pullToRefresh_;
  // The callbacks behind both tokens hold the controller weakly and do nothing once it is gone.
  VXSettingsObserverToken metricToken_;
  platform::ObserverToken routeSelectedToken_;
};
