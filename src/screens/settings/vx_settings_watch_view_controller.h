/*
 * Declares a settings table for two watch integrations and the cell that introduces each with a
 * picture and a text. The controller is both data source and delegate of its table, which has a
 * fixed two sections, and it keeps its setting rows as members so that its handlers can reach them
 * between table callbacks. The rows are owned through shared pointers, while the cell refers to
 * its own subviews only weakly.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/table_view_cell.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXSettings;

// A watch's picture and what it does for the app, at the top of its section.
class VXSettingsSmartWatchCell : public platform::ui::TableViewCell {
 public:
  // Also the default reuse identifier, so a cell built without an argument carries the same name
  // as its nib. className returns the same text, so change them together.
  static constexpr const char* kNibName = "VXSettingsSmartWatchCell";
  explicit VXSettingsSmartWatchCell(std::string reuseIdentifier = kNibName);
  std::string className() const override { return "VXSettingsSmartWatchCell"; }
  static void registerNib();

  // Weak, so these do not keep the views alive. Lock them and check the result before use; they
  // are empty until something connects them.
  std::weak_ptr<platform::ui::ImageView> iconImageView;
  std::weak_ptr<platform::ui::Label> descriptionLabel;

  void awakeFromNib() override;
  void initVXSettingsSmartWatchCell();

 private:
  bool styled_ = false;
};

// Switches the CASIO watch display and the Pebble sports app on and off; a row explains the
// CASIO watch's buttons.
class VXSettingsSmartWatchViewController : public VXKestravonBaseViewController,
                                           public platform::ui::TableViewDataSource,
                                           public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsSmartWatchViewController";
  static constexpr const char* kOpenCasioSegue = "kVXSettingsOpenCasioSettingsSegueIdentifier";
  // Fixed, in points, so it does not grow with the length of the description.
  static constexpr double kDescriptionRowHeight = 88;
  std::string className() const override { return "VXSettingsSmartWatchViewController"; }

  ~VXSettingsSmartWatchViewController() override;

  // Null until assigned, so code that may run before the rows are built has to check them.
  std::shared_ptr<VXSettingsCell> casioSwitchCell;
  std::shared_ptr<VXSettingsCell> casioHowToCell;
  std::shared_ptr<VXSettingsCell> pebbleSwitchCell;

  void viewDidLoad() override;

  void casioSettingSwitchValueChanged(bool on);
  void pebbleSettingSwitchValueChanged(bool on);
  void wahooDisplayEnabledSettingChanged(bool);
  void pebbleSupportEnabledSettingChanged(bool);

  // Section numbers passed to the methods below are therefore 0 or 1. A third section would need
  // its rows, heights and selection handled there too.
  int numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  // The qualified name calls the base controller's version directly. An unqualified call would be
  // dispatched back to this override and recurse without end.
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override {
    return VXKestravonBaseViewController::tableViewViewForHeaderInSection(t, section);
  }
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override;

 private:
  void initializeUI();
  void styleUI();
  void localizeUI();
  void reloadTable();
};
