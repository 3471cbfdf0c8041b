#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/ui/controls/alert_view.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/screens/settings/vx_settings_tarvo_card.h"
#include "src/screens/settings/vx_settings_tarvo_connection_presenter.h"
#include "src/screens/settings/vx_settings_tarvo_rows.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// What the tracker screen asks of the phone and the shop; tests replace it.
struct VXSettingsTarvoEnvironment {
  // Bluetooth LE on this phone; none: the shared Bluetooth helper says.
  std::function<bool()> isBTLESupported;
  // 0 below 568 points, 1 at 568, 2 at 667, 3 otherwise; none: the screen's own.
  std::function<int()> deviceSizeClass;
  // The tracker's web-shop page and its product code (configuration).
  std::string shopURLString = "https://www.kestravon.com/shop/kestravon-tarvo";
  std::string shopProductCode = "shop.tarvo";
};

// The tracker's page of the settings: the connection switch, and once the user's own tracker
// may connect, which live values it shows in which order and two display options. While the
// user has no tracker a card at the bottom offers one.
class VXSettingsTarvoViewController : public VXKestravonBaseViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public platform::ui::AlertViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsTarvoViewController";
  static constexpr const char* kScreenName = "settings_tarvo";
  std::string className() const override { return "VXSettingsTarvoViewController"; }

  static void setEnvironment(VXSettingsTarvoEnvironment environment);
  static VXSettingsTarvoEnvironment environment();

  ~VXSettingsTarvoViewController() override;

  VXSettingsTarvoRows rows;
  VXSettingsTarvoConnectionPresenter connection;
  VXSettingsTarvoCard upsellingCard;
  // The tracker's rows follow the connection's last state.
  bool shouldShowTarvoSettings = false;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void updateNavigationBarTitle();
  void updateGeneralSwitchState();
  void updateTableFooterView();
  void switchValueChanged(const platform::ui::View& control);
  // Stores the rows' switches or order and sends them to the tracker.
  void saveSwitchChanges();
  void saveViewerIndexOrder();
  // Shows the card at the height the device's size asks for.
  void addUpsellingView();
  void openShop();

  // Notification handlers (main thread).
  void notifiedSensorStatusChangedForSensor(std::uint64_t sensorType, std::uint64_t sensorStatus);
  void notifiedTarvoViewerModuleFoundTarvoWithState();
  void notifiedTarvoViewerModuleDeviceConnectionStateChanged(std::uint64_t state);
  void notifiedVXTarvoViewerModuleTarvoSearchWillStart();

  // TableViewDataSource
  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return true;
  }
  bool tableViewCanMoveRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath& p) override {
    return p.section == 1;
  }
  void tableViewMoveRowAtIndexPathToIndexPath(platform::ui::TableView&,
                                              const platform::ui::IndexPath& from,
                                              const platform::ui::IndexPath& to) override;

  // TableViewDelegate
  platform::ui::TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath&) override {
    return platform::ui::TableViewCellEditingStyle::None;
  }
  platform::ui::IndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& from,
      const platform::ui::IndexPath& proposed) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override {
    return VXKestravonBaseViewController::tableViewViewForHeaderInSection(t, section);
  }
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForFooterInSection(platform::ui::TableView&,
                                                                      int section) override;

  // AlertViewDelegate: the login alert's answer.
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int buttonIndex) override;

 private:
  void setupRulez();
  void registerNotifications();
  VXSettingsTarvoConnectionPresenter::Facts connectionFacts() const;
  static bool heartRateSensorConnected();
  static bool userLoggedIn();
  static bool userOwnsTracker();
  static bool trackerConnected();

  std::vector<platform::ObserverToken> observers_;
  std::shared_ptr<platform::ui::AlertView> loginAlert_;
};

// Adds the tracker, smart-watch and CASIO help screens to the settings storyboard.
void VXRegisterSettingsDeviceScreens();
