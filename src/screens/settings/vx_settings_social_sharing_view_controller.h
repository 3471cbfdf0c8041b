/*
 * Holds a settings table with Facebook, Twitter and automatic sharing cells, acting as both data
 * source and delegate for it. The connection flags and user names sit beside the cells as the
 * screen's own state. Login results return through static functions that take a weak pointer, so
 * the pointer handed to them does not keep a closed screen alive and has to be locked before the
 * screen is touched.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/value_controls.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// A forward declaration is enough because the handlers below take the optional account by
// reference; code that defines or calls them needs the full type.
struct VXSAccount;

// Facebook and Twitter for posting, and whether the share screen opens by itself after an
// activity. Logins run through the social library; their results reach the screen on the main
// queue.
class VXSettingsSocialSharingViewController : public VXKestravonBaseViewController,
                                              public platform::ui::TableViewDataSource,
                                              public platform::ui::TableViewDelegate {
 public:
  // The settings storyboard registers the screen under this name, and its
  // "OpenSocialSharingSettings" segue leads here.
  static constexpr const char* kSceneName = "VXSettingsSocialSharingViewController";
  std::string className() const override { return "VXSettingsSocialSharingViewController"; }

  std::shared_ptr<VXSettingsCell> facebookConnectCell, twitterConnectCell, autoShareCell;
  // Weak, so the controller does not keep the switch alive; lock it and check the result before
  // use.
  std::weak_ptr<platform::ui::Switch> autoShareSwitch;
  bool isFacebookConnected = false;
  bool isTwitterConnected = false;
  std::optional<std::string> facebookUsername;
  std::optional<std::string> twitterUsername;
  VXSettingsSections tableCells;

  void viewDidLoad() override;

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  // The qualified call is needed: an unqualified one would enter this override again without end.
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override {
    return VXKestravonBaseViewController::tableViewViewForHeaderInSection(t, section);
  }

  void switchValueChanged(platform::ui::Switch& toggle);
  void onConnectWithFacebookButtonPressed();
  void onConnectWithTwitterButtonPressed();

  // What a finished login does; called on the main queue.
  static void facebookLoginEnded(std::weak_ptr<VXSettingsSocialSharingViewController> weak,
                                 int status,
                                 const std::optional<VXSAccount>& account,
                                 const std::optional<platform::Error>& error);
  // Gets no error, unlike the Facebook handler, so status and account are what it has to judge the
  // outcome by.
  static void twitterLoginEnded(std::weak_ptr<VXSettingsSocialSharingViewController> weak,
                                int status,
                                const std::optional<VXSAccount>& account);

 private:
  void initialize();
  void initializeUI();
  void styleUI();
  void localizeUI();
  void reloadRow(int row);
};
