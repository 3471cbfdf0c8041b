#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/navigation_controller.h"
#include "src/routes/screens/vx_routes_list_with_routes_info_view_controller.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/screens/activity/vx_session_setup_rows_data_source.h"
#include "src/screens/common/vx_sport_type_chooser_view_controller.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXMainPageViewController;
class VXHairlineView;
class VXSessionSetupHints;
class VXSessionSetupToggles;

inline constexpr const char* kSessionSetupStoryboardName = "SessionSetupStoryboard";

// The page above the main page: five rows with the next session's choices, each opening the
// screen that changes it, and the four toggles below them.
class VXSessionSetupViewController : public VXKestravonBaseViewController,
                                     public platform::ui::TableViewDelegate,
                                     public platform::ui::NavigationControllerDelegate,
                                     public platform::ui::AlertViewDelegate,
                                     public VXRouteChooserDelegate,
                                     public VXSportTypeChooserViewControllerDelegate {
 public:
  static constexpr std::int64_t kNoSection = VXSessionSetupRowsDataSource::kNoSection;
  static constexpr const char* kScreenName = "session_setup";
  // Registers the storyboard of the page and of its music scene.
  static void registerStoryboard();

  VXSessionSetupViewController();
  ~VXSessionSetupViewController() override;
  std::string className() const override { return "VXSessionSetupViewController"; }
  bool isDrawerEnabled() const { return true; }

  // Outlets.
  std::weak_ptr<platform::ui::TableView> tableViewOutlet;
  std::weak_ptr<VXHairlineView> tableTopHairlineView;
  std::weak_ptr<platform::ui::LayoutConstraint> tableViewHeightConstraint,
      tableViewBottomSpaceToLabel;
  std::weak_ptr<platform::ui::View> toggleContainerView;
  std::weak_ptr<platform::ui::Button> toggleButtonCountdown, toggleButtonLiveTracking,
      toggleButtonVoiceFeedback, toggleButtonAutoPause;
  std::weak_ptr<platform::ui::LayoutConstraint> toggleButtonViewWidthConstraint,
      toggleButtonLiveTrackingWidthConstraint;
  std::weak_ptr<platform::ui::Label> togglesLabel;

  std::shared_ptr<platform::ui::TableView> tableView() const override {
    return tableViewOutlet.lock();
  }
  void setPageViewController(std::weak_ptr<VXMainPageViewController> page) {
    pageViewController_ = std::move(page);
  }
  std::int64_t selectedSection() const;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // Rows.
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& p) override;
  void animateSelection(std::int64_t row);

  // Results and delegates.
  void sportTypeChooserViewControllerDidCloseWithSelectedSportType(
      VXSportTypeChooserViewController&,
      std::int64_t sportType) override;
  void routeChooserWantsToLogin() override;
  void navigationControllerWillShowViewController(platform::ui::NavigationController&,
                                                  platform::ui::ViewController& vc,
                                                  bool animated) override;
  void navigationControllerDidShowViewController(platform::ui::NavigationController&,
                                                 platform::ui::ViewController& vc,
                                                 bool animated) override;
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int index) override;

  // Collaborators; the toggles and hints are made when the view loads.
  const std::shared_ptr<VXSessionSetupRowsDataSource>& rows() const { return rows_; }
  const std::shared_ptr<VXSessionSetupToggles>& toggles() const { return toggles_; }
  const std::shared_ptr<VXSessionSetupHints>& hints() const { return hints_; }

  void toggleButtonPressed(platform::ui::Button& button);
  void updateButtonStates();
  void hideHintBubbles();
  void showLiveTrackingNotLoggedInAlertView();

  // Handlers.
  void notifySessionStartParametersChanged();
  void notifySensorStatusChangedForSensor(const platform::Notification& n);
  void notifyHeartrateNewData();
  void notifyUserHasChanged();
  void updateMusicCell();

 private:
  void reloadRowsLater(std::vector<int> rows);
  void reloadRow(int row);
  void observeHeartRate(bool on);
  std::shared_ptr<VXMainPageViewController> page() const { return pageViewController_.lock(); }

  std::weak_ptr<VXMainPageViewController> pageViewController_;
  std::shared_ptr<VXSessionSetupRowsDataSource> rows_;
  std::shared_ptr<VXSessionSetupToggles> toggles_;
  std::shared_ptr<VXSessionSetupHints> hints_;
  bool heartRateNewDataNotificationRegistered_ = false;
  bool ghostRunWasLoading_ = false;
  std::vector<platform::ObserverToken> observers_;
  platform::ObserverToken heartRateObserver_;
  std::weak_ptr<platform::ui::NavigationController> navigation_;
};
