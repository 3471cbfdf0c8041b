#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/location/location.h"
#include "src/routes/screens/vx_route_information_view.h"
#include "src/routes/screens/vx_routes_list_with_routes_info_view_controller.h"
#include "src/uikit/controllers/vx_view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

class VXRoutesMainViewController;

// The app shell: asked to log in when the not-logged-in view's button is tapped.
class VXRoutesMainViewControllerDelegate {
 public:
  virtual ~VXRoutesMainViewControllerDelegate() = default;
  virtual void routesMainViewControllerOnLoginButtonTapped(VXRoutesMainViewController& controller,
                                                           platform::ui::Button& button) = 0;
};

// The routes section of the side drawer: the user's flagged, completed and created routes on
// three sliding tabs (the last one shown is remembered), a search button, and a log-in view in
// place of the tabs while nobody is logged in. The completed and created lists are sorted by
// the distance to their starts and sorted again when the user has moved more than 100 m
// outside a session. The shell makes it with its default constructor, sets the delegate and
// puts it at the root of a navigation controller.
class VXRoutesMainViewController : public VXViewController,
                                   public VXSlidingTabViewControllerDelegate {
 public:
  static constexpr const char* kLastSelectedCategoryKey = "kLastSelectedRoutesCategory";
  static constexpr double kTabStripHeight = 40;
  static constexpr double kResortDistance = 100;
  static constexpr unsigned kCategoryCount = 3;

  VXRoutesMainViewController();
  ~VXRoutesMainViewController() override;
  std::string className() const override { return "VXRoutesMainViewController"; }

  std::optional<platform::Location> lastUsedLocation;
  std::weak_ptr<VXRoutesMainViewControllerDelegate> delegate;
  std::shared_ptr<VXSlidingTabViewController> slidingTabViewController;
  std::vector<std::shared_ptr<VXRoutesListWithRoutesInfoViewController>> routesListViewControllers;
  unsigned currentRouteCategory = 0;
  std::shared_ptr<VXRouteInformationView> notLoggedInView;

  void setDelegate(std::weak_ptr<VXRoutesMainViewControllerDelegate> d) { delegate = std::move(d); }
  void setCurrentRouteCategory(unsigned category);
  void updateTableFromRoutesModule();
  void updateNavigationTitle();
  void trackCurrentCategory();
  void onSearchForRoutesButtonTapped();
  // The drawer may be swiped open over this screen.
  bool isDrawerEnabled() const override { return true; }
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override {
    return platform::ui::StatusBarStyle::LightContent;
  }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void slidingTabViewControllerDidMoveToSlidingTabIndex(VXSlidingTabViewController& controller,
                                                        size_t index) override;

  // The routes of a category in the order its tab shows them.
  static std::vector<std::shared_ptr<VXDatabaseRoute>> routesForCategory(unsigned category);

 private:
  void addSearchButton();
  void styleUI();
  void setInitialCurrentRouteCategory();
  void registerNotifications();
  void gpsLocationReceived(const platform::Notification& notification);

  std::vector<platform::ObserverToken> tokens_;
};
