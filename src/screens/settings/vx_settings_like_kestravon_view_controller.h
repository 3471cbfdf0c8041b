#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/button.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// The Facebook client kit's like control as the app shows it: a small "Like" button for one
// liked object (the maker's page). The like itself belongs to the kit.
class VXSettingsLikeControl : public platform::ui::Button {
 public:
  explicit VXSettingsLikeControl(std::string objectID);
  std::string className() const override { return "VXSettingsLikeControl"; }
  const std::string& objectID() const { return objectID_; }

 private:
  std::string objectID_;
};

// Rate the app and follow the maker: a rating row and the three social pages; the Facebook
// row carries the like control when the kit offers its dialog and the server allows it.
class VXSettingsLikeKestravonViewController : public VXKestravonBaseViewController,
                                              public platform::ui::TableViewDataSource,
                                              public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsLikeKestravonViewController";
  std::string className() const override { return "VXSettingsLikeKestravonViewController"; }

  VXSettingsSections tableCells;
  std::shared_ptr<VXSettingsCell> rateCell, likeOnFbCell, followOnTwitterCell, plusOneOnGoogleCell;

  // The kit's like dialog is available and the server's switch is on, asked afresh each time.
  static bool isLikeControlMode();

  void viewDidLoad() override;

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView&,
                                                                      int section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

  void likeControlTapped();
  void back();

 private:
  void initialize();
  void localizeUI();
  void openSocialPage(const std::string& url, const std::string& screenName);
};
