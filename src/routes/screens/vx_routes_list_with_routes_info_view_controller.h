#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/view_controller.h"
#include "src/routes/screens/vx_route_information_view.h"
#include "src/routes/screens/vx_routes_list_view_controller.h"

// Told by the route chooser's list that the user wants to log in.
class VXRouteChooserDelegate {
 public:
  virtual ~VXRouteChooserDelegate() = default;
  virtual void routeChooserWantsToLogin() = 0;
};

// The route search screen, presented from empty lists and the chooser. A maker registered here
// replaces the search screen (tests).
class VXRoutesSearchPresenter {
 public:
  using Maker = std::function<std::shared_ptr<platform::ui::ViewController>()>;
  static void setSearchScreenMaker(Maker maker);
  // The search at the root of a new navigation controller, presented modally over the screen;
  // false when no search screen is available.
  static bool presentSearchOver(platform::ui::ViewController& presenter);
};

// A route list of the user's own routes: pull-to-refresh runs the route sync, and an empty
// list shows a route information view in place of rows.
class VXRoutesListWithRoutesInfoViewController : public platform::ui::ViewController {
 public:
  using RoutePtr = VXRoutesListViewController::RoutePtr;

  VXRoutesListWithRoutesInfoViewController(
      unsigned type,
      const platform::graphics::EdgeInsets& tableViewContentInset,
      const platform::graphics::EdgeInsets& scrollIndicatorInsets,
      bool showNoRouteCell = false,
      bool showRouteSelection = false,
      std::optional<std::string> selectedRouteId = std::nullopt);
  ~VXRoutesListWithRoutesInfoViewController() override;
  std::string className() const override { return "VXRoutesListWithRoutesInfoViewController"; }

  unsigned type;
  platform::graphics::EdgeInsets tableViewContentInset;
  platform::graphics::EdgeInsets scrollIndicatorInsets;
  bool showNoRouteCell;
  bool showRouteSelection;
  std::optional<std::string> selectedRouteId;
  std::weak_ptr<VXRouteChooserDelegate> delegate;
  std::function<void(const RoutePtr&)> routeSelectionHandler;
  std::shared_ptr<VXRouteInformationView> routeInformationView;
  std::shared_ptr<VXRoutesListViewController> listViewController;

  void setRouteSelectionHandler(std::function<void(const RoutePtr&)> handler) {
    routeSelectionHandler = std::move(handler);
  }
  void setDelegate(std::weak_ptr<VXRouteChooserDelegate> d) { delegate = std::move(d); }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  void setRoutesAndReloadTable(std::vector<RoutePtr> routes);
  void showRouteInfoView();
  void hideRouteInfoView();
  void startAnimationOfPullRefreshView();
  void stopAnimationOfPullRefreshView();
  void updateLastUpdateDateOfPullRefreshViewWithDate(const platform::Date& date);
  unsigned typeForRouteInformationView() const;

 private:
  std::vector<platform::ObserverToken> tokens_;
};
