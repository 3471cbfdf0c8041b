/*
 * Declares a controller that is its own table data source and delegate. The row's model and the
 * footer text are kept as members, filled in viewDidLoad and read whenever the table asks for a
 * cell or the footer is rebuilt.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/value_controls.h"
#include "src/screens/settings/vx_settings_common.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// One switch for automatic pausing and the note naming the activity types it works for.
class VXSettingsAutoPauseViewController : public VXKestravonBaseViewController,
                                          public platform::ui::TableViewDataSource,
                                          public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsAutoPauseViewController";
  std::string className() const override { return "VXSettingsAutoPauseViewController"; }

  // Null until viewDidLoad; the cell callback and switchValueChanged use it without a check.
  std::shared_ptr<VXSettingsCell> autoPauseCell;
  std::string descriptionString;

  // The footer note: the explanation, a blank line and the eight activity types.
  static std::string footerText();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  // The qualified name hands the request to the base controller; an unqualified call would come
  // back here without end.
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView& t,
                                                                      int section) override {
    return VXKestravonBaseViewController::tableViewViewForHeaderInSection(t, section);
  }

  void switchValueChanged();
  void back();

 private:
  void initialize();
  void setupTableFooter();
  // Width the footer was last built for. No real width equals -1, so the first comparison always
  // asks for a build.
  double footerWidth_ = -1;
};
