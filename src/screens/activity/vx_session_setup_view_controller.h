/*
 * Presents the choices for the next session as a five-row table with toggles, and lets one
 * controller act as the table's data source and as the delegate of the screens, alerts and hint
 * bubbles it works with. A tap enters through the table delegate, and a chooser's answer comes
 * back through the methods grouped under results and delegates. Outlets, the page and the
 * navigation controller are held weakly, so each use has to lock them and cope with null. Hints,
 * the pop tip, the timer and the cached images are held strongly by the controller.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/navigation_controller.h"
#include "src/routes/screens/vx_routes_list_with_routes_info_view_controller.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/screens/common/vx_sport_type_chooser_view_controller.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// Forward declarations are enough here because these classes appear only as targets of shared_ptr
// and weak_ptr. Code that calls a method on one of them needs its full header.
class VXMainPageViewController;
class VXHairlineView;
class VXPopTipView;

inline constexpr const char* kSessionSetupStoryboardName = "SessionSetupStoryboard";
// The cell's className() returns the same text, but neither is derived from the other, so renaming
// one leaves the other unchanged.
inline constexpr const char* VXSessionSetupTableViewCellIdentifier = "VXSessionSetupTableViewCell";

// One row of the session setup page: a circle icon, the current choice and a value.
class VXSessionSetupTableViewCell : public platform::ui::TableViewCell {
 public:
  VXSessionSetupTableViewCell(platform::ui::TableViewCellStyle style,
                              const std::string& identifier);
  std::string className() const override { return "VXSessionSetupTableViewCell"; }
  // A table hands out used cells again, so a cell arrives here still carrying the texts, image and
  // indicator state of the row it showed before. Whatever is not reset here has to be set for
  // every row when the cell is filled.
  void prepareForReuse() override;

  // The cell does not keep these subviews alive through its members. lock() gives null while an
  // outlet is not connected, so check before use.
  std::weak_ptr<platform::ui::Label> titleLabel, descriptionLabel, valueLabel;
  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::ActivityIndicatorView> loadingIndicator;
  std::weak_ptr<platform::ui::LayoutConstraint> iconImageViewHeightConstraint,
      iconImageViewWidthConstraint;
};

// The page above the main page: five rows with the next session's choices, each opening the
// screen that changes it, and the four toggles below them.
class VXSessionSetupViewController : public VXKestravonBaseViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate,
                                     public platform::ui::NavigationControllerDelegate,
                                     public platform::ui::AlertViewDelegate,
                                     public VXHintBubbleDelegate,
                                     public VXRouteChooserDelegate,
                                     public VXSportTypeChooserViewControllerDelegate {
 public:
  // One past the last row: the table has five rows, numbered 0 to 4, so 5 cannot be mistaken for a
  // selected row. If a row is added, raise this together with the count in
  // tableViewNumberOfRowsInSection, or the new row 5 would read as no selection.
  static constexpr std::int64_t kNoSection = 5;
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

  // Gives null while no table is connected or after it is gone. The returned pointer keeps the
  // table alive for as long as the caller holds it.
  std::shared_ptr<platform::ui::TableView> tableView() const override {
    return tableViewOutlet.lock();
  }
  // The reference stays weak, so the setup page does not extend the life of the main page and the
  // two cannot keep each other alive through it.
  void setPageViewController(std::weak_ptr<VXMainPageViewController> page) {
    pageViewController_ = std::move(page);
  }
  // Equals kNoSection until a row has been recorded, so compare with that before using it as a row
  // index.
  std::int64_t selectedSection() const { return selectedSection_; }
  bool isSelectedCellDefault() const { return isSelectedCellDefault_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // Rows.
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override { return 5; }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& p) override;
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
  void hintBubbleDismissedOnTap(VXHintBubble& bubble, bool onHighlight) override;

  // Toggles.
  static double toggleColumnWidth(double viewWidth, bool showAutoPause);
  // Six hex digits of the colour's red, green and blue, or nullopt.
  static std::optional<std::string> hexValuesFromUIColor(
      const std::optional<platform::graphics::Color>& color);
  static bool showAutoPauseSetting();
  void toggleButtonPressed(platform::ui::Button& button);
  void updateButtonStates();
  void setupButton(platform::ui::Button& button,
                   const std::string& imageName,
                   bool selected,
                   bool enabled = true);
  std::shared_ptr<const platform::graphics::Image> createImageWithIconName(
      const std::string& name,
      const platform::graphics::Color& color);
  void showToggleButtonInfoTextForFeature(std::int64_t tag, bool on);
  void hideToggleButtonInfo();
  std::size_t buttonImagesCacheSize() const { return buttonImagesCache_.size(); }

  // Hints.
  void setupRulez();
  void showAutoPauseHint();
  void showLiveTrackingHint();
  void hideHintBubbles();
  void showLiveTrackingNotLoggedInAlertView();
  // These accessors return references to the members, not copies. Copy the shared_ptr if the
  // bubble has to outlast a later change of the member, and expect null when there is no bubble.
  const std::shared_ptr<VXHintBubble>& autoPauseHint() const { return autoPauseHint_; }
  const std::shared_ptr<VXHintBubble>& liveTrackingHint() const { return liveTrackingHint_; }
  const std::shared_ptr<VXPopTipView>& autoPauseNotAvailableInfo() const {
    return autoPauseNotAvailibleInfo_;
  }

  // Handlers.
  void notifySessionStartParametersChanged();
  void notifySensorStatusChangedForSensor(const platform::Notification& n);
  void notifyHeartrateNewData();
  void notifyUserHasChanged();
  void updateMusicCell();

 private:
  void fillRow(VXSessionSetupTableViewCell& cell, int row);
  // The row list is taken by value, so a deferred reload can own it after the caller's list is
  // gone.
  void reloadRowsLater(std::vector<int> rows);
  void reloadRow(int row);
  void observeHeartRate(bool on);
  void showHint(bool autoPause);
  // Locks the weak reference for one use; null means the page was never set or no longer exists,
  // and callers have to check.
  std::shared_ptr<VXMainPageViewController> page() const { return pageViewController_.lock(); }

  std::weak_ptr<VXMainPageViewController> pageViewController_;
  std::int64_t selectedSection_ = kNoSection;
  bool isSelectedCellDefault_ = false;
  bool heartRateNewDataNotificationRegistered_ = false;
  bool ghostRunWasLoading_ = false;
  // The images are const, so one cached image can be shared by several buttons without any of them
  // changing it for the others.
  std::map<std::string, std::shared_ptr<const platform::graphics::Image>> buttonImagesCache_;
  std::shared_ptr<platform::Timer> toggleInfoTimer_;
  std::shared_ptr<VXHintBubble> autoPauseHint_, liveTrackingHint_;
  std::shared_ptr<VXPopTipView> autoPauseNotAvailibleInfo_;
  std::vector<platform::ObserverToken> observers_;
  // Kept apart from observers_, so heart rate observation can be switched on and off without
  // touching the other registrations.
  platform::ObserverToken heartRateObserver_;
  std::weak_ptr<platform::ui::NavigationController> navigation_;
};
