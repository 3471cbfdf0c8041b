#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/value_controls.h"
#include "src/rules/features/vx_feature_detail_view_controller.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/user/login/vx_login_screens.h"

class VXParallaxScrollViewController;

// The Facebook friend invite of the sharing screens, handed down by the app at start-up. Until
// the app hands one down, the invite row reports that it is not available.
class VXSettingsInviteFriends {
 public:
  virtual ~VXSettingsInviteFriends() = default;
  // The picker with its title, invite message, hint and skip-dialog texts.
  virtual std::shared_ptr<platform::ui::ViewController> makePicker(
      const std::string& title,
      const std::string& message,
      const std::string& hint,
      const std::string& skipTitle,
      const std::string& skipMessage) = 0;
  // Logs in to Facebook when needed, then pushes the picker.
  virtual void showFacebookLoginIfNeededAndPushViewController(
      const std::shared_ptr<platform::ui::ViewController>& picker,
      platform::ui::NavigationController& navigation,
      bool animated) = 0;

  static std::shared_ptr<VXSettingsInviteFriends> shared();
  static void setShared(std::weak_ptr<VXSettingsInviteFriends> invite);
};

// The page about the app itself: what's new, the tour, like, invite, videos, support, about
// and the weekly notifications.
class VXSettingsKestravonViewController : public VXKestravonBaseViewController,
                                          public platform::ui::TableViewDataSource,
                                          public platform::ui::TableViewDelegate,
                                          public VXFeatureDetailViewControllerDelegate,
                                          public VXParallaxScrollViewControllerDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsKestravonViewController";
  std::string className() const override { return "VXSettingsKestravonViewController"; }

  VXSettingsSections tableCells;
  std::shared_ptr<VXSettingsCell> whatsNewCell, tourCell, likeCell, inviteFriendsCell,
      fitnessChannelCell, supportCell, aboutCell, localNotificationCell;

  // Created on first use and kept for the life of the page.
  std::shared_ptr<platform::ui::ViewController> inviteFriendsVC();
  // The channel's subscription page.
  static std::string fitnessChannelURLString();

  void viewDidLoad() override;

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override {
    return VXKestravonBaseViewController::tableViewViewForHeaderInSection(t, section);
  }

  void switchValueChanged(platform::ui::Switch& toggle);
  void tourFinished();
  void back();

  void featureDetailViewControllerFinishedWithActionBlock(
      VXFeatureDetailViewController& controller,
      const std::function<void()>& action) override;
  void featureDetailViewControllerDidScrollToToItemAtIndex(VXFeatureDetailViewController&,
                                                           int index) override;
  bool parallaxScrollViewControllerShouldGoToPage(size_t) override { return true; }
  void parallaxScrollViewControllerDidGoToPage(size_t) override {}

  // The presented tour while it shows.
  std::weak_ptr<VXParallaxScrollViewController> tour;

 private:
  void initialize();
  void showWhatsNew();
  void showTour();
  void inviteFriends();
  void openFitnessChannel();
  std::shared_ptr<platform::ui::ViewController> inviteFriendsVC_;
  std::weak_ptr<VXFeatureDetailViewController> featurePager_;
};
