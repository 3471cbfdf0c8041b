#pragma once

#include <memory>
#include <string>

#include "platform/ui/layout/layout_constraint.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/sensors/screens/vx_heart_rate_search_view_controller.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXHeartRateUpsellingViewController;

// The web-shop pages of the two heart-rate products the promotion panel links to. Configuration:
// the app may replace them at start-up; tests point them at their own address.
struct VXSettingsHeartRateShop {
  std::string bluetoothMonitorURLString = "https://www.kestravon.com/shop/heart-rate-monitor";
  std::string bluetoothMonitorProductCode = "hrm-ble";
  std::string receiverURLString = "https://www.kestravon.com/shop/heart-rate-receiver";
  std::string receiverProductCode = "hrm-jack";

  static const VXSettingsHeartRateShop& current();
  static void setCurrent(VXSettingsHeartRateShop shop);
};

// The heart-rate page of the settings: pairing a monitor (and a hitoe transmitter in Japan), the
// zones editor, and while no sensor is connected a panel offering the maker's hardware.
class VXSettingsHeartRateViewController : public VXKestravonBaseViewController,
                                          public platform::ui::TableViewDataSource,
                                          public platform::ui::TableViewDelegate,
                                          public VXHeartRateSearchViewControllerDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsHeartRateViewController";
  std::string className() const override { return "VXSettingsHeartRateViewController"; }

  std::shared_ptr<VXSettingsCell> hrMonitorCell;
  std::shared_ptr<VXSettingsCell> hrZonesCell;
  std::shared_ptr<VXSettingsCell> hitoeConnectCell;
  VXSettingsSections tableCells;
  std::shared_ptr<VXHeartRateSearchViewController> heartRateSearchViewController;
  std::shared_ptr<VXHeartRateUpsellingViewController> upsellingViewController;
  std::shared_ptr<platform::ui::View> upsellingContainerView;
  // The table's height; follows its content.
  double tableViewHeightConstraint = 0;
  // The panel's height below the list; only the layout sets it.
  double upsellingHeight() const { return upsellingHeight_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void updateUpsellingView();
  void initializeUpsellingView();
  // The shop page of the product that fits the phone: the Bluetooth monitor or the receiver.
  static std::string upsellingURLString(bool bluetoothLE);
  void openUpsellingLink();

  int numberOfSectionsInTableView(platform::ui::TableView&) override {
    return static_cast<int>(tableCells.size());
  }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override {
    return VXSettingsRowCount(tableCells, section);
  }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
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
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

  void heartRateSearchViewControllerDidFindHeartRateDeviceOfType(VXHeartRateSearchViewController&,
                                                                 VXHeartRateDeviceType type,
                                                                 bool isKestravonDevice) override;

 private:
  void initialize();
  void initializeCells();
  static bool sensorConnected();
  double upsellingHeight_ = 0;
};

// Adds the heart-rate, zones and the other topic screens of this file group to the settings
// storyboard (scenes and segues).
void VXRegisterSettingsScreens2();
