#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/label.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXPartnerAccountsViewController;
class VXSettings;

// What the root list asks of the device and the build; tests put their answers in.
struct VXSettingsMainEnvironment {
  std::function<bool()> isAppStoreEnvironment;
  std::function<bool()> isAutoPauseSupportedForCurrentDevice;
  std::function<double()> screenHeight;
};

// The settings area's entry: setting categories in five sections, the values of the most
// used settings beside their titles, the partner accounts with Apple Health, and a Debug entry
// outside store builds while a server address differs from production.
class VXSettingsMainViewController : public VXKestravonBaseViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsMainViewController";
  std::string className() const override { return "VXSettingsMainViewController"; }
  ~VXSettingsMainViewController() override;

  static void setEnvironment(VXSettingsMainEnvironment environment);
  static VXSettingsMainEnvironment environment();

  std::shared_ptr<platform::ui::Label> appVersionLabel;
  VXSettingsSections tableCells;
  std::shared_ptr<VXCircleIconCache> settingsImageCache;
  std::shared_ptr<VXSettingsCell> unitsCell, voiceFeedbackCell, autoPauseCell, liveTrackingCell,
      tarvoCell, heartRateCell, smartwatchCell, partnersCell, socialSharingCell, kestravonCell,
      crossPromoCell, debugCell;

  // Built on first use and kept: the same screen is pushed every time.
  std::shared_ptr<VXPartnerAccountsViewController> partnerAccountsVC();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool isDrawerEnabled() const override { return true; }
  // 0 opens the heart-rate settings, 1 the partner accounts with a connect of the first one.
  void prepareForAppearanceWithObject(const std::shared_ptr<platform::Object>& object) override;

  void setupCells();
  void updateValueLabels();
  // Whether the table shows the Debug section (asked with every section count).
  bool showsDebugSection() const;
  void onSettingsChanged(VXSettings&);

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForFooterInSection(platform::ui::TableView& t,
                                                                      int section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

 private:
  void initialize();
  void initializeUI();
  void styleUI();
  void localizeUI();
  void registerNotifications();
  void rebuild();
  void openDrawer();
  void performSegue(const std::string& identifier, bool withSender = true);
  void pushScreen(const std::shared_ptr<platform::ui::ViewController>& screen, bool animated);
  void connectHealth();

  std::shared_ptr<VXPartnerAccountsViewController> partnerAccountsVC_;
};
